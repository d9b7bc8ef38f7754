#include "fileio/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>

#include "fileio/shared_folder.h"

namespace kv517::fileio {

namespace {
constexpr int kMaxLinkHops = 40;
}

std::optional<std::string> saveTarget(std::string path, const ReplaceOptions& options) {
    const uid_t user = ::geteuid();
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        // One lstat both judges the entry and says whether it is a link, so
        // that what is followed is what was judged.
        struct stat st {};
        const bool exists = ::lstat(path.c_str(), &st) == 0;
        if (exists && options.guardSharedFolders && !mayUseEntryAt(path, st, user))
            return std::nullopt;
        if (!options.followLinks || !exists || !S_ISLNK(st.st_mode)) return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size()) return std::nullopt;
        link.resize(static_cast<std::size_t>(n));
        if (link.empty()) return std::nullopt;
        if (link.front() != '/') {
            const std::size_t slash = path.rfind('/');
            link.insert(0, slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
        }
        path = std::move(link);
    }
    return std::nullopt;
}

// umask() can only be read by setting it, which would race with other
// threads creating files; /proc tells it without a change.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Umask:") {
            unsigned mask = 0;
            if (status >> std::oct >> mask) return static_cast<mode_t>(mask & 0777);
            break;
        }
        status.ignore(4096, '\n');
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}  // namespace kv517::fileio
