// Cost of one search in exe-name mode under Wine, with the windows that are open (run it beside otherapp.exe
// --windows=N). "per-window" is the earlier search: the rule with its own snapshot for every window of the
// accepted class; "one-snapshot" is TThunderbird::Search. The two alternate in rounds; prints the median
// microseconds per search of each.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "uParams.h"
#include "uThunderbird.h"

namespace {

struct OldSearch {
    const TParams* params;
    plat::Window found;
};

bool OldVisit(plat::Window window, void* context) {
    auto& search = *static_cast<OldSearch*>(context);
    char className[128] = {};
    plat::ReadClassName(window, className, 127);
    plat::WindowTitle title;
    plat::ReadWindowTitle(window, title);
    if (!IsMailClientWindow(className, title, window, RecognitionRule(*search.params))) return true;
    search.found = window;
    return false;
}

double Now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int searches = argc > 1 ? std::atoi(argv[1]) : 200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    TParams params;
    params.ExeCheck = true;
    params.TBExe = "thunderbird.exe";
    TThunderbird tb(params);
    std::vector<double> before, after;
    for (int round = 0; round < rounds; ++round) {
        double start = Now();
        for (int i = 0; i < searches; ++i) {
            OldSearch search{&params, plat::NoWindow};
            plat::EnumTopWindows(OldVisit, &search);
        }
        before.push_back((Now() - start) / searches);
        start = Now();
        for (int i = 0; i < searches; ++i) tb.Search();
        after.push_back((Now() - start) / searches);
    }
    std::printf("per-window %.1f us, one-snapshot %.1f us, ratio %.2f, found %s\n", Median(before), Median(after),
                Median(before) / Median(after), tb.Window ? "yes" : "no");
    return 0;
}
