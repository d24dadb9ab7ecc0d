// Screenshot helper: brings tab sheet N (0 to 3) of a running configuration dialog to the front, the way the
// arrow keys do on the tab control, and writes the dialog's screen rectangle ("WxH+X+Y") to a file.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

BOOL CALLBACK FindTabs(HWND hwnd, LPARAM lParam) {
    char cls[64] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    if (lstrcmpiA(cls, "SysTabControl32") != 0) return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hwnd;
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    const int sheet = argc > 1 ? std::atoi(argv[1]) : 0;
    HWND form = FindWindowA("#32770", "M-Perch Configuration");
    if (!form) return 1;
    HWND tabs = nullptr;
    EnumChildWindows(form, FindTabs, reinterpret_cast<LPARAM>(&tabs));
    if (!tabs) return 1;
    SetForegroundWindow(form);
    // The arrows move from the focused tab; enough steps left always reach the first one.
    for (int i = 0; i < 4; ++i) SendMessageA(tabs, WM_KEYDOWN, VK_LEFT, 0);
    for (int i = 0; i < sheet; ++i) SendMessageA(tabs, WM_KEYDOWN, VK_RIGHT, 0);
    RECT box{};
    GetWindowRect(form, &box);
    if (argc > 2) {
        if (FILE* f = std::fopen(argv[2], "w")) {
            std::fprintf(f, "%ldx%ld+%ld+%ld\n", box.right - box.left, box.bottom - box.top, box.left, box.top);
            std::fclose(f);
        }
    }
    return 0;
}
