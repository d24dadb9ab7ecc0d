// The driver of the agent's end-to-end suite: the real MPerch.exe under Wine, driven by window messages as the
// shell, the user or another program would send them, against the stand-in mail client. Each test gets a fresh
// folder with the agent, its settings file and the stand-in in a subfolder named by ThunderbirdPath. The tests
// are in test_agent_*.cpp by topic.
#pragma once

#include <windows.h>
#include <shellapi.h>
#include <commctrl.h>
#include <tlhelp32.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "StandIn.h"
#include "TaskbarWindow.h"

namespace agent_e2e {

using wintest::HereFolder;
using wintest::ReadFile;
using wintest::WaitFor;
using wintest::WriteFile;

inline constexpr UINT kTrayCallback = WM_USER + 10;

inline constexpr WPARAM cmStart = 1, cmHide = 2, cmCloseTB = 4, cmWriteMail = 5, cmAddressBook = 6, cmAbout = 7,
                        cmQuit = 8;

// The agent's keep-hidden timer, for a test that runs one of its ticks itself.
inline constexpr WPARAM kKeepHiddenTimer = 2;

// The stand-in logs it as "mark" (tests/standin).
inline constexpr UINT kStandInMark = WM_APP + 1;

inline int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Ends every stand-in process, whatever state a test left it in.
inline void KillStandIns() { wintest::EndProcessesNamed("thunderbird.exe"); }

// Whether a stand-in process still runs (its last line logged, it may not have ended yet).
inline bool StandInRuns() { return wintest::ProcessesNamed("thunderbird.exe") > 0; }

// A named callback: a lambda does not convert to the 32-bit stdcall function pointer EnumWindows wants.
inline BOOL CALLBACK FindThunderbirdMain(HWND hwnd, LPARAM lParam) {
    char cls[64] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    if (std::string(cls) != "MozillaWindowClass") return TRUE;
    const std::wstring ending = L"Mozilla Thunderbird";
    std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    title.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, title.data(), static_cast<int>(title.size()))));
    if (title.size() < ending.size() || title.compare(title.size() - ending.size(), ending.size(), ending) != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hwnd;
    return FALSE;
}

class AgentE2E : public ::testing::Test {
protected:
    std::string run, tb;
    wintest::UniqueProcess agent;
    DWORD agentPid = 0;
    wintest::UniqueProcess job;  // the agent's job object, closed the same way

    void SetUp() override {
        KillStandIns();
        run = wintest::RunFolder("e2e_agent_run");
        tb = run + "tb\\";
        CreateDirectoryA(run.c_str(), nullptr);
        CreateDirectoryA(tb.c_str(), nullptr);
        for (const char* stale : {"MPerch.ini", "tb\\thunderbird.log", "tb\\thunderbird.options", "thunderbird.exe",
                                  "thunderbird.log", "MPerch-lang\\Testish.ini"})
            DeleteFileA((run + stale).c_str());
        RemoveDirectoryA((run + "MPerch-lang").c_str());
        CopyFileA((HereFolder() + "agent\\" MPERCH_AGENT_EXE).c_str(), (run + "MPerch.exe").c_str(), FALSE);
        CopyFileA(wintest::StandInPath("thunderbird.exe").c_str(), (tb + "thunderbird.exe").c_str(), FALSE);
    }

    void TearDown() override {
        if (agent && WaitForSingleObject(agent.get(), 0) == WAIT_TIMEOUT) {
            // The shell keeps a killed program's icon, and a balloon on it, until they time out: removed first,
            // they cannot hold up the next test.
            RemoveIconOf(AgentWindow());
            TerminateProcess(agent.get(), 1);
            // Until it has ended, its window is there for the next test's agent to find as the running copy
            // (its start then hands over to the dying one and ends); on a loaded machine that takes seconds.
            WaitForSingleObject(agent.get(), 15000);
        }
        KillStandIns();
    }

    void Settings(const std::string& body) {
        WriteFile(run + "MPerch.ini", "[M-Perch]\r\nThunderbirdPath=" + tb + "\r\n" + body);
    }

