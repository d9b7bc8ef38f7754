#pragma once
// A stand-in for the kernel's 1-Wire netlink connector, on its own thread at
// the far end of socket pairs. It parses requests as the kernel does and
// answers the way the kernel's code does: LIST_MASTERS at once; a master
// command's data reply, then its status reply, each as a datagram of its
// own, with the empty header that precedes the replies to some messages;
// ENODEV for an unknown master. The bus behind its master is the bus model
// the simulated bus uses. Its periodic search can be made to run between
// two messages, which resets the bus and leaves the device it found last
// selected, as the kernel's search does.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "adapter/bus/bus.h"
#include "adapter/w1/netlink_protocol.h"
#include "adapter/w1/w1_port.h"

namespace kv517::test {

class FakeKernel {
  public:
    FakeKernel();
    ~FakeKernel();
    FakeKernel(const FakeKernel&) = delete;
    FakeKernel& operator=(const FakeKernel&) = delete;

    // Every transport the factory makes is a new connection to this kernel
    // and reads this kernel's search count. For w1::ScopedTransportFactory.
    w1::TransportFactory factory();

    // Runs `f` on the bus behind the masters, under the kernel's lock.
    void withBus(const std::function<void(bus::Bus&)>& f);

    // The masters LIST_MASTERS names (default: master 1); each of them has
    // the one bus. Commands for any other master get ENODEV.
    void setMasters(std::vector<std::uint32_t> ids);
    // Every reset reports presence, as the DS2490 driver does.
    void setAlwaysPresence(bool on);
    // Requests get no answer at all.
    void setSilent(bool on);
    // Every command's status reply carries this errno (0: none).
    void setCommandStatus(std::uint8_t status);
    // Bits flipped in every byte a TOUCH reads back: a garbled master.
    void setTouchXor(std::uint8_t mask);
    // The search runs just before the n-th master command message (from 1).
    void searchBeforeMessage(int n);
    // The search count reads as unknown, as where sysfs cannot be read.
    void setSearchCountHidden(bool hidden);

    std::uint64_t searchCount() const { return searches_; }
    // What a transport of this kernel reads as the search count.
    std::optional<std::uint64_t> visibleSearchCount() const;
    // The commands of every master command message so far.
    std::vector<std::vector<w1::netlink::Command>> commandLog() const;

  private:
    struct Block;

    void run();
    void handle(int fd, std::span<const std::uint8_t> datagram);
    void runMasterCommand(Block& block, const w1::netlink::Message& msg);
    void search();
    void send(int fd, const w1::netlink::ConnectorMessage& cn);
    void sendError(int fd, const w1::netlink::ConnectorMessage& request,
                   const w1::netlink::Message& msg, std::uint8_t error);
    int connect();
    std::uint8_t reset();

    mutable std::mutex mutex_;
    bus::Bus bus_;
    std::vector<int> fds_;    // the kernel's ends
    int wake_[2] = {-1, -1};  // a new connection wakes the thread's poll
    std::vector<std::uint32_t> masters_{1};
    bool alwaysPresence_ = false;
    bool silent_ = false;
    std::uint8_t commandStatus_ = 0;
    std::uint8_t touchXor_ = 0;
    int searchBefore_ = 0;
    int masterMessages_ = 0;
    bool countHidden_ = false;
    std::atomic<std::uint64_t> searches_{0};
    std::vector<std::vector<w1::netlink::Command>> log_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace kv517::test
