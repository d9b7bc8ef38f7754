/*
 * Plays the kernel's 1-Wire netlink connector for tests: each transport the factory makes is one
 * end of a socket pair, and a background thread polls the kernel's ends, decodes each request and
 * replies on the same socket. Master commands run against the in-memory bus, and their replies are
 * queued through a per-request Block that may send an empty header first. Every handler runs under
 * the mutex that the test-side setters also take, so settings and bus changes land between whole
 * requests. The kernel must outlive every transport it made, since each transport keeps a pointer
 * to it for the search count.
 */
#include "fake_kernel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "adapter/bus/rom_device.h"
#include "adapter/w1/netlink_transport.h"

namespace kv517::test {

namespace nl = w1::netlink;

namespace {

// The kernel's search takes the 0 branch first, from bit 0 of the ROM code
// up, so the device it finds last has the largest ROM code read bit 0 first.
std::uint64_t searchOrder(const RomCode& rom) {
    // Bit i of the ROM code lands at key bit 63 - i, so keys compare from ROM bit 0 first; a ROM
    // starting 0x01 outranks one starting 0x02 because its bit 0 is 1.
    std::uint64_t key = 0;
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t bit = (rom[static_cast<std::size_t>(i / 8)] >> (i % 8)) & 1u;
        key |= bit << (63 - i);
    }
    return key;
}

class FakeKernelTransport final : public w1::Transport {
  public:
    FakeKernelTransport(const FakeKernel* kernel, int fd)
        : kernel_(kernel), link_(w1::NetlinkTransport::adopt(fd)) {}

    w1::IoStatus send(std::span<const std::uint8_t> datagram) override {
        return link_->send(datagram);
    }
    w1::IoStatus receive(std::vector<std::uint8_t>& datagram,
                         w1::Clock::time_point deadline) override {
        return link_->receive(datagram, deadline);
    }
    // The bus number is ignored: every transport reads the one kernel's count, or nothing when the
    // count is hidden.
    std::optional<std::uint64_t> searchCount(std::int32_t) override {
        return kernel_->visibleSearchCount();
    }

  private:
    const FakeKernel* kernel_;
    std::unique_ptr<w1::NetlinkTransport> link_;
};

}  // namespace

// The reply buffer of one request, as far as its shape shows in the replies.
struct FakeKernel::Block {
    int fd;
    nl::ConnectorMessage request;  // header only
    // The request's own length, capped at the payload limit; a reply whose size reaches it is
    // preceded by an empty header.
    std::size_t maxLen;
    bool sentAny = false;
    nl::ConnectorMessage last;  // header of the latest reply

    void queue(FakeKernel& kernel, const nl::Message& msg, nl::Command cmd, std::uint32_t ack,
               std::uint8_t status) {
        // The kernel sends what its reply buffer holds (here: nothing) when
        // the next reply would not fit in it; for a message holding only one
        // READ or TOUCH, or a lone RESET, the first reply never does.
        const std::size_t space =
            nl::kCnHeaderSize + nl::kMsgHeaderSize + nl::kCmdHeaderSize + cmd.data.size();
        // Worked case: a lone TOUCH of 9 bytes gives a maxLen of the connector, message and
        // command headers plus 9, and its reply needs exactly that, so the empty header goes
        // first; with a RESET before it, the RESET's reply is a command header plus 9 bytes
        // smaller and goes alone.
        if (space >= maxLen) {
            nl::ConnectorMessage empty{0, 0, 0, 0, 0, {}};
            // After the first reply, the empty header repeats the previous reply's header fields
            // rather than zeros.
            if (sentAny) {
                empty = last;
                empty.messages.clear();
            }
            kernel.send(fd, empty);
        }
        nl::ConnectorMessage reply = request;
        reply.ack = ack;
        const nl::Command one[] = {std::move(cmd)};
        reply.messages = {
            nl::Message{nl::MsgType::MasterCmd, status, msg.id, nl::encodeCommands(one)}};
        kernel.send(fd, reply);
        sentAny = true;
        last = reply;
    }
};

FakeKernel::FakeKernel() {
    // If the pipe cannot be made, poll skips the negative descriptor and new connections are only
    // picked up when the one-second poll timeout ends.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this] { run(); });
}

FakeKernel::~FakeKernel() {
    stop_ = true;
    // Wakes the poll so the loop sees stop_ at once; the join comes before closing the sockets so
    // the thread never polls a closed descriptor.
    if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
    thread_.join();
    for (int fd : fds_) ::close(fd);
    for (int fd : wake_)
        if (fd >= 0) ::close(fd);
}

