// Long-run memory of the logging loop: the real window, headless, runs its
// passes on the simulated demo bus with a clock and a tick count that move
// on by themselves, and prints the resident memory as the passes go by.
//
// Usage: soak_bench [passes] [report folder]
//   passes        defaults to 100000
//   report folder defaults to /dev/shm, where the fsync of each save is free
//
// The last line reads "RSS growth: N bytes a pass", measured from the
// 10,000th pass (start-up and warm-up behind it) to the last one.

#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "adapter/sim/sim_control.h"
#include "app/kv517u1.h"
#include "app/program.h"
#include "app/toolkit.h"
#include "onewire/ticks.h"

namespace {

constexpr long kReportEvery = 10000;

long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

void writeSettings(const std::string& folder, const std::string& reportPath) {
    std::ofstream out(folder + "/kv517ini.txt", std::ios::binary);
    for (const char* line :
         {"[adapter]", "type=99", "port=0", "[chips]", "0=530000071C4A9B28", "1=59000800FF3B2C10",
          "1Wire Enabled=y", "[units]", "tture=c", "[output]"})
        out << line << "\r\n";
    out << "pathandname=" << reportPath << "\r\nfreq=1\r\n";
}

}  // namespace

int main(int argc, char** argv) {
    const long passes = argc > 1 ? std::atol(argv[1]) : 100000;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string reportFolder =
        argc > 2 ? argv[2] : (std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : folder);
    const std::string reportPath =
        reportFolder + "/kv517-soak-" + std::to_string(::getpid()) + ".htm";
    writeSettings(folder, reportPath);

    const kv517::sim::ScopedSimulation simulation;
    const kv517::app::ScopedProgramFolder programFolder(dir.path());
    long boxes = 0;
    const kv517::app::ScopedBoxHandler boxHandler([&boxes](const kv517::app::BoxShown& box) {
        if (boxes++ == 0) std::fprintf(stderr, "box: %s\n", box.text.toLocal8Bit().constData());
    });
    QDateTime clock(QDate(2024, 3, 14), QTime(14, 0, 0));
    const kv517::app::ScopedClock pinnedClock([&clock] { return clock; });
    const kv517::app::ScopedLocale locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // Each reading of the tick count moves it on by 100 ms: no real waits.
    const kv517::onewire::ScopedTickSource fastTicks(
        [ticks = std::uint32_t{0}]() mutable { return ticks += 100; });

    long startRss = 0;
    long measuredFrom = 0;
    long lastRss = 0;
    {
        kv517::app::TKV517f1 window;
        kv517::app::startMainWindow(window);
        startRss = residentBytes();
        std::printf("report %s\n%8d passes  RSS %ld bytes\n", reportPath.c_str(), 0, startRss);
        for (long pass = 1; pass <= passes; ++pass) {
            clock = clock.addSecs(10);
            window.Timer1.fire();
            if (pass % kReportEvery == 0 || pass == passes) {
                lastRss = residentBytes();
                std::printf("%8ld passes  RSS %ld bytes\n", pass, lastRss);
                std::fflush(stdout);
                if (pass == kReportEvery) measuredFrom = lastRss;
            }
        }
        if (boxes > 0) std::printf("%ld boxes shown\n", boxes);
    }
    std::filesystem::remove(reportPath);

    const long span = passes - kReportEvery;
    if (span <= 0) {
        std::printf("RSS growth: %ld bytes a pass\n",
                    passes > 0 ? (lastRss - startRss) / passes : 0);
        return 0;
    }
    std::printf("RSS growth: %ld bytes a pass\n", (lastRss - measuredFrom) / span);
    return 0;
}
