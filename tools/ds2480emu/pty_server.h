#pragma once
// Runs a Ds2480Emulator on the master side of a pseudo-terminal, in a
// thread of its own, so that a program opening the slave side talks to it
// as to an adapter on a serial port. Faults can be switched on while it runs.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "adapter/bus/bus.h"
#include "tools/ds2480emu/emulator.h"

namespace kv517::ds2480emu {

class PtyServer {
  public:
    struct Options {
        // Reply no sooner than the bytes could cross a 9600-baud line: 10 bits
        // a byte in each direction, one after the other, plus a millisecond
        // per 1-Wire reset.
        bool paceAtLineRate = false;
    };

    PtyServer();
    explicit PtyServer(Options options);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Opens the pseudo-terminal and starts serving. Throws std::runtime_error
    // when no pseudo-terminal can be had.
    void start();
    void stop();

    // The path a program opens, such as /dev/pts/3.
    const std::string& slavePath() const { return slavePath_; }

    // Runs `fn` on the bus and the emulator while the server leaves them alone.
    void withBus(const std::function<void(bus::Bus&, Ds2480Emulator&)>& fn);

    // Faults. Counts are of bytes received from now on; a negative count
    // switches the fault off.
    void setNoPresence(bool on);
    void setShorted(bool on);
    void setGarbage(bool on);
    void goSilentAfter(long bytes);  // then read everything, answer nothing
    void closeAfter(long bytes);     // then close the port: the program sees it vanish

    long bytesReceived() const { return received_; }
    bool closed() const { return closed_; }

    static constexpr double kByteSeconds = 10.0 / 9600.0;
    static constexpr double kResetSeconds = 0.001;

  private:
    void run();
    void serve(const std::uint8_t* data, std::size_t n);

    Options options_;
    bus::Bus bus_;
    Ds2480Emulator emulator_{bus_};
    std::mutex mutex_;  // guards bus_, emulator_ and the fault counts
    long silentAfter_ = -1;
    long closeAfter_ = -1;
    std::atomic<long> received_{0};
    std::chrono::steady_clock::time_point lineFree_{};  // end of the last paced reply
    std::atomic<bool> closed_{false};
    std::atomic<bool> stop_{false};
    int master_ = -1;
    std::string slavePath_;
    std::thread thread_;
};

}  // namespace kv517::ds2480emu
