#pragma once
// A file descriptor that closes itself, and a write loop over one.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string_view>

namespace kv517::fileio {

// Writes at most size bytes to fd and returns how many it wrote, or -1 with
// errno set; ::write by default.
using WriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd();
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now; false when close reports an error (a late write failure).
    bool close();

  private:
    int fd_;
};

// Writes all of bytes at the file offset; false on an error or a write that
// makes no progress. Interrupted and partial writes are resumed.
bool writeAll(int fd, std::string_view bytes, const WriteFunction& write = {});

}  // namespace kv517::fileio
