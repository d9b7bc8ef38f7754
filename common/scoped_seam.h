#pragma once
// The scoped form of a process-wide seam that tests set: it holds a value in
// the seam for as long as it lives and puts back what was there when it goes.

#include <utility>

namespace kv517 {

template <typename T, T& (*slot)()>
class ScopedSeam {
  public:
    explicit ScopedSeam(T value = T{}) : previous_(std::exchange(slot(), std::move(value))) {}
    ~ScopedSeam() { slot() = std::move(previous_); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

  private:
    T previous_;
};

}  // namespace kv517
