// Posts one window message to a top-level window found by class and title ("-" for either means any),
// as the shell or another program would. Used by the scripted tour of scripts/run.sh.
//   poke CLASS TITLE MSG [WPARAM [LPARAM]]     numbers in decimal or 0x hex; exit code 1 when no window
// The window may still be on its way (a start under load, a box about to open): it is looked for up to 10 s.
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

const char* OrNull(const char* text) { return std::strcmp(text, "-") == 0 ? nullptr : text; }
unsigned long long Number(const char* text) { return std::strtoull(text, nullptr, 0); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    HWND window = nullptr;
    for (int waited = 0; !(window = FindWindowA(OrNull(argv[1]), OrNull(argv[2]))) && waited < 10000; waited += 100)
        Sleep(100);
    if (!window) return 1;
    const auto msg = static_cast<UINT>(Number(argv[3]));
    const auto wParam = static_cast<WPARAM>(argc > 4 ? Number(argv[4]) : 0);
    const auto lParam = static_cast<LPARAM>(argc > 5 ? Number(argv[5]) : 0);
    return PostMessageA(window, msg, wParam, lParam) ? 0 : 1;
}
