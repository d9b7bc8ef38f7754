/*
 * Opens DS2480B sessions. A port number becomes a device path, the serial transport is opened, and
 * a failure becomes a start result plus a cause line on the diagnostic sink. All sessions share
 * one traffic counter, and TrafficMeter reports the difference since the meter was created.
 */
#include "adapter/ds2480/ds2480_port.h"

#include "adapter/diagnostics.h"
#include "adapter/ds2480/serial_transport.h"
#include "adapter/results.h"

namespace kv517::ds2480 {

namespace {

Traffic g_traffic;  // only ever counts up, so meters can overlap

adapter::StartRefusal refusal(OpenError error) {
    namespace r = adapter::result;
    switch (error) {
        case OpenError::NoSuchDevice:
            return {r::kNoSuchPort,
                    "no such device (is the adapter plugged in, and is this its name?)"};
        case OpenError::NoPermission:
            return {r::kNoAccess, "permission denied (is your user in the group dialout?)"};
        case OpenError::Busy:
            return {r::kPortBusy, "port busy (another program is using it)"};
        case OpenError::Other:
        // Other and None fall through to the general port error, which adds the system's error
        // text.
        case OpenError::None:
            break;
    }
    return {r::kPortError, "cannot use it as a serial port", true};
}

adapter::OpenResult openPort(std::int32_t portNum) {
    adapter::OpenResult result;
    const std::string device = devicePath(portNum);
    // An empty path comes only from a negative port number with no device setting.
    if (device.empty()) {
        adapter::diagnosef("kv517: port %d: no such device (port numbers start at 0)", portNum);
        result.result = adapter::result::kNoSuchPort;
        return result;
    }
    auto opened = SerialTransport::open(device);
    if (!opened.transport) {
        result.result = adapter::refuseStart(device, refusal(opened.error), opened.sysErrno);
        return result;
    }
    // The time-out is read now, so a later change affects only sessions opened after it.
    result.session = std::make_unique<Ds2480Session>(std::move(opened.transport), device,
                                                     operationTimeout.get(), &g_traffic);
    return result;
}

}  // namespace

const kv517::adapter::PortType kPortType{kPortTypeNumber, &openPort};

std::string devicePath(std::int32_t portNum) {
    std::string device = adapter::portDevice(kPortTypeNumber);
    // A configured device overrides the port number, whatever that number is.
    if (!device.empty()) return device;
    if (portNum < 0) return {};
    return "/dev/ttyUSB" + std::to_string(portNum);
}

TrafficMeter::TrafficMeter() : start_(g_traffic) {}

Traffic TrafficMeter::traffic() const {
    // Each field is the current total minus the snapshot taken at construction.
    return {g_traffic.bytesWritten - start_.bytesWritten, g_traffic.bytesRead - start_.bytesRead,
            g_traffic.roundTrips - start_.roundTrips, g_traffic.resets - start_.resets};
}

}  // namespace kv517::ds2480
