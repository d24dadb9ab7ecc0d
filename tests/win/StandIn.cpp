/*
 * Helpers for Windows tests that start real programs and watch them from outside, through process
 * snapshots, window enumeration and files. StandIn starts a program, keeps its process handle and
 * id, and closes or ends it on destruction; its window list is read afresh on each call, so it
 * follows what the program shows now. The window searches share one pattern: a small struct
 * carries the criteria and the result through the LPARAM of an enumeration callback, which returns
 * TRUE to go on and FALSE to stop at a match. Waiting is done by polling through WaitFor.
 */
#include "StandIn.h"

#include <shellapi.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>

#include "PlatWinText.h"

namespace wintest {

// Tests the condition before the clock, so it runs at least once even with ms 0, and a success
// that arrives during the last sleep still counts. The unsigned subtraction stays right when
// GetTickCount wraps to 0.
bool WaitFor(const std::function<bool()>& done, DWORD ms) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        Sleep(20);
    }
    return true;
}

namespace {

// Calls act on each running process named exe; the number of them.
int ForProcessesNamed(const char* exe, const std::function<void(DWORD)>& act) {
    const std::wstring name = plat::Wide(exe);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        // szExeFile holds the bare file name, so exe must come without a folder; case does not
        // matter.
        if (lstrcmpiW(entry.szExeFile, name.c_str()) != 0) continue;
        ++n;
        act(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return n;
}

}  // namespace

int ProcessesNamed(const char* exe) {
    return ForProcessesNamed(exe, [](DWORD) {});
}

void EndProcessesNamed(const char* exe) {
    ForProcessesNamed(exe, [](DWORD pid) {
        if (HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
            TerminateProcess(p, 1);
            // TerminateProcess returns before the process is gone, so its end is awaited, 5 s at
            // most for each one; this is what SYNCHRONIZE is asked for.
            WaitForSingleObject(p, 5000);
            CloseHandle(p);
        }
    });
}

std::string HereFolder() {
    const std::string path = plat::ModuleFileName();
    // Keeps the trailing backslash: for C:\t\a.exe rfind gives 4 and the first 5 characters,
    // C:\t\, remain. The callers append names directly.
    return path.substr(0, path.rfind('\\') + 1);
}

// Only forms the name and does not make the folder. Test shards running side by side get different
// folders: name "run" in shard 2 ends in run-2\, without sharding in run\.
std::string RunFolder(const std::string& name) {
    const char* part = std::getenv("GTEST_SHARD_INDEX");
    return HereFolder() + name + (part && *part ? std::string("-") + part : std::string()) + "\\";
}

std::string ShortRunFolder(const std::string& name) {
    char temp[MAX_PATH] = {};
    const DWORD n = GetTempPathA(MAX_PATH, temp);
    const char* part = std::getenv("GTEST_SHARD_INDEX");
    // GetTempPathA returns the length without the terminator, and its path already ends with a
    // backslash.
    return std::string(temp, n) + name + (part && *part ? std::string("-") + part : std::string()) + "\\";
}

std::string StandInPath(const char* exe) { return HereFolder() + MPERCH_STANDIN_DIR "\\" + exe; }

// A file that can't be opened gives the same empty string as an empty one. Binary mode keeps line
// ends as they are on disk.
std::string ReadFile(const std::string& path) {
    std::string content;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) content.append(buffer, n);
        std::fclose(f);
    }
    return content;
}

void WriteFile(const std::string& path, const std::string& content) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
}

std::vector<char> VersionInfo(const std::string& exe) {
    DWORD handle = 0;
    // The size is 0 when the file has no version resource or can't be read, so an empty vector
    // means "no information", which VersionValue accepts.
    std::vector<char> info(GetFileVersionInfoSizeA(exe.c_str(), &handle));
    if (!info.empty() && !GetFileVersionInfoA(exe.c_str(), 0, static_cast<DWORD>(info.size()), info.data())) info.clear();
    return info;
}

