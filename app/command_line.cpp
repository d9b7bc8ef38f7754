/*
 * Turns argv into a CommandLine. It accepts at most one of --help/-h, --version or --list-sensors,
 * plus an optional settings file given as '--settings FILE' or '--settings=FILE'. The first bad
 * argument ends parsing with UsageError and a one-line message, and with no arguments the result
 * is Window. usageText and versionText give the texts that the help and version commands print.
 */
#include "app/command_line.h"

#include <string_view>

namespace kv517::app {

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    bool commandGiven = false;
    // Returns false on a second command after turning the result into a usage error that names the
    // later argument, so '-h --version' reports '--version'; every caller returns at once on
    // false.
    auto setCommand = [&](Command c, std::string_view arg) {
        if (commandGiven) {
            line.command = Command::UsageError;
            line.error = "'" + std::string(arg) + "' cannot be combined with another command";
            return false;
        }
        commandGiven = true;
        line.command = c;
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            if (!setCommand(Command::Help, arg)) return line;
        } else if (arg == "--version") {
            if (!setCommand(Command::Version, arg)) return line;
        } else if (arg == "--list-sensors") {
            if (!setCommand(Command::ListSensors, arg)) return line;
        } else if (arg == "--settings" || arg.starts_with("--settings=")) {
            std::string_view value;
            if (arg == "--settings") {
                if (i + 1 >= argc) {
                    // Errors return a fresh CommandLine, so a settings file gathered from earlier
                    // arguments is dropped.
                    return {Command::UsageError, {}, "--settings needs a file name"};
                }
                // Takes the next argument whatever it looks like, so '--settings --help' names a
                // file called --help.
                value = argv[++i];
            } else {
                // Skips the 11 characters of '--settings=', so '--settings=a.ini' gives 'a.ini'.
                value = arg.substr(std::string_view("--settings=").size());
            }
            if (value.empty()) return {Command::UsageError, {}, "--settings needs a file name"};
            // A second --settings is refused even when it names the same file.
            if (!line.settingsFile.empty()) {
                return {Command::UsageError, {}, "--settings given twice"};
            }
            line.settingsFile = value;
        } else {
            return {Command::UsageError, {}, "unknown argument '" + std::string(arg) + "'"};
        }
    }
    return line;
}

std::string usageText() {
    return "Usage: kv517 [--settings FILE]\n"
           "       kv517 [--settings FILE] --list-sensors\n"
           "       kv517 --help | --version\n"
           "\n"
           "A 1-Wire temperature logger: reads two DS18B20/DS18S20 sensors, shows\n"
           "either reading in its window and writes an HTML page of recent readings.\n"
           "\n"
           "  --list-sensors   search the configured adapter's bus and print one line\n"
           "                   per sensor: its identity as the settings want it and\n"
           "                   a fresh reading; no window is opened\n"
           "  --settings FILE  use FILE as the settings file for this run\n"
           "  --help           print this text\n"
           "  --version        print the version\n"
           "\n"
           "Exit status of --list-sensors: 0 sensors listed, 1 bus empty, 2 adapter\n"
           "not usable; 64 for a usage error.\n";
}

std::string versionText() { return std::string("kv517 ") + KV517_VERSION; }

}  // namespace kv517::app