w1::TransportFactory FakeKernel::factory() {
    return [this] {
        w1::OpenedTransport opened;
        const int fd = connect();
        if (fd < 0) {
            // Any socket failure is reported as a generic open error carrying errno from
            // socketpair.
            opened.error = w1::OpenError::Other;
            opened.sysErrno = errno;
        } else {
            opened.transport = std::make_unique<FakeKernelTransport>(this, fd);
        }
        return opened;
    };
}

int FakeKernel::connect() {
    int pair[2];
    // SEQPACKET keeps each datagram whole, as netlink does; the kernel keeps pair[1] and the
    // transport gets pair[0].
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return -1;
    {
        std::lock_guard lock(mutex_);
        fds_.push_back(pair[1]);
    }
    // The poll list is rebuilt each pass, so the wake makes the thread include the new socket
    // without waiting for its timeout.
    if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
    return pair[0];
}

void FakeKernel::withBus(const std::function<void(bus::Bus&)>& f) {
    std::lock_guard lock(mutex_);
    f(bus_);
}

void FakeKernel::setMasters(std::vector<std::uint32_t> ids) {
    std::lock_guard lock(mutex_);
    masters_ = std::move(ids);
}

void FakeKernel::setAlwaysPresence(bool on) {
    std::lock_guard lock(mutex_);
    alwaysPresence_ = on;
}

void FakeKernel::setSilent(bool on) {
    std::lock_guard lock(mutex_);
    silent_ = on;
}

void FakeKernel::setCommandStatus(std::uint8_t status) {
    std::lock_guard lock(mutex_);
    commandStatus_ = status;
}

void FakeKernel::setTouchXor(std::uint8_t mask) {
    std::lock_guard lock(mutex_);
    touchXor_ = mask;
}

void FakeKernel::searchBeforeMessage(int n) {
    std::lock_guard lock(mutex_);
    searchBefore_ = n;
}

void FakeKernel::setSearchCountHidden(bool hidden) {
    std::lock_guard lock(mutex_);
    countHidden_ = hidden;
}

std::optional<std::uint64_t> FakeKernel::visibleSearchCount() const {
    std::lock_guard lock(mutex_);
    if (countHidden_) return std::nullopt;
    return searches_.load();
}

std::vector<std::vector<nl::Command>> FakeKernel::commandLog() const {
    std::lock_guard lock(mutex_);
    return log_;
}

void FakeKernel::run() {
    std::vector<std::uint8_t> buffer(nl::kReceiveBufferSize);
    while (!stop_) {
        std::vector<pollfd> polled{{wake_[0], POLLIN, 0}};
        {
            std::lock_guard lock(mutex_);
            for (int fd : fds_) polled.push_back({fd, POLLIN, 0});
        }
        // The timeout also lets the loop notice stop_ when no wake byte arrives.
        if (::poll(polled.data(), polled.size(), 1000) <= 0) continue;
        if (polled[0].revents != 0) {
            char drop[64];
            // The pipe is non-blocking, so draining stops once it is empty.
            while (::read(wake_[0], drop, sizeof drop) > 0) {
            }
        }
        for (std::size_t i = 1; i < polled.size(); ++i) {
            if (polled[i].revents == 0) continue;
            const int fd = polled[i].fd;
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n > 0) {
                std::lock_guard lock(mutex_);
                // Handled under the lock, so a setter or withBus call from the test thread never
                // interleaves with a request.
                handle(fd, std::span(buffer.data(), static_cast<std::size_t>(n)));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // The session closed its end.
                std::lock_guard lock(mutex_);
                std::erase(fds_, fd);
                ::close(fd);
            }
        }
    }
}

void FakeKernel::handle(int fd, std::span<const std::uint8_t> datagram) {
    const auto decoded = nl::decodeDatagram(datagram);
    // The connector hands its callback the first cn_msg only, and drops what
    // it cannot parse or has no callback for.
    if (!decoded || decoded->empty()) return;
    const nl::ConnectorMessage& cn = decoded->front();
    if (!cn.isW1() || silent_) return;
    const nl::Message none{};
    // Any flag besides kBundle refuses the whole request with EINVAL, answered for its first
    // message or for an empty one.
    if ((cn.flags & ~nl::kBundle) != 0) {
        sendError(fd, cn, cn.messages.empty() ? none : cn.messages.front(), EINVAL);
        return;
    }
    std::size_t cnLen = 0;
    for (const nl::Message& msg : cn.messages) cnLen += nl::kMsgHeaderSize + msg.data.size();
    nl::ConnectorMessage header = cn;
    header.messages.clear();
    Block block{fd, header, std::min(nl::kMaxPayload, nl::kCnHeaderSize + cnLen), false, {}};

    for (const nl::Message& msg : cn.messages) {
        switch (msg.type) {
            case nl::MsgType::ListMasters: {
                nl::ConnectorMessage reply = header;
                // The master list always acks seq + 1 and carries four bytes per master id, with
                // no status.
                reply.ack = cn.seq + 1;
                std::vector<std::uint8_t> ids;
                for (std::uint32_t id : masters_) {
                    const auto bytes = nl::masterId(id);
                    ids.insert(ids.end(), bytes.begin(), bytes.begin() + 4);
                }
                reply.messages = {nl::Message{nl::MsgType::ListMasters, 0, {}, ids}};
                send(fd, reply);
                break;
            }
            case nl::MsgType::MasterCmd:
                // Checks run in order: an empty body gives EPROTO before the master is looked up.
                if (msg.data.empty()) {
                    sendError(fd, cn, msg, EPROTO);
                } else if (std::find(masters_.begin(), masters_.end(), nl::masterOf(msg)) ==
                           masters_.end()) {
                    sendError(fd, cn, msg, ENODEV);
                } else {
                    runMasterCommand(block, msg);
                }
                break;
            default:
                sendError(fd, cn, msg, EPROTO);
                break;
        }
    }
}

