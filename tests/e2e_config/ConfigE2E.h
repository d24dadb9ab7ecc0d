// The driver of the configuration dialog's end-to-end suite: MPerch-Config.exe run under Wine from a fresh
// folder and driven through window messages, as the user's clicks and keys would drive it. The tests are in
// test_e2e_*.cpp by topic.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ProtectedFolder.h"
#include "StandIn.h"
#include "uLayout.h"
#include "uMainLogic.h"

namespace config_e2e {

using wintest::ClassOf;
using wintest::HereFolder;
using wintest::ReadFile;
using wintest::VersionValue;
using wintest::WaitFor;
using wintest::WriteFile;

inline const std::string kRun = HereFolder() + "run\\";

inline const std::string kIni = kRun + "MPerch.ini";

inline bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

inline void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            const std::string path = folder + "\\" + name;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

inline std::string FolderPath(int csidl) {
    char path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path))) return {};
    return path;
}

inline std::string StartupLink() { return FolderPath(CSIDL_STARTUP) + "\\M-Perch.lnk"; }

inline std::string TextOf(HWND window) {
    char text[1024] = {};
    // WM_GETTEXT, unlike GetWindowText, reads another process's controls too.
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

inline BOOL CALLBACK CollectTexts(HWND hwnd, LPARAM lParam) {
    if (ClassOf(hwnd) == "Static") *reinterpret_cast<std::string*>(lParam) += TextOf(hwnd);
    return TRUE;
}

// A message box of the dialog: its caption, its text, and the answer given to it.
struct Box {
    HWND window = nullptr;
    std::string text;
    void Answer(int button) const { PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(button), 0); }
};

