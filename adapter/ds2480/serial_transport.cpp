#include "adapter/ds2480/serial_transport.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "adapter/poll_timeout.h"

namespace kv517::ds2480 {

namespace {

bool configureLine(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
    // HUPCL drops DTR and RTS on close, which powers the adapter down: the
    // next session finds it in its power-up state.
    tio.c_cflag |= CS8 | CLOCAL | CREAD | HUPCL;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, B9600) != 0 || cfsetospeed(&tio, B9600) != 0) return false;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

OpenError classifyOpenErrno(int err) {
    switch (err) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR:
            return OpenError::NoSuchDevice;
        case EACCES:
        case EPERM:
            return OpenError::NoPermission;
        case EBUSY:
        case EWOULDBLOCK:
            return OpenError::Busy;
        default:
            return OpenError::Other;
    }
}

SerialTransport::Opened SerialTransport::open(const std::string& path) {
    Opened result;
    auto fail = [&result](int err) {
        result.error = classifyOpenErrno(err);
        result.sysErrno = err;
        return std::move(result);
    };

    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    // TIOCEXCL keeps other programs from opening the tty at all; the lock
    // also covers those running as root, whom TIOCEXCL lets through.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    if (ioctl(fd, TIOCEXCL) != 0 || !configureLine(fd)) {
        const int err = errno;
        ::close(fd);
        return fail(err == EBUSY ? EBUSY : (err == 0 ? EIO : err));
    }
    // A pseudo-terminal has no modem lines; the adapter does not mind.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)ioctl(fd, TIOCMBIS, &lines);
    // Only input: flushing output would, on a pseudo-terminal, throw away
    // bytes the previous user of the port sent just before closing it.
    tcflush(fd, TCIFLUSH);
    result.transport.reset(new SerialTransport(fd));
    result.transport->requestLowLatency();
    return result;
}

void SerialTransport::requestLowLatency() {
    // A USB-serial bridge holds received bytes for up to 16 ms before it
    // passes them on; low latency makes that about 1 ms, which every round
    // trip of a reading gains.
    serial_struct serial{};
    if (ioctl(fd_, TIOCGSERIAL, &serial) != 0) return;
    if (serial.flags & ASYNC_LOW_LATENCY) return;
    serial.flags |= ASYNC_LOW_LATENCY;
    lowLatencySet_ = ioctl(fd_, TIOCSSERIAL, &serial) == 0;
}

bool SerialTransport::hungUp() {
    if (fd_ < 0) return false;
    pollfd pfd{fd_, 0, 0};
    return poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

SerialTransport::~SerialTransport() { close(); }

IoStatus SerialTransport::write(std::span<const std::uint8_t> bytes, Clock::time_point deadline) {
    if (fd_ < 0) return IoStatus::Lost;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return IoStatus::Lost;
        pollfd pfd{fd_, POLLOUT, 0};
        const int timeout = adapter::pollTimeoutMs(deadline);
        if (timeout == 0) return IoStatus::Timeout;
        const int r = poll(&pfd, 1, timeout);
        if (r < 0 && errno != EINTR) return IoStatus::Lost;
        if (r > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) return IoStatus::Lost;
    }
    return IoStatus::Ok;
}

IoStatus SerialTransport::read(std::span<std::uint8_t> out, Clock::time_point deadline,
                               std::size_t& got) {
    got = 0;
    if (fd_ < 0) return IoStatus::Lost;
    while (got < out.size()) {
        pollfd pfd{fd_, POLLIN, 0};
        const int r = poll(&pfd, 1, adapter::pollTimeoutMs(deadline));
        if (r < 0) {
            if (errno == EINTR) continue;
            return IoStatus::Lost;
        }
        if (r == 0) return IoStatus::Timeout;
        if ((pfd.revents & POLLIN) == 0)
            return IoStatus::Lost;  // hang-up or error with nothing left to read
        const ssize_t n = ::read(fd_, out.data() + got, out.size() - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            return IoStatus::Lost;  // readable yet empty: the other end is gone
        } else if (errno != EINTR && errno != EAGAIN) {
            return IoStatus::Lost;
        }
    }
    return IoStatus::Ok;
}

void SerialTransport::flushInput() {
    if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

IoStatus SerialTransport::drain(Clock::time_point deadline) {
    using namespace std::chrono_literals;
    if (fd_ < 0) return IoStatus::Lost;
    // tcdrain() has no time-out of its own, so first wait out the driver's
    // queue here; what is left for it is the last few bytes in the UART.
    for (;;) {
        int queued = 0;
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0) {
            if (errno == EIO || errno == EBADF) return IoStatus::Lost;
            break;  // a driver that cannot tell: leave it all to tcdrain()
        }
        if (queued <= 0) break;
        if (Clock::now() >= deadline) return IoStatus::Timeout;
        std::this_thread::sleep_for(1ms);
    }
    while (tcdrain(fd_) != 0) {
        if (errno == EINTR) continue;
        return errno == EIO || errno == EBADF ? IoStatus::Lost : IoStatus::Ok;
    }
    return IoStatus::Ok;
}

IoStatus SerialTransport::sendBreak(Clock::time_point deadline) {
    using namespace std::chrono_literals;
    if (fd_ < 0) return IoStatus::Lost;
    // Bytes still queued would go out after the break has begun, or cut it
    // short on some USB bridges.
    if (drain(deadline) == IoStatus::Lost) return IoStatus::Lost;
    // tcsendbreak() would hold the line for a quarter of a second; the chip
    // needs only a couple of milliseconds, and 10 ms leaves room for a USB
    // bridge's latency in setting and clearing it. A pseudo-terminal
    // ignores both.
    if (ioctl(fd_, TIOCSBRK) != 0 && errno == EIO) return IoStatus::Lost;
    std::this_thread::sleep_for(10ms);
    if (ioctl(fd_, TIOCCBRK) != 0 && errno == EIO) return IoStatus::Lost;
    std::this_thread::sleep_for(2ms);
    return IoStatus::Ok;
}

void SerialTransport::close() {
    if (fd_ < 0) return;
    // Exclusive mode outlives this descriptor on a tty someone else still
    // holds open (the emulator's pseudo-terminal), so give it up first.
    (void)ioctl(fd_, TIOCNXCL);
    if (lowLatencySet_) {
        // The setting outlives the descriptor; leave the port as it was found.
        serial_struct serial{};
        if (ioctl(fd_, TIOCGSERIAL, &serial) == 0) {
            serial.flags &= ~ASYNC_LOW_LATENCY;
            (void)ioctl(fd_, TIOCSSERIAL, &serial);
        }
        lowLatencySet_ = false;
    }
    ::close(fd_);
    fd_ = -1;
}

}  // namespace kv517::ds2480
