// Cost of one report save: wall time, bytes allocated and peak RSS growth,
// with and without fsync before the rename.
//
// Usage: report_bench [folder] [runs]   (folder defaults to the current one;
// point it at the disk that will hold the report, tmpfs hides fsync costs)

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "report/history.h"
#include "report/report_file.h"

namespace {

std::atomic<std::size_t> g_allocatedBytes{0};
std::atomic<std::size_t> g_allocations{0};

long PeakRssKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A filled report: every slot holds a history line, as after nine passes.
std::vector<std::string> FullReport() {
    std::vector<std::string> lines = kv517::report::reportTemplate();
    const std::string stamp = "14/03/2024 14:05:00 ";
    lines[kv517::report::kTimeStampLine] = kv517::report::timeStampLine(stamp);
    for (int slot = 0; slot < kv517::report::kSlots; ++slot) {
        lines[static_cast<std::size_t>(kv517::report::kFirstSlotLine + slot)] =
            kv517::report::historyLine("-1766.20", "23.50", stamp);
    }
    lines[kv517::report::kCreditLine] = "Logged by KV517, a 1-Wire temperature logger for Linux.";
    return lines;
}

void Measure(const char* name, const std::string& path, bool sync, int runs) {
    const std::vector<std::string> lines = FullReport();
    const kv517::report::SaveOptions options{sync, {}};
    kv517::report::saveReport(lines, path, options);  // warm-up: file exists from here on

    const long rssBefore = PeakRssKiB();
    const std::size_t bytesBefore = g_allocatedBytes.load();
    const std::size_t countBefore = g_allocations.load();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) kv517::report::saveReport(lines, path, options);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    const double micros = std::chrono::duration<double, std::micro>(elapsed).count() / runs;
    std::printf(
        "%-12s %6d runs  %10.1f us/save  %8.1f bytes/save  %5.1f allocs/save  "
        "peak RSS +%ld KiB\n",
        name, runs, micros, static_cast<double>(g_allocatedBytes.load() - bytesBefore) / runs,
        static_cast<double>(g_allocations.load() - countBefore) / runs, PeakRssKiB() - rssBefore);
}

}  // namespace

void* operator new(std::size_t size) {
    g_allocatedBytes += size;
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    const int runs = argc > 2 ? std::atoi(argv[2]) : 2000;
    const std::string path = folder + "/kv517-report-bench.html";
    std::printf("report file %s, %zu bytes\n", path.c_str(),
                kv517::report::reportBytes(FullReport()).size());
    try {
        Measure("no fsync", path, false, runs);
        Measure("fsync", path, true, runs < 200 ? runs : 200);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    ::unlink(path.c_str());
    return 0;
}