// Looks in just the one language and code page block named in the path; a value stored under
// another gives an empty string. The pointer found lies inside info, so the text is copied out on
// return.
std::string VersionValue(const std::vector<char>& info, const char* name) {
    char* value = nullptr;
    UINT length = 0;
    const std::string path = std::string("\\StringFileInfo\\040904E4\\") + name;
    if (info.empty() || !VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
        return {};
    return value;
}

StandIn::StandIn(const char* exe, const std::string& args, int show, int windows) {
    std::string commandLine = "\"" + StandInPath(exe) + "\" " + args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(show);
    // On a loaded machine Wine now and then fails to start a program at all (the process is not made, or ends
    // before its first window): the start is tried again, three times at most.
    for (int attempt = 0; attempt < 3; ++attempt) {
        PROCESS_INFORMATION pi{};
        if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            Sleep(500);
            continue;
        }
        CloseHandle(pi.hThread);
        process_.reset(pi.hProcess);
        processId_ = pi.dwProcessId;
        // Ends early once the program has exited, as no more windows can come. With windows 0 the
        // condition holds at once and nothing is awaited.
        WaitFor([&] { return static_cast<int>(Windows().size()) >= windows || WaitForExit(0); }, 20000);
        // Another attempt follows only if the program ended and left no window. One that still
        // runs after the 20 s is kept, even with fewer windows than asked for.
        if (!Windows().empty() || !WaitForExit(0)) return;
    }
}

// On success the caller owns both handles in pi and must close them.
bool CreateProcessTrying(const std::string& commandLine, PROCESS_INFORMATION& pi, DWORD flags, const char* folder) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string line = commandLine;  // CreateProcessA may write into it
        STARTUPINFOA si{};
        si.cb = sizeof si;
        if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, folder, &si, &pi)) return true;
        // Sleep may change the last error, so it is kept and put back for the caller to read after
        // the final failure.
        const DWORD error = GetLastError();
        Sleep(500);
        SetLastError(error);
    }
    return false;
}

StandIn::~StandIn() {
    if (!process_) return;
    // Posted rather than sent, so a program that hangs can't block the test here; it is terminated
    // after 5 s.
    for (HWND w : Windows()) PostMessageA(w, WM_CLOSE, 0, 0);
    if (!WaitForExit(5000)) {
        TerminateProcess(process_.get(), 1);
        WaitForExit(5000);
    }
}

namespace {

struct OwnedWindows {
    DWORD pid;
    std::vector<HWND> found;
};

// WS_CAPTION is made of two style bits, hence the comparison with the whole mask: a window with
// just a border has one of them and must not match. Hidden captioned windows do count.
BOOL CALLBACK CollectOwned(HWND hwnd, LPARAM lParam) {
    auto& s = *reinterpret_cast<OwnedWindows*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // Only its captioned windows: Wine gives every GUI thread hidden helper windows too.
    if (pid == s.pid && (GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CAPTION) == WS_CAPTION) s.found.push_back(hwnd);
    return TRUE;
}

}  // namespace