void FakeKernel::runMasterCommand(Block& block, const nl::Message& msg) {
    // The counter starts at 1 and counts undecodable messages too, so a searchBefore_ of 0 never
    // triggers a search.
    if (++masterMessages_ == searchBefore_) search();
    const auto commands = nl::decodeCommands(msg.data);
    if (!commands) {
        // A body that does not decode as commands gets E2BIG and is not logged.
        sendError(block.fd, block.request, msg, E2BIG);
        return;
    }
    log_.push_back(*commands);
    for (const nl::Command& c : *commands) {
        std::uint8_t status = 0;
        std::optional<nl::Command> data;
        switch (c.cmd) {
            case nl::Cmd::Reset:
                status = reset();
                break;
            case nl::Cmd::Touch:
                data = nl::Command{c.cmd, {}};
                // Each touched byte comes back with the touchXor_ bits flipped; READ instead
                // clocks 0xFF once per requested byte.
                for (std::uint8_t b : c.data) data->data.push_back(bus_.touchByte(b) ^ touchXor_);
                break;
            case nl::Cmd::Read:
                data = nl::Command{c.cmd, {}};
                for (std::size_t i = 0; i < c.data.size(); ++i)
                    data->data.push_back(bus_.touchByte(0xFF));
                break;
            case nl::Cmd::Write:
                for (std::uint8_t b : c.data) bus_.touchByte(b);
                break;
            default:
                status = EINVAL;
                break;
        }
        // A forced status also replaces the EINVAL of an unknown command, but never a reset's
        // presence result.
        if (c.cmd != nl::Cmd::Reset && commandStatus_ != 0) status = commandStatus_;
        // A data reply carries the request's own status field.
        if (data) block.queue(*this, msg, std::move(*data), block.request.seq + 1, msg.status);
        // The data reply always goes before the status reply, and the status reply keeps the
        // request's ack.
        block.queue(*this, msg, nl::Command{c.cmd, {}}, block.request.ack, status);
    }
}

std::uint8_t FakeKernel::reset() {
    const bus::ResetResult result = bus_.reset();
    // The masters sample a shorted line low, as a presence pulse.
    if (alwaysPresence_ || result != bus::ResetResult::NoPresence) return 0;
    return nl::kStatusNoPresence;
}

void FakeKernel::search() {
    ++searches_;
    const bus::RomDevice* last = nullptr;
    for (const auto& device : bus_.devices()) {
        const auto* rom = dynamic_cast<const bus::RomDevice*>(device.get());
        // Only ROM devices take part; the one with the largest search key is the one a 0-first
        // search would end on.
        if (rom && (!last || searchOrder(rom->rom()) > searchOrder(last->rom()))) last = rom;
    }
    bus_.reset();
    // With no ROM device the bus is left just reset, with nothing selected.
    if (!last) return;
    // The byte-level bus model has no search triplets; Match ROM leaves the
    // bus in the state the search ends in.
    bus_.touchByte(kv517::kMatchRom);
    for (std::uint8_t b : last->rom()) bus_.touchByte(b);
}

void FakeKernel::send(int fd, const nl::ConnectorMessage& cn) {
    const auto bytes = nl::encodeDatagram(std::span(&cn, 1), cn.seq);
    (void)::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

void FakeKernel::sendError(int fd, const nl::ConnectorMessage& request, const nl::Message& msg,
                           std::uint8_t error) {
    nl::ConnectorMessage reply = request;
    // The error travels in the status field of an empty message that echoes the request's type and
    // id, with the request's header unchanged.
    reply.messages = {nl::Message{msg.type, error, msg.id, {}}};
    send(fd, reply);
}

}  // namespace kv517::test
