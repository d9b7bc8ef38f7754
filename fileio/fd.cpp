/*
 * Closes an owned descriptor at scope end or on demand, and writes a whole buffer through
 * repeated, possibly partial, writes.
 */
#include "fileio/fd.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kv517::fileio {

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

// Setting fd_ to -1 first stops the destructor from closing it again.
bool Fd::close() { return ::close(std::exchange(fd_, -1)) == 0; }

bool writeAll(int fd, std::string_view bytes, const WriteFunction& write) {
    while (!bytes.empty()) {
        const ssize_t n =
            write ? write(fd, bytes.data(), bytes.size()) : ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, so a stalled write cannot loop forever.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace kv517::fileio
