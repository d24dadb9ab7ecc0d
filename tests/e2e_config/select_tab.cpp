// Screenshot helper: brings tab sheet N (0 to 4) of a running configuration dialog to the front, the way the
// arrow keys do on the tab control, and writes the dialog's screen rectangle ("WxH+X+Y") to a file.
// "test FILE FOLDER" instead puts FOLDER into the Thunderbird path, presses Test and writes the rectangle of
// the answer's box.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "StandIn.h"
#include "uLayout.h"
#include "uMainLogic.h"

namespace {

BOOL CALLBACK FindTabs(HWND hwnd, LPARAM lParam) {
    char cls[64] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    if (lstrcmpiA(cls, "SysTabControl32") != 0) return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hwnd;
    return FALSE;
}

void WriteRect(HWND window, const char* file) {
    RECT box{};
    GetWindowRect(window, &box);
    if (FILE* f = std::fopen(file, "w")) {
        std::fprintf(f, "%ldx%ld+%ld+%ld\n", box.right - box.left, box.bottom - box.top, box.left, box.top);
        std::fclose(f);
    }
}

int PressTest(HWND form, const char* file, const char* folder) {
    SetForegroundWindow(form);
    SendMessageA(wintest::ChildById(form, idEditPath), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder));
    // Posted: the click opens a modal box.
    PostMessageA(wintest::ChildById(form, idButtonTest), BM_CLICK, 0, 0);
    for (int i = 0; i < 100; ++i) {
        for (HWND box = FindWindowExA(nullptr, nullptr, "#32770", "M-Perch Configuration"); box;
             box = FindWindowExA(nullptr, box, "#32770", "M-Perch Configuration"))
            if (box != form && IsWindowVisible(box)) {
                Sleep(300);  // drawn
                WriteRect(box, file);
                return 0;
            }
        Sleep(100);
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const int sheet = argc > 1 ? std::atoi(argv[1]) : 0;
    HWND form = FindWindowA("#32770", "M-Perch Configuration");
    if (!form) return 1;
    if (argc > 3 && std::strcmp(argv[1], "test") == 0) return PressTest(form, argv[2], argv[3]);
    HWND tabs = nullptr;
    EnumChildWindows(form, FindTabs, reinterpret_cast<LPARAM>(&tabs));
    if (!tabs) return 1;
    SetForegroundWindow(form);
    // The arrows move from the focused tab; enough steps left always reach the first one.
    for (int i = 0; i < kSheetCount; ++i) SendMessageA(tabs, WM_KEYDOWN, VK_LEFT, 0);
    for (int i = 0; i < sheet; ++i) SendMessageA(tabs, WM_KEYDOWN, VK_RIGHT, 0);
    // No rectangle for a sheet that did not come to the front, so the script takes no picture of the wrong one.
    if (SendMessageA(tabs, TCM_GETCURSEL, 0, 0) != sheet) return 2;
    // Drawn before the rectangle is written: the script takes the picture as soon as it is there.
    RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(form, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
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
