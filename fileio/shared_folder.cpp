#include "fileio/shared_folder.h"

namespace kv517::fileio {

bool mayUseEntry(const struct stat& entry, const struct stat& folder, uid_t user) {
    const bool shared = S_ISDIR(folder.st_mode) && (folder.st_mode & S_ISVTX) != 0 &&
                        (folder.st_mode & S_IWOTH) != 0;
    return !shared || entry.st_uid == user || entry.st_uid == folder.st_uid;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool mayUseEntryAt(const std::string& path, const struct stat& entry, uid_t user) {
    // The folder's own path may pass through links: what counts is the
    // folder the entry is really in.
    struct stat folder {};
    return ::stat(folderOf(path).c_str(), &folder) == 0 && mayUseEntry(entry, folder, user);
}

}  // namespace kv517::fileio
