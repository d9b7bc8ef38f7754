/*
 * Serves a Ds2480Emulator over a pseudo-terminal master held open without blocking. start() sets
 * both ends raw at 9600 baud and launches run() on its own thread. run() polls the master and
 * passes each batch it reads to serve(). serve() feeds the batch to the emulator one byte at a
 * time under mutex_, then paces and writes the replies with the lock released. The setters and
 * withBus take the same mutex, so faults can change while the thread runs. stop() raises stop_,
 * joins the thread and closes the master.
 */
#include "tools/ds2480emu/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace kv517::ds2480emu {

namespace {

// If tcgetattr fails the descriptor is left as it is. cfmakeraw turns off echo and line editing,
// and CLOCAL with CREAD lets the line receive without modem control.
void makeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(fd, TCSANOW, &tio);
}

std::runtime_error ptyError(const char* what) {
    return std::runtime_error(std::string("cannot open a pseudo-terminal: ") + what + ": " +
                              std::strerror(errno));
}

}  // namespace

PtyServer::PtyServer() : PtyServer(Options{}) {}

PtyServer::PtyServer(Options options) : options_(options) {}

PtyServer::~PtyServer() { stop(); }

void PtyServer::start() {
    // Does nothing while a serving thread exists, so a second start() opens no second terminal.
    if (thread_.joinable()) return;
    // O_NONBLOCK keeps read() and write() in run() and serve() from stalling, so the thread keeps
    // returning to its stop_ check.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) throw ptyError("posix_openpt");
    // The error is built before close(), which could change errno, and master_ goes back to -1 so
    // stop() and the destructor do not close it a second time.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        const auto error = ptyError("unlockpt");
        ::close(master_);
        master_ = -1;
        throw error;
    }
    const char* name = ptsname(master_);
    if (name == nullptr) {
        const auto error = ptyError("ptsname");
        ::close(master_);
        master_ = -1;
        throw error;
    }
    slavePath_ = name;
    makeRaw(master_);
    // The slave starts in cooked mode with echo on, which would bounce our
    // replies back to us before a program sets the line up.
    const int slave = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        makeRaw(slave);
        ::close(slave);
    }
    // Clearing both flags lets the server be started again after a stop() or after --close-after
    // closed it.
    stop_ = false;
    closed_ = false;
    thread_ = std::thread([this] { run(); });
}

void PtyServer::stop() {
    stop_ = true;
    // The thread is joined before the descriptor is closed, so it never reads from a closed or
    // reused descriptor.
    if (thread_.joinable()) thread_.join();
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

void PtyServer::withBus(const std::function<void(bus::Bus&, Ds2480Emulator&)>& fn) {
    std::lock_guard lock(mutex_);
    fn(bus_, emulator_);
}

void PtyServer::setNoPresence(bool on) {
    std::lock_guard lock(mutex_);
    emulator_.setNoPresence(on);
}

void PtyServer::setShorted(bool on) {
    std::lock_guard lock(mutex_);
    bus_.setShorted(on);
}

void PtyServer::setGarbage(bool on) {
    std::lock_guard lock(mutex_);
    emulator_.setGarbage(on);
}

void PtyServer::goSilentAfter(long bytes) {
    std::lock_guard lock(mutex_);
    silentAfter_ = bytes;
}

void PtyServer::closeAfter(long bytes) {
    std::lock_guard lock(mutex_);
    closeAfter_ = bytes;
}

void PtyServer::run() {
    using namespace std::chrono_literals;
    std::array<std::uint8_t, 256> buf{};
    bool hungUp = false;
    while (!stop_ && master_ >= 0) {
        pollfd pfd{master_, POLLIN, 0};
        // The 20 ms poll limit caps how long stop() waits for the thread to notice stop_.
        const int r = poll(&pfd, 1, 20);
        if (r <= 0) continue;
        if (pfd.revents & POLLIN) {
            const ssize_t n = ::read(master_, buf.data(), buf.size());
            if (n > 0) {
                hungUp = false;
                serve(buf.data(), static_cast<std::size_t>(n));
                continue;
            }
            // A read of 0 bytes, any other read error, or readiness without POLLIN falls through
            // to the hang-up handling below.
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        }
        // No program has the slave open. Closing the port drops DTR and RTS,
        // which powers a real adapter down, so the next program finds it
        // fresh; wait for one without spinning.
        if (!hungUp) {
            std::lock_guard lock(mutex_);
            emulator_.powerUp();
            hungUp = true;
        }
        std::this_thread::sleep_for(2ms);
    }
}

// Bytes go through one at a time so both counts apply per byte. With closeAfter_ at 3 and five
// bytes in, three are fed, the fourth closes the port, and any replies to the first three are
// dropped. A byte read while silent counts in received_ but never reaches the emulator.
void PtyServer::serve(const std::uint8_t* data, std::size_t n) {
    std::vector<std::uint8_t> replies;
    std::size_t taken = 0;
    unsigned resets = 0;
    bool closeNow = false;
    {
        std::lock_guard lock(mutex_);
        const unsigned resetsBefore = emulator_.resets();
        for (; taken < n; ++taken) {
            if (closeAfter_ == 0) {
                closeNow = true;
                break;
            }
            if (closeAfter_ > 0) --closeAfter_;
            ++received_;
            if (silentAfter_ == 0) continue;
            if (silentAfter_ > 0) --silentAfter_;
            emulator_.feed(std::span(data + taken, 1), replies);
        }
        // Resets made in this batch add to the paced delay.
        resets = emulator_.resets() - resetsBefore;
    }
    if (closeNow) {
        ::close(master_);
        master_ = -1;
        closed_ = true;
        return;
    }
    if (replies.empty()) return;
    if (options_.paceAtLineRate) {
        // The bytes just read and their replies cross the line one after the other.
        const double seconds =
            static_cast<double>(taken + replies.size()) * kByteSeconds + resets * kResetSeconds;
        lineFree_ = std::max(lineFree_, std::chrono::steady_clock::now()) +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(seconds));
        std::this_thread::sleep_until(lineFree_);
    }
    std::size_t done = 0;
    // A full terminal buffer makes write() fail with EAGAIN. The loop then waits up to 20 ms for
    // room and tries again until everything is written or stop_ is set.
    while (done < replies.size() && !stop_) {
        const ssize_t w = ::write(master_, replies.data() + done, replies.size() - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
        } else if (w < 0 && errno == EAGAIN) {
            pollfd pfd{master_, POLLOUT, 0};
            poll(&pfd, 1, 20);
        } else {
            return;  // nobody listening: the reply is lost, as on a real line
        }
    }
}

}  // namespace kv517::ds2480emu