    // Starts MPerch.exe from the test folder; the first one started waits until its window exists.
    wintest::UniqueProcess Launch(const std::string& args = "") {
        PROCESS_INFORMATION pi{};
        const bool first = !agent;
        if (!wintest::CreateProcessTrying("\"" + run + "MPerch.exe\" " + args, pi, first ? CREATE_SUSPENDED : 0,
                                          run.c_str()))
            return {};
        if (first) {
            // Every program the agent starts joins its job as it is created, so Launched() is exact as soon as
            // the agent's handler has returned, before the new program has run (or been listed by name, under Wine).
            job.reset(CreateJobObjectA(nullptr, nullptr));
            if (job) AssignProcessToJobObject(job.get(), pi.hProcess);
            ResumeThread(pi.hThread);
        }
        CloseHandle(pi.hThread);
        wintest::UniqueProcess process(pi.hProcess);
        if (first) agentPid = pi.dwProcessId;
        return process;
    }
    void StartAgent(const std::string& args = "") {
        agent = Launch(args);
        ASSERT_TRUE(agent);
        ASSERT_TRUE(WaitFor([&] { return AgentWindow() != nullptr; })) << "the agent's window did not appear";
        // The window can be found while its creation (the start sequence) still runs. An answer mostly comes
        // after it; the icon's shell call can let one through earlier, so a look at the icon still waits.
        Send(WM_NULL);
    }

    static HWND AgentWindow() { return FindWindowA("MPerch", "MPerch"); }
    // The stand-in's main window: its class, and a title ending in the full product name after any dash and
    // of any length (its compose and message windows end in the short name).
    static HWND TbWindow() {
        HWND found = nullptr;
        EnumWindows(FindThunderbirdMain, reinterpret_cast<LPARAM>(&found));
        return found;
    }
    static bool TbVisible() { return TbWindow() && IsWindowVisible(TbWindow()) && !IsIconic(TbWindow()); }
    static bool TbHidden() { return TbWindow() && !IsWindowVisible(TbWindow()); }
    std::string Log() const { return ReadFile(tb + "thunderbird.log"); }
    int Starts() const { return Count(Log(), " start "); }
    // The programs the first agent has started so far (a stand-in's hand-over to its copy counts too).
    int Launched() const {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
        if (!job || !QueryInformationJobObject(job.get(), JobObjectBasicAccountingInformation, &info, sizeof info, nullptr))
            return -1;
        return static_cast<int>(info.TotalProcesses) - 1;
    }
    // Returns once the stand-in has handled whatever was sent or posted to its main window before: a marker posted
    // now comes after it (a window handles every waiting sent message before the next posted one, and posted ones
    // in order). A SendMessage alone would not do: it overtakes posted messages.
    void StandInCaughtUp() const {
        const int marks = Count(Log(), " mark");
        ASSERT_TRUE(PostMessageA(TbWindow(), kStandInMark, 0, 0));
        ASSERT_TRUE(WaitFor([&] { return Count(Log(), " mark") > marks; })) << Log();
    }

    // Sent as the shell or another program sends it; the agent answers once its handler has run.
    static LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(AgentWindow(), msg, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result);
        return static_cast<LRESULT>(result);
    }
    static void Tray(LPARAM mouse) { Send(kTrayCallback, 0, mouse); }
    // One check now, as the agent's own tick would run it; the tests that call it set a long interval.
    static void Tick() { Send(WM_TIMER, 1); }

    // Asks the shell to touch the agent's icon without changing it: only an icon that exists can be modified.
    static bool IconShown() { return wintest::IconShownFor(AgentWindow()); }
    static void RemoveIconOf(HWND window) { wintest::RemoveIconOf(window); }
    static bool IconShownFor(HWND window) { return wintest::IconShownFor(window); }

    DWORD WaitAgentExit(DWORD ms = 5000) {
        if (WaitForSingleObject(agent.get(), ms) != WAIT_OBJECT_0) return 0xDEAD;
        DWORD code = 0xDEAD;
        GetExitCodeProcess(agent.get(), &code);
        return code;
    }

    void StartWithShownThunderbird(const std::string& settings) {
        Settings("OnStart=1\r\n" + settings);
        StartAgent();
        ASSERT_TRUE(WaitFor(TbVisible)) << Log();
        // A check now: the agent has seen the window before the test acts on it, however soon that is.
        Tick();
    }

    // A fresh folder and no agent, for a test with more than one agent run.
    void Restart() {
        TearDown();
        agent.reset();
        SetUp();
    }

    // Asks the agent for its about box; returns the box (null when none appeared) and the texts it shows.
    HWND OpenAboutBox(std::string& texts) {
        PostMessageA(AgentWindow(), WM_COMMAND, cmAbout, 0);
        HWND box = nullptr;
        WaitFor([&] { return (box = wintest::ShownBoxOf(agentPid, "Mailperch")) != nullptr; });
        texts = box ? wintest::ChildTexts(box) : std::string();
        return box;
    }

    // Returns once the agent has handled everything posted to it before, and its start sequence: a posted request
    // for its about box is taken from its queue only after them. A sent message would not do: the agent answers
    // one during its first icon call, before its start action.
    void AgentCaughtUp() {
        std::string texts;
        const HWND box = OpenAboutBox(texts);
        ASSERT_TRUE(box) << "the agent did not get to its queue";
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }));
    }
};