// One run of the configuration program in the run folder, ended whatever the test did.
class Config {
public:
    Config() {
        PROCESS_INFORMATION pi{};
        if (!wintest::CreateProcessTrying("\"" + kRun + "MPerch-Config.exe\"", pi, 0, kRun.c_str())) return;
        CloseHandle(pi.hThread);
        process_ = pi.hProcess;
        pid_ = pi.dwProcessId;
        // A loaded machine may take long to start a Wine program.
        WaitFor([&] { return (form_ = FindDialog(kCaption)) != nullptr; }, 30000);
        // The form is shown loaded; let its first messages pass before a test reads it.
        if (form_) Settle();
    }
    ~Config() {
        if (!process_) return;
        if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 5000);
        }
        CloseHandle(process_);
    }
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    static constexpr const char* kCaption = "M-Perch Configuration";

    HWND Form() const { return form_; }
    HWND Item(int id) const {
        return wintest::ChildById(form_, id);
    }
    std::string Text(int id) const { return TextOf(Item(id)); }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
    bool Checked(int id) const { return SendMessageA(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    int Selected(int id) const { return static_cast<int>(SendMessageA(Item(id), CB_GETCURSEL, 0, 0)); }
    std::string SelectedText(int id) const {
        const int index = Selected(id);
        if (index < 0) return "<none>";
        return ItemText(id, index);
    }
    std::vector<std::string> Items(int id) const {
        std::vector<std::string> items;
        const int count = static_cast<int>(SendMessageA(Item(id), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) items.push_back(ItemText(id, i));
        return items;
    }
    // The wide form: Wine hands another process's list texts to the A form cut after one character.
    std::string ItemText(int id, int index) const {
        wchar_t wide[256] = {};
        SendMessageW(Item(id), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(wide));
        char text[256] = {};
        WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
        return text;
    }

    // Sent without waiting: a click may open a message box, whose modal loop would hold a plain send. Unlike a
    // posted click it keeps its place among the sent messages that follow it, and Settle waits for it.
    void Click(int id) const {
        ++pendingClicks_;
        if (!SendMessageCallbackA(Item(id), BM_CLICK, 0, 0, ClickDone, run_)) --pendingClicks_;
    }
    void Type(int id, const std::string& text) const {
        SendMessageA(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    void Choose(int id, int index) const {
        HWND list = Item(id);
        SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    }
    // Waits until the clicks so far are handled, then until the dialog answers again.
    void Settle() const {
        WaitFor([&] {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            return pendingClicks_ <= 0;
        }, 10000);
        DWORD_PTR result = 0;
        SendMessageTimeoutA(form_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
    }

    // A dialog window of the program other than the form.
    HWND FindDialog(const std::string& title) const {
        return wintest::ShownBoxOf(pid_, title, form_);
    }
    // The message box with that caption, once it is there; its window is null when none came.
    Box WaitForBox(const std::string& caption, DWORD ms = 5000) const {
        Box box;
        WaitFor([&] { return (box.window = FindDialog(caption)) != nullptr; }, ms);
        if (box.window) EnumChildWindows(box.window, CollectTexts, reinterpret_cast<LPARAM>(&box.text));
        return box;
    }
    bool WaitForExit(DWORD ms = 5000) const { return WaitForSingleObject(process_, ms) == WAIT_OBJECT_0; }
    void Close() const { PostMessageA(form_, WM_CLOSE, 0, 0); }

private:
    // A click left unanswered when its run ended may report later: only the current run's clicks count.
    static void CALLBACK ClickDone(HWND, UINT, ULONG_PTR run, LRESULT) {
        if (run == currentRun_) --pendingClicks_;
    }

    static inline ULONG_PTR currentRun_ = 0;
    static inline int pendingClicks_ = 0;
    const ULONG_PTR run_ = (pendingClicks_ = 0, ++currentRun_);
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
    HWND form_ = nullptr;
};

class ConfigE2E : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveTree(kRun.substr(0, kRun.size() - 1));
        CreateDirectoryA(kRun.c_str(), nullptr);
        ASSERT_TRUE(CopyFileA((HereFolder() + "..\\config\\MPerch-Config.exe").c_str(),
                              (kRun + "MPerch-Config.exe").c_str(), FALSE));
        DeleteFileA(StartupLink().c_str());
    }
    void TearDown() override {
        DeleteFileA(StartupLink().c_str());
        RegDeleteKeyValueA(HKEY_CURRENT_USER,
                           "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder",
                           "M-Perch.lnk");
        SetFileAttributesA(kIni.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
};

// An agent stand-in started from `folder`: by default the test's own, which for the dialog in the run folder is
// another copy's agent.
struct Agent {
    PROCESS_INFORMATION pi{};
    explicit Agent(const char* args, const std::string& folder = HereFolder()) {
        if (wintest::CreateProcessTrying("\"" + folder + "MPerch.exe\" " + args, pi))
            WaitFor([] { return FindWindowA("MPerch", "MPerch") != nullptr; });
    }
    ~Agent() {
        if (!pi.hProcess) return;
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    bool Ended(DWORD ms) const { return WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0; }
};

inline bool Running(const Config& c) {
    return c.Text(idLabelStatus2) == "Running" && !c.Enabled(idButtonStart) && c.Enabled(idButtonClose);
}

inline bool Closed(const Config& c) {
    return c.Text(idLabelStatus2) == "Closed" && c.Enabled(idButtonStart) && !c.Enabled(idButtonClose);
}

// What is unreadable on the shown sheet at that DPI (test_e2e_layout.cpp).
std::vector<std::string> Unreadable(HWND form, int dpi);

inline HWND Tabs(const Config& c) { return c.Item(idPageControl1); }

inline int SheetShown(const Config& c) { return static_cast<int>(SendMessageA(Tabs(c), TCM_GETCURSEL, 0, 0)); }

inline void ShowSheetByArrows(const Config& c, int sheet) {
    for (int i = 0; i < kSheetCount; ++i) SendMessageA(Tabs(c), WM_KEYDOWN, VK_LEFT, 0);
    for (int i = 0; i < sheet; ++i) SendMessageA(Tabs(c), WM_KEYDOWN, VK_RIGHT, 0);
    c.Settle();
}

}  // namespace config_e2e
