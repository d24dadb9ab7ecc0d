// The first read of a large summary file and a read of one appended group, on real files: on Linux the reader
// and a minimal file layer over POSIX calls, on Windows the reader and the platform layer itself. Beside the
// first read, the floor it is held to: one pass over the same bytes through the same file layer and chunks,
// counting line ends. Each is taken five times, alternately, and the medians compared. Prints the count, the
// times, their ratio and the peak memory.
#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>
#include <fstream>
#include <string>

#include "Plat.h"
#include "uMork.h"

#ifndef _WIN32
namespace plat {

FileStamp StampFile(const std::string& path) {
    FileStamp stamp;
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.directory = S_ISDIR(st.st_mode);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.lastWrite = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u + st.st_mtim.tv_nsec;
    stamp.fileId = st.st_ino;
    return stamp;
}

bool ReadFileAt(const std::string& path, std::uint64_t offset, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes.resize(maxBytes);
    const bool ok = fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
    const std::size_t n = ok ? std::fread(bytes.data(), 1, maxBytes, f) : 0;
    std::fclose(f);
    bytes.resize(n);
    return ok;
}

}  // namespace plat
#endif

namespace {
// Peak resident memory in kB: the peak working set on Windows.
long PeakKilobytes() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)
               ? static_cast<long>(counters.PeakWorkingSetSize / 1024)
               : -1;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#endif
}
// One pass over the file in the reader's chunks, counting line ends: the least any reader of it must do.
std::uint64_t ByteCount(const std::string& path) {
    constexpr std::size_t kChunk = 256 * 1024;
    std::string buffer;
    std::uint64_t lines = 0;
    for (std::uint64_t at = 0; plat::ReadFileAt(path, at, kChunk, buffer) && !buffer.empty(); at += buffer.size())
        lines += static_cast<std::uint64_t>(std::count(buffer.begin(), buffer.end(), '\n'));
    return lines;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: unreadbench SUMMARY_FILE\n");
        return 2;
    }
    const std::string path = argv[1];
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); };
    std::vector<double> firsts, passes;
    std::uint64_t lines = 0;
    for (int round = 0; round < 5; ++round) {
        auto t = Clock::now();
        lines = ByteCount(path);
        passes.push_back(ms(t));
        TMorkCount probe;
        t = Clock::now();
        probe.Read(path);
        firsts.push_back(ms(t));
    }
    TMorkCount reader;
    auto t0 = Clock::now();
    reader.Read(path);
    const double first = ms(t0);
    const int count = reader.Count();
    std::ofstream(path, std::ios::app) << "@$${99{@\n[1:^9F(^A2=1)]\n@$$}99}@\n";
    t0 = Clock::now();
    reader.Read(path);
    const double again = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::printf("first read, median of 5: %.1f ms\none-pass byte count, median of 5: %.1f ms (%llu lines)\n"
                "ratio %.2f\n",
                Median(firsts), Median(passes), static_cast<unsigned long long>(lines), Median(firsts) / Median(passes));
    std::printf("size %llu bytes\ncount %d\nfirst read %.1f ms\nappended group %.3f ms (%llu bytes read), count %d\n"
                "peak resident %ld kB\natoms kept %zu\n",
                static_cast<unsigned long long>(plat::StampFile(path).size), count, first, again,
                static_cast<unsigned long long>(reader.LastBytesRead()), reader.Count(), PeakKilobytes(), reader.AtomsKept());
    return count >= 0 && reader.Count() == 1 ? 0 : 1;
}