// Wine's shell shows a balloon as a visible balloon tooltip of its own process.
using wintest::VisibleBalloons;

// The stand-in's modal question on WM_CLOSE, when it is open.
inline HWND ClosePrompt() {
    HWND box = FindWindowA("#32770", "Stand-in mail client");
    return box && IsWindowVisible(box) ? box : nullptr;
}

// Answers the question as the user would, by clicking one of its buttons.
inline void AnswerPrompt(HWND box, int button) { PostMessageA(GetDlgItem(box, button), BM_CLICK, 0, 0); }

// Whether the agent's window answers a message within the time: a frozen agent does not.
inline bool AgentAnswersWithin(DWORD ms) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(FindWindowA("MPerch", "MPerch"), WM_NULL, 0, 0, SMTO_NORMAL, ms, &result) != 0;
}

class SlowClientE2E : public AgentE2E {
protected:
    // Options of every stand-in the agent starts from now on.
    void StandInOptions(const std::string& options) { WriteFile(tb + "thunderbird.options", options + "\r\n"); }

    // Starts the stand-in from Thunderbird's folder, as the user would, before any agent runs.
    wintest::UniqueProcess StartThunderbirdByHand(const std::string& args) {
        PROCESS_INFORMATION pi{};
        if (!wintest::CreateProcessTrying("\"" + tb + "thunderbird.exe\" " + args, pi, 0, tb.c_str())) return {};
        CloseHandle(pi.hThread);
        return wintest::UniqueProcess(pi.hProcess);
    }

    // A second agent start reaches the first and ends; true when it ended within the time.
    bool SecondStartEndsWithin(DWORD ms) {
        wintest::UniqueProcess second = Launch();
        if (!second) return false;
        const bool ended = WaitForSingleObject(second.get(), ms) == WAIT_OBJECT_0;
        if (!ended) TerminateProcess(second.get(), 1);
        return ended;
    }

    // Once the hidden start's hide has settled (10 s), Thunderbird shows itself (its shortcut, a notification): it is
    // counted shown and stays on screen, nothing hides it again.
    void ShowsItselfOnceTheHideSettled() {
        const HWND w = TbWindow();
        const DWORD hidden = GetTickCount();
        ASSERT_TRUE(WaitFor([&] { return GetTickCount() - hidden > 10500; }, 12000));
        ShowWindow(w, SW_SHOWNOACTIVATE);
        EXPECT_TRUE(WaitFor([&] { return !IconShown(); }, 3000)) << "counted shown";
        StandInCaughtUp();
        const DWORD shown = GetTickCount();
        ASSERT_TRUE(WaitFor([&] { return !TbVisible() || GetTickCount() - shown > 1500; }, 5000));
        EXPECT_TRUE(TbVisible()) << Log();
    }
};

// Suspends or resumes every thread of a process: a hung agent, as far as any sender can tell.
inline void SetThreadsSuspended(DWORD pid, bool suspended) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != pid) continue;
        if (HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID)) {
            if (suspended)
                SuspendThread(thread);
            else
                ResumeThread(thread);
            CloseHandle(thread);
        }
    }
    CloseHandle(snapshot);
}

}  // namespace agent_e2e