std::vector<HWND> StandIn::Windows() const {
    OwnedWindows search{processId_, {}};
    EnumWindows(CollectOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The first in enumeration order, which follows the Z order, so with several windows the answer
// can change as they are raised.
HWND StandIn::MainWindow() const {
    const auto windows = Windows();
    return windows.empty() ? nullptr : windows.front();
}

// With ms 0 it merely asks. False also comes back when no process was ever started, so it does not
// prove that the program runs.
bool StandIn::WaitForExit(DWORD ms) {
    return process_ && WaitForSingleObject(process_.get(), ms) == WAIT_OBJECT_0;
}

namespace {

struct BoxSearch {
    DWORD pid;
    std::wstring title;
    HWND exclude;
    HWND found;
};

// #32770 is the system's class for dialogs, message boxes included. An empty title in the search
// matches any title; otherwise the whole title must be equal.
BOOL CALLBACK FindBox(HWND hwnd, LPARAM lParam) {
    auto& search = *reinterpret_cast<BoxSearch*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[64] = {}, title[256] = {};
    GetClassNameW(hwnd, cls, 64);
    GetWindowTextW(hwnd, title, 256);
    if (pid != search.pid || hwnd == search.exclude || std::wstring(cls) != L"#32770" || !IsWindowVisible(hwnd) ||
        (!search.title.empty() && title != search.title))
        return TRUE;
    search.found = hwnd;
    return FALSE;
}

BOOL CALLBACK CollectTexts(HWND hwnd, LPARAM lParam) {
    wchar_t text[512] = {};
    GetWindowTextW(hwnd, text, 512);
    *reinterpret_cast<std::string*>(lParam) += plat::NarrowZ(text) + "\n";
    return TRUE;
}

}  // namespace

// Passing a box already found as exclude lets a caller look for a second one of the same process.
// Null means none is shown at the moment.
HWND ShownBoxOf(DWORD pid, const std::string& title, HWND exclude) {
    BoxSearch search{pid, plat::Wide(title), exclude, nullptr};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// EnumChildWindows also descends into children of children. Each adds one line, an empty one if it
// has no text, and texts are cut at 511 characters.
std::string ChildTexts(HWND window) {
    std::string texts;
    EnumChildWindows(window, CollectTexts, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

namespace {

struct ChildSearch {
    int id;
    HWND found;
};

BOOL CALLBACK FindChild(HWND hwnd, LPARAM lParam) {
    auto& s = *reinterpret_cast<ChildSearch*>(lParam);
    if (GetDlgCtrlID(hwnd) != s.id) return TRUE;
    s.found = hwnd;
    return FALSE;
}

struct ShownSearch {
    DWORD pid;
    const char* className;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectShown(HWND hwnd, LPARAM lParam) {
    auto& search = *reinterpret_cast<ShownSearch*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == search.pid && IsWindowVisible(hwnd) && ClassOf(hwnd) == search.className) search.found.push_back(hwnd);
    return TRUE;
}

struct BalloonSearch {
    DWORD except[2];
    int found;
};

// Balloons are looked for across the whole desktop, not by owner, so one from an unrelated program
// counts too unless its process is excepted.
BOOL CALLBACK CountBalloons(HWND hwnd, LPARAM lParam) {
    auto& s = *reinterpret_cast<BalloonSearch*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (ClassOf(hwnd) == TOOLTIPS_CLASSA && IsWindowVisible(hwnd) && pid != s.except[0] && pid != s.except[1] &&
        (GetWindowLongA(hwnd, GWL_STYLE) & TTS_BALLOON))
        ++s.found;
    return TRUE;
}

}  // namespace

HWND ChildById(HWND parent, int id) {
    ChildSearch search{id, nullptr};
    EnumChildWindows(parent, FindChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> ShownWindowsOf(DWORD pid, const char* className) {
    ShownSearch search{pid, className, {}};
    EnumWindows(CollectShown, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int VisibleBalloons(DWORD except) {
    BalloonSearch s{{GetCurrentProcessId(), except}, 0};
    EnumWindows(CountBalloons, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

namespace {

// The shell knows an icon by its window and uID, so this reaches only icons added with id 1.
// uFlags stays 0: NIM_MODIFY then changes nothing and succeeds only if the icon exists, which
// makes it a query.
bool TouchIcon(HWND window, DWORD action) {
    NOTIFYICONDATAA data{};
    data.cbSize = NOTIFYICONDATAA_V1_SIZE;
    data.hWnd = window;
    data.uID = 1;
    return window && Shell_NotifyIconA(action, &data);
}

}  // namespace

bool IconShownFor(HWND window) { return TouchIcon(window, NIM_MODIFY); }

void RemoveIconOf(HWND window) { TouchIcon(window, NIM_DELETE); }

}  // namespace wintest
