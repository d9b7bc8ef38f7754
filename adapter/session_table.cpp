/*
 * Keeps the process-wide registry behind the library: port types map to backend open functions,
 * handles map to open sessions, and types map to optional device paths. All three live in one
 * function-local static, filled from builtinPortTypes() on first use. openSession checks the type,
 * any duplicate port and capacity before calling the backend, then stores the session under the
 * next handle. findSession lends the session out, and takeSession hands ownership back so that
 * end() can run. The scoped seams swap entries in and, on destruction, drop the type's sessions
 * before putting the earlier entry back.
 */
#include "adapter/session_table.h"

#include <limits>
#include <map>

#include "adapter/results.h"

namespace kv517::adapter {
namespace {

// More open sessions than this means a caller forgot to end them.
constexpr std::size_t kMaxSessions = 64;

// The port and type are kept so that a second start on the same pair is refused. The unique_ptr
// destroys the session when its row is erased.
struct OpenSession {
    std::int32_t portNum;
    std::int16_t portType;
    std::unique_ptr<PortSession> session;
};

// nextHandle only grows, so a handle is never reused within a run.
struct Tables {
    std::map<std::int16_t, PortType> types;
    std::map<std::int32_t, OpenSession> sessions;
    std::int32_t nextHandle = 1;
    std::map<std::int16_t, std::string> devices;

    Tables() {
        for (const PortType* type : builtinPortTypes()) types.insert_or_assign(type->type, *type);
    }
};

// A function-local static, so the tables are built on first call whatever order other static
// objects start in.
Tables& tables() {
    static Tables instance;
    return instance;
}

}  // namespace

ScopedPortType::ScopedPortType(const PortType& type) : type_(type.type) {
    auto& types = tables().types;
    // Remembers the backend in force, whether built-in or another fake, so the destructor can put
    // it back.
    if (const auto it = types.find(type_); it != types.end()) previous_ = it->second;
    // A fake with type 0 or a null open function is not registered, so the earlier backend, if
    // any, keeps serving the type.
    if (type.type != 0 && type.open != nullptr) types.insert_or_assign(type_, type);
}

ScopedPortType::~ScopedPortType() {
    // Drops the sessions before restoring, so no session opened through the fake is later served
    // by the backend that comes back.
    dropSessions(type_);
    auto& types = tables().types;
    if (previous_) {
        types.insert_or_assign(type_, *previous_);
    } else {
        types.erase(type_);
    }
}

void setPortDevice(std::int16_t portType, std::string path) {
    // An empty path means no override, so the entry is erased; portDevice then gives an empty
    // string either way.
    if (path.empty()) {
        tables().devices.erase(portType);
    } else {
        tables().devices.insert_or_assign(portType, std::move(path));
    }
}

ScopedPortDevice::ScopedPortDevice(std::int16_t portType, std::string path)
    : type_(portType), previous_(portDevice(portType)) {
    setPortDevice(portType, std::move(path));
}

ScopedPortDevice::~ScopedPortDevice() {
    dropSessions(type_);
    setPortDevice(type_, previous_);
}

std::string portDevice(std::int16_t portType) {
    const auto& devices = tables().devices;
    const auto it = devices.find(portType);
    return it == devices.end() ? std::string() : it->second;
}

const PortType* findPortType(std::int16_t type) {
    if (type == 0) return nullptr;
    const auto& types = tables().types;
    const auto it = types.find(type);
    return it == types.end() ? nullptr : &it->second;
}

std::int32_t openSession(std::int32_t portNum, std::int16_t portType) {
    Tables& t = tables();
    const PortType* type = findPortType(portType);
    if (type == nullptr) return result::kNoSuchPortType;
    // A port already held under the same type gives kPortBusy. The same port number under another
    // type is allowed.
    for (const auto& [handle, open] : t.sessions) {
        if (open.portType == portType && open.portNum == portNum) return result::kPortBusy;
    }
    // Both limits are checked before the backend opens anything, so a refused start holds no port.
    // The handle check keeps nextHandle++ from overflowing.
    if (t.sessions.size() >= kMaxSessions ||
        t.nextHandle == std::numeric_limits<std::int32_t>::max()) {
        return result::kTooManySessions;
    }
    OpenResult opened = type->open(portNum);
    // A positive result, or 0 with no session, is reported as kPortError. For example, {5,
    // session} gives -5, and that session is destroyed unused.
    if (opened.result != 0 || !opened.session) {
        return opened.result < 0 ? opened.result : result::kPortError;
    }
    // A handle is taken only on success, so failed starts use none: the first success gets 1.
    const std::int32_t handle = t.nextHandle++;
    t.sessions.emplace(handle, OpenSession{portNum, portType, std::move(opened.session)});
    return handle;
}

PortSession* findSession(std::int32_t handle) {
    auto& sessions = tables().sessions;
    const auto it = sessions.find(handle);
    return it == sessions.end() ? nullptr : it->second.session.get();
}

std::unique_ptr<PortSession> takeSession(std::int32_t handle) {
    auto& sessions = tables().sessions;
    const auto it = sessions.find(handle);
    if (it == sessions.end()) return nullptr;
    // Ownership moves out before the erase. The handle is gone from the table even if the caller's
    // end() then fails.
    std::unique_ptr<PortSession> session = std::move(it->second.session);
    sessions.erase(it);
    return session;
}

void dropSessions(std::int16_t portType) {
    // Erasing the rows destroys the sessions without calling end().
    std::erase_if(tables().sessions,
                  [portType](const auto& entry) { return entry.second.portType == portType; });
}

std::size_t openSessionCount() { return tables().sessions.size(); }

}  // namespace kv517::adapter
