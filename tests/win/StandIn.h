// What every test program under Wine shares: one wait for a condition, one way to end programs by name, and
// the stand-in mail client, started for a test and ended afterwards whatever the test did.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Plat.h"
#include "WinHandles.h"

namespace wintest {

// The folder of the running test program, with its final backslash.
std::string HereFolder();
// A folder in the build folder for a test's own files, with its final backslash: one per part when the suite
// runs in parts side by side (GoogleTest's GTEST_SHARD_INDEX), so the parts never share a file.
std::string RunFolder(const std::string& name);
// The same in the prefix's temporary folder, for files whose paths run deep (a profile's mail folders): a clone at
// a long path would take them past the 260 characters a Windows path may have.
std::string ShortRunFolder(const std::string& name);
// Full path of a stand-in program ("thunderbird.exe" or "otherapp.exe").
std::string StandInPath(const char* exe);
// Polls the condition until it holds or the time has passed; whether it holds. The default is long enough for
// a start on a loaded machine; a passing test never waits it out.
bool WaitFor(const std::function<bool()>& done, DWORD ms = 15000);
// CreateProcessA of a command line, tried again twice, half a second apart, when it fails: under load Wine
// now and then makes no process at all. The last error is kept for the caller's message.
bool CreateProcessTrying(const std::string& commandLine, PROCESS_INFORMATION& pi, DWORD flags = 0,
                         const char* folder = nullptr);
// The running processes whose executable has this name (UTF-8, any letter case).
int ProcessesNamed(const char* exe);
// Ends every process of that name and waits until each has gone.
void EndProcessesNamed(const char* exe);
// Reads a whole file; empty when missing.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// A program file's version resource, empty when it has none, and one of its strings (US English, 1252).
std::vector<char> VersionInfo(const std::string& exe);
std::string VersionValue(const std::vector<char>& info, const char* name);
// A shown dialog box ("#32770") of that process captioned `title` (UTF-8; empty: any caption), other than
// `exclude`; null when there is none.
HWND ShownBoxOf(DWORD pid, const std::string& title, HWND exclude = nullptr);
// The texts of a window's children, UTF-8, one per line.
std::string ChildTexts(HWND window);

// Finding windows, for the suites that drive a program from outside. EnumWindows wants a named callback (a
// lambda does not convert to the 32-bit stdcall function pointer), so each search is written once here.
// A window's class name.
std::string ClassOf(HWND window);
// The child (at any depth) with that control identifier; null when there is none.
HWND ChildById(HWND parent, int id);
// The visible top-level windows of that process and class, in enumeration order.
std::vector<HWND> ShownWindowsOf(DWORD pid, const char* className);
// The balloons the shell shows, other than this process's and `except`'s: Wine's shell shows a balloon as a
// visible balloon tooltip of its own process (Windows 10/11 turn it into a toast).
int VisibleBalloons(DWORD except);
// The agent's icon (the shell's icon 1 of that window): whether the shell has it, asked by touching it without
// a change (only an icon that exists can be modified); and its removal.
bool IconShownFor(HWND window);
void RemoveIconOf(HWND window);

using UniqueProcess = plat::KernelHandle;

class StandIn {
public:
    // Starts exe with the arguments and show command; waits until it has `windows` top-level windows.
    StandIn(const char* exe, const std::string& args, int show = SW_SHOWNORMAL, int windows = 1);
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    DWORD ProcessId() const { return processId_; }
    // Its captioned top-level windows in enumeration order.
    std::vector<HWND> Windows() const;
    HWND MainWindow() const;
    // Waits for the process to end; true when it did within the time.
    bool WaitForExit(DWORD ms);

private:
    UniqueProcess process_;
    DWORD processId_ = 0;
};

}  // namespace wintest
