#include "report/report_file.h"

#include <stdexcept>

#include "fileio/replace_file.h"

namespace kv517::report {

std::string reportBytes(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    for (const auto& line : lines) size += line.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

void saveReport(const std::vector<std::string>& lines, const std::string& path) {
    saveReport(lines, path, SaveOptions{});
}

void saveReport(const std::vector<std::string>& lines, const std::string& path,
                const SaveOptions& options) {
    // The page is published by others: a link into a web root stays and
    // its target gets the page, the web server's file keeps its owner, and
    // a page the user may write in a folder the user may not is written.
    // The default path lies in /tmp, where anyone may plant a link or file
    // of that name: only the user's own, or the folder owner's, are used.
    const fileio::ReplaceOptions replace{.followLinks = true,
                                         .keepOwner = true,
                                         .inPlaceWhereNoReplacement = true,
                                         .guardSharedFolders = true,
                                         .sync = options.syncToDisk,
                                         .write = options.write,
                                         .reserve = options.reserve};
    switch (fileio::replaceFile(path, reportBytes(lines), replace)) {
        case fileio::ReplaceResult::Replaced:
            return;
        case fileio::ReplaceResult::CannotCreate:
            throw std::runtime_error("Cannot create file " + path);
        case fileio::ReplaceResult::WriteFailed:
            throw std::runtime_error("Stream write error");
    }
}

}  // namespace kv517::report
