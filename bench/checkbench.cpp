// Per-check cost of the agent on the in-memory platform, run under callgrind by scripts/bench.sh.
// Each phase is dumped on its own (CALLGRIND_DUMP_STATS_AT), and its heap allocations are counted here.
// The in-memory platform records every call as a text line and looks windows up by a linear scan, so each
// agent phase has a twin that makes only the same platform calls: the agent's own share is the difference.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "FakePlat.h"
#include "uParams.h"
#include "uThunderbird.h"
#include "PlatAgent.h"

namespace {
unsigned long g_allocations = 0;
}

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kChecks = 10000;
constexpr int kSearches = 20;
constexpr int kWindows = 1000;

// The platform calls of one search without the agent: every window's class, the title of the mail client's.
bool ReadOnly(plat::Window window, void*) {
    char className[128] = {};
    plat::ReadClassName(window, className, 127);
    if (std::strcmp(className, "MozillaWindowClass") == 0 || std::strcmp(className, "MozillaUIWindowClass") == 0) {
        plat::WindowTitle title;
        plat::ReadWindowTitle(window, title);
    }
    return true;
}

template <class Body>
void Phase(const char* name, int repeats, Body body) {
    fake::world().calls.clear();
    const unsigned long before = g_allocations;
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < repeats; ++i) body();
    CALLGRIND_DUMP_STATS_AT(name);
    std::printf("%s repeats=%d allocations=%lu\n", name, repeats, g_allocations - before);
}

}  // namespace

int main() {
    auto& w = fake::world();
    w.calls.reserve(kWindows * 3 * kSearches + kChecks * 2);
    TParams params;
    TThunderbird tb(params);

    // Steady state: the held window answers its placement (shown, normal) and nothing changes.
    const plat::Window held = w.AddWindow("MozillaWindowClass", "Inbox - Mozilla Thunderbird", 100);
    tb.Search();
    tb.Check();
    Phase("check", kChecks, [&] { tb.Check(); });
    Phase("check-platform", kChecks, [&] {
        plat::ShowState shown;
        plat::ReadShowState(held, shown);
    });

    // Title mode over 1,000 windows, none of them the mail client, so every search walks them all.
    w.windows.clear();
    for (int i = 0; i < kWindows; ++i) {
        if (i % 10 == 0)
            w.AddWindow("MozillaWindowClass", "Page " + std::to_string(i) + " - Mozilla Firefox", 200);
        else
            w.AddWindow("Window" + std::to_string(i % 7), "Window title " + std::to_string(i), 300);
    }
    Phase("search", kSearches, [&] { tb.Search(); });
    Phase("search-platform", kSearches, [&] { plat::EnumTopWindows(ReadOnly, nullptr); });
    return tb.Window == plat::NoWindow ? 0 : 1;
}
