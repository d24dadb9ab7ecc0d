// The first read of a large summary file and a read of one appended group, on real files: on Linux the reader
// and a minimal file layer over POSIX calls, on Windows the reader and the platform layer itself. Prints the
// count, the times and the peak memory.
#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <chrono>
#include <cstdio>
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
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: unreadbench SUMMARY_FILE\n");
        return 2;
    }
    const std::string path = argv[1];
    using Clock = std::chrono::steady_clock;
    TMorkCount reader;
    auto t0 = Clock::now();
    reader.Read(path);
    const double first = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const int count = reader.Count();
    std::ofstream(path, std::ios::app) << "@$${99{@\n[1:^9F(^A2=1)]\n@$$}99}@\n";
    t0 = Clock::now();
    reader.Read(path);
    const double again = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::printf("size %llu bytes\ncount %d\nfirst read %.1f ms\nappended group %.3f ms (%llu bytes read), count %d\n"
                "peak resident %ld kB\n",
                static_cast<unsigned long long>(plat::StampFile(path).size), count, first, again,
                static_cast<unsigned long long>(reader.LastBytesRead()), reader.Count(), PeakKilobytes());
    return count >= 0 && reader.Count() == 1 ? 0 : 1;
}
