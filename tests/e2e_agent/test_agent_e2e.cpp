// The real MPerch.exe under Wine, driven by window messages as the shell, the user or another program would
// send them, against the stand-in mail client. Each test gets a fresh folder with the agent, its settings file
// and the stand-in in a subfolder named by ThunderbirdPath.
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

namespace {

using wintest::HereFolder;
using wintest::ReadFile;
using wintest::WaitFor;
using wintest::WriteFile;

constexpr UINT kTrayCallback = WM_USER + 10;
constexpr WPARAM cmStart = 1, cmHide = 2, cmCloseTB = 4, cmWriteMail = 5, cmAddressBook = 6, cmAbout = 7,
                 cmQuit = 8;
// The agent's keep-hidden timer, for a test that runs one of its ticks itself.
constexpr WPARAM kKeepHiddenTimer = 2;
// The stand-in logs it as "mark" (tests/standin).
constexpr UINT kStandInMark = WM_APP + 1;

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Ends every stand-in process, whatever state a test left it in.
void KillStandIns() { wintest::EndProcessesNamed("thunderbird.exe"); }

// Whether a stand-in process still runs (its last line logged, it may not have ended yet).
bool StandInRuns() { return wintest::ProcessesNamed("thunderbird.exe") > 0; }

// A named callback: a lambda does not convert to the 32-bit stdcall function pointer EnumWindows wants.
BOOL CALLBACK FindThunderbirdMain(HWND hwnd, LPARAM lParam) {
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
    static bool IconShown() {
        NOTIFYICONDATAA data{};
        data.cbSize = NOTIFYICONDATAA_V1_SIZE;
        data.hWnd = AgentWindow();
        data.uID = 1;
        return data.hWnd && Shell_NotifyIconA(NIM_MODIFY, &data);
    }
    static void RemoveIconOf(HWND window) {
        NOTIFYICONDATAA data{};
        data.cbSize = NOTIFYICONDATAA_V1_SIZE;
        data.hWnd = window;
        data.uID = 1;
        if (window) Shell_NotifyIconA(NIM_DELETE, &data);
    }
    static bool IconShownFor(HWND window) {
        NOTIFYICONDATAA data{};
        data.cbSize = NOTIFYICONDATAA_V1_SIZE;
        data.hWnd = window;
        data.uID = 1;
        return Shell_NotifyIconA(NIM_MODIFY, &data);
    }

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

TEST_F(AgentE2E, SecondStartLeavesOneAgentThatRunsItsDefaultActionOnce) {
    Settings("OnStart=0\r\n");
    StartAgent();
    EXPECT_EQ(Starts(), 0);
    EXPECT_TRUE(WaitFor(IconShown));
    const HWND first = AgentWindow();

    auto second = Launch("--ignored-argument");
    ASSERT_TRUE(second);
    ASSERT_EQ(WaitForSingleObject(second.get(), 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 1;
    GetExitCodeProcess(second.get(), &code);
    EXPECT_EQ(code, 0u);
    ASSERT_TRUE(WaitFor(TbVisible)) << "the first agent started Thunderbird";
    EXPECT_EQ(Starts(), 1);
    EXPECT_EQ(AgentWindow(), first);
    EXPECT_EQ(FindWindowExA(nullptr, first, "MPerch", "MPerch"), nullptr) << "exactly one agent window";

    // A third start toggles again: Thunderbird is hidden.
    auto third = Launch();
    ASSERT_EQ(WaitForSingleObject(third.get(), 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(WaitFor(TbHidden));
}

TEST_F(AgentE2E, AWindowOfTheAgentsClassWithAnotherTitleIsNotTheAgent) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MPerch";
    RegisterClassExA(&wc);
    HWND impostor = CreateWindowExA(0, "MPerch", "Not the agent", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(impostor);
    Settings("OnStart=0\r\n");
    StartAgent();
    EXPECT_EQ(WaitForSingleObject(agent.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the agent keeps running";
    DestroyWindow(impostor);
    UnregisterClassA("MPerch", wc.hInstance);
}

TEST_F(AgentE2E, DoubleClickHidesAndShowsAndASingleClickDoesNothing) {
    StartWithShownThunderbird("");
    Tray(WM_LBUTTONUP);
    StandInCaughtUp();
    EXPECT_TRUE(TbVisible());
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor(TbHidden)) << "minimised, then hidden by the next check";
    EXPECT_TRUE(IconShown());
    Tray(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitFor(TbVisible));
    EXPECT_EQ(Starts(), 1);
}

TEST_F(AgentE2E, WithSingeClickOneClickTogglesAndDoubleClickIsIgnored) {
    StartWithShownThunderbird("SingeClick=1\r\n");
    Tray(WM_LBUTTONDBLCLK);
    StandInCaughtUp();
    EXPECT_TRUE(TbVisible());
    Tray(WM_LBUTTONUP);
    ASSERT_TRUE(WaitFor(TbHidden));
    Tray(WM_LBUTTONUP);
    EXPECT_TRUE(WaitFor(TbVisible));
}

TEST_F(AgentE2E, AUserMinimisedWindowIsHiddenByTheNextCheckAndTheHotkeyShowsIt) {
    StartWithShownThunderbird("AlwaysMax=1\r\n");
    EXPECT_TRUE(IsZoomed(TbWindow())) << "AlwaysMax starts it maximised";
    // While the agent holds Win+T, nobody else can register it.
    EXPECT_FALSE(RegisterHotKey(nullptr, 7, MOD_WIN, 'T'));
    ShowWindow(TbWindow(), SW_MINIMIZE);
    ASSERT_TRUE(WaitFor(TbHidden));
    Send(WM_HOTKEY, 1);
    ASSERT_TRUE(WaitFor(TbVisible));
    EXPECT_TRUE(IsZoomed(TbWindow())) << "restored maximised";
    // The agent's end gives the hotkey back.
    Send(WM_CLOSE);
    EXPECT_EQ(WaitAgentExit(), 0u);
    EXPECT_TRUE(RegisterHotKey(nullptr, 7, MOD_WIN, 'T'));
    UnregisterHotKey(nullptr, 7);
}

TEST_F(AgentE2E, HotkeyOffIsNeitherRegisteredNorHonoured) {
    StartWithShownThunderbird("Hotkey=0\r\n");
    EXPECT_TRUE(RegisterHotKey(nullptr, 7, MOD_WIN, 'T'));
    UnregisterHotKey(nullptr, 7);
    Send(WM_HOTKEY, 1);
    StandInCaughtUp();
    EXPECT_TRUE(TbVisible());
}

TEST_F(AgentE2E, AHandEditedHotkeyInLowerCaseIsTheOneTheDialogShows) {
    StartWithShownThunderbird("HotkeyMod=alt\r\nHotkeyKey=q\r\n");
    // The agent holds Alt+Q, and the default Win+T stays free.
    EXPECT_FALSE(RegisterHotKey(nullptr, 7, MOD_ALT, 'Q'));
    EXPECT_TRUE(RegisterHotKey(nullptr, 8, MOD_WIN, 'T'));
    UnregisterHotKey(nullptr, 8);
}

TEST_F(AgentE2E, StartWithProfileShownOrHidden) {
    StartWithShownThunderbird("ProfileName=My Profile\r\n");
    EXPECT_NE(Log().find("start show=1 cmdline=\"" + tb + "thunderbird.exe\" -p \"My Profile\""), std::string::npos) << Log();
    Send(WM_CLOSE);
    EXPECT_EQ(WaitAgentExit(), 0u);
    Restart();

    Settings("OnStart=2\r\nProfileName=Work\r\n");
    StartAgent();
    ASSERT_TRUE(WaitFor([&] { return Starts() == 1; }));
    EXPECT_NE(Log().find("start show=0 cmdline=\"" + tb + "thunderbird.exe\" -p \"Work\""), std::string::npos) << Log();
    ASSERT_TRUE(WaitFor(TbHidden));
    // Shown by other means: hidden again by the keep-hidden timer.
    ShowWindow(TbWindow(), SW_SHOWNORMAL);
    EXPECT_TRUE(WaitFor(TbHidden, 1000));
    // Shown through the agent: it stays.
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor(TbVisible));
    Tick();
    Send(WM_TIMER, kKeepHiddenTimer);
    StandInCaughtUp();
    EXPECT_TRUE(TbVisible());
}

TEST_F(AgentE2E, StartDelay) {
    Settings("OnStart=1\r\nTBStartDelay=2500\r\n");
    const DWORD launched = GetTickCount();
    StartAgent();
    std::string texts;
    const HWND box = OpenAboutBox(texts);  // handled after the start sequence
    ASSERT_TRUE(box);
    EXPECT_EQ(Launched(), 0) << "not at the start";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    // The delay itself is the behaviour: the start comes once it has passed, and no sooner.
    ASSERT_TRUE(WaitFor([&] { return Launched() == 1; }, 6000));
    EXPECT_GE(GetTickCount() - launched, 2500u);
    EXPECT_TRUE(WaitFor(TbVisible));
    Tick();  // once: the checks find it running
    EXPECT_EQ(Launched(), 1);
    EXPECT_EQ(Starts(), 1);
}

TEST_F(AgentE2E, ReactionsWhenTheUserClosesThunderbird) {
    for (const char* onTBClose : {"1", "3", "2"}) {
        SCOPED_TRACE(onTBClose);
        Restart();
        StartWithShownThunderbird(std::string("OnTBClose=") + onTBClose + "\r\n");
        PostMessageA(TbWindow(), WM_CLOSE, 0, 0);
        if (onTBClose[0] == '2') {
            EXPECT_EQ(WaitAgentExit(), 0u);
            EXPECT_EQ(Starts(), 1);
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return Starts() == 2; })) << Log();
        const bool hidden = onTBClose[0] == '3';
        EXPECT_EQ(Count(Log(), hidden ? "start show=0" : "start show=1"), hidden ? 1 : 2) << Log();
        EXPECT_TRUE(WaitFor(hidden ? TbHidden : TbVisible));
        Tick();
        Tick();
        EXPECT_EQ(Launched(), 2) << "one restart only";
    }
}

TEST_F(AgentE2E, CloseThunderbirdFromTheMenuRunsNoReaction) {
    StartWithShownThunderbird("OnTBClose=1\r\n");
    Send(WM_COMMAND, cmCloseTB);
    EXPECT_TRUE(WaitFor([&] { return Count(Log(), " exit") == 1; }));
    EXPECT_NE(Log().find("WM_CLOSE"), std::string::npos);
    Tick();
    EXPECT_EQ(Launched(), 1);
    // Not running: the default action starts it again.
    Tray(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitFor(TbVisible));
}

TEST_F(AgentE2E, OnMPCloseZeroBringsAHiddenThunderbirdBackAndTheIconLeaves) {
    StartWithShownThunderbird("OnMPClose=0\r\n");
    Send(WM_COMMAND, cmHide);
    ASSERT_TRUE(WaitFor(TbHidden));
    const HWND agentWindow = AgentWindow();
    ASSERT_TRUE(IconShownFor(agentWindow));
    Send(WM_CLOSE);  // as the configuration program closes the agent
    EXPECT_EQ(WaitAgentExit(), 0u);
    EXPECT_TRUE(WaitFor(TbVisible)) << "shown asynchronously: the agent does not wait for Thunderbird";
    EXPECT_FALSE(IconShownFor(agentWindow));
    EXPECT_EQ(Log().find("WM_CLOSE"), std::string::npos);
}

TEST_F(AgentE2E, OnMPCloseOneClosesThunderbird) {
    StartWithShownThunderbird("OnMPClose=1\r\n");
    Send(WM_COMMAND, cmQuit);
    EXPECT_EQ(WaitAgentExit(), 0u);
    EXPECT_TRUE(WaitFor([&] { return Count(Log(), " exit") == 1; }));
    EXPECT_NE(Log().find("WM_CLOSE"), std::string::npos);
}

TEST_F(AgentE2E, APostedQuitEndsTheAgentWithoutItsShutdownSteps) {
    StartWithShownThunderbird("OnMPClose=1\r\n");
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor(TbHidden));
    const HWND agentWindow = AgentWindow();
    PostMessageA(agentWindow, WM_QUIT, 0, 0);
    EXPECT_EQ(WaitAgentExit(), 0u);
    StandInCaughtUp();
    EXPECT_TRUE(TbHidden()) << "neither restored nor closed";
    EXPECT_EQ(Log().find("WM_CLOSE"), std::string::npos);
    EXPECT_FALSE(IconShownFor(agentWindow)) << "the teardown still removes the icon";
}

TEST_F(AgentE2E, WriteMailAndAddressBookOnlyWhenAllowed) {
    StartWithShownThunderbird("MenuAddressBook=0\r\n");
    Send(WM_COMMAND, cmAddressBook);
    EXPECT_EQ(Launched(), 1) << "MenuAddressBook is off";
    Send(WM_COMMAND, cmWriteMail);
    ASSERT_TRUE(WaitFor([&] { return Starts() == 2; }));
    EXPECT_EQ(Count(Log(), "-addressbook"), 0);
    EXPECT_NE(Log().find("start show=5 cmdline=\"" + tb + "thunderbird.exe\" -compose"), std::string::npos) << Log();
    EXPECT_TRUE(WaitFor([] { return FindWindowA("StandinSecondaryWindow", nullptr) != nullptr; }));
    Send(WM_COMMAND, cmCloseTB);
    // The close is posted: until Thunderbird has got to it a check still sees its window and counts it shown.
    ASSERT_TRUE(WaitFor([] { return TbWindow() == nullptr; }));
    Send(WM_COMMAND, cmWriteMail);  // not running now: the command looks first
    EXPECT_EQ(Launched(), 2);
    Send(WM_CLOSE);
    EXPECT_EQ(WaitAgentExit(), 0u);
    Restart();

    StartWithShownThunderbird("MenuAddressBook=1\r\nMenuWriteMail=0\r\nAlwaysMax=1\r\n");
    Send(WM_COMMAND, cmWriteMail);
    Send(WM_COMMAND, cmAddressBook);
    ASSERT_TRUE(WaitFor([&] { return Count(Log(), "-addressbook") == 1; }));
    EXPECT_EQ(Count(Log(), "-compose"), 0) << "MenuWriteMail is off";
    EXPECT_NE(Log().find("start show=3 cmdline=\"" + tb + "thunderbird.exe\" -addressbook"), std::string::npos);
}

TEST_F(AgentE2E, AboutBoxWithAndWithoutTranslator) {
    for (bool translated : {false, true}) {
        SCOPED_TRACE(translated);
        Restart();
        CreateDirectoryA((run + "MPerch-lang").c_str(), nullptr);
        WriteFile(run + "MPerch-lang\\Testish.ini", "[M-Perch]\r\nAboutMP=Ueber\r\nTranslatedBy=Jan Novak\r\n");
        Settings(translated ? "OnStart=0\r\nLanguage=Testish\r\n" : "OnStart=0\r\n");
        StartAgent();
        std::string texts;
        const HWND box = OpenAboutBox(texts);
        ASSERT_TRUE(box);
        EXPECT_NE(texts.find("Mailperch 1.2\rby The Mailperch team"), std::string::npos) << texts;
        EXPECT_EQ(texts.find("Translation by Jan Novak") != std::string::npos, translated) << texts;
        // The agent keeps working while its about box is open.
        Send(WM_COMMAND, cmStart);
        EXPECT_TRUE(WaitFor(TbVisible));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }));
    }
}

TEST_F(AgentE2E, PopupMenuOpensOnRightClickAndAChoiceReachesTheAgent) {
    StartWithShownThunderbird("");
    PostMessageA(AgentWindow(), kTrayCallback, 0, WM_RBUTTONUP);
    HWND menu = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        menu = FindWindowA("#32768", nullptr);
        return menu && IsWindowVisible(menu);
    })) << "the popup menu did not open";
    // While the menu is open its loop keeps serving the agent: a command still arrives and runs.
    Send(WM_COMMAND, cmHide);
    EXPECT_TRUE(WaitFor(TbHidden));
    PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(menu); }));
}

TEST_F(AgentE2E, TaskbarCreatedBringsTheIconBack) {
    Settings("OnStart=0\r\n");
    StartAgent();
    ASSERT_TRUE(WaitFor(IconShown));
    // The shell forgets every icon when it restarts; here the test takes the icon away as that would.
    NOTIFYICONDATAA data{};
    data.cbSize = NOTIFYICONDATAA_V1_SIZE;
    data.hWnd = AgentWindow();
    data.uID = 1;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
    ASSERT_FALSE(IconShown());
    Send(RegisterWindowMessageA("TaskbarCreated"));
    EXPECT_TRUE(IconShown());
}

TEST_F(AgentE2E, NoIconShowKeepsTheIconAwayWhileThunderbirdIsShown) {
    StartWithShownThunderbird("NoIconShow=1\r\n");
    EXPECT_TRUE(WaitFor([] { return !IconShown(); }));
    Send(WM_COMMAND, cmHide);
    ASSERT_TRUE(WaitFor(TbHidden));
    EXPECT_TRUE(IconShown());
}

TEST_F(AgentE2E, AThunderbirdThatShowsItsWindowLateCountsAsShownAndAClickHidesIt) {
    // Its window exists, invisible, for several checks before it appears.
    WriteFile(tb + "thunderbird.options", "--show-after=800\r\n");
    Settings("OnStart=1\r\nNoIconShow=1\r\n");
    StartAgent();
    ASSERT_TRUE(WaitFor([] { return TbWindow() != nullptr; }));
    ASSERT_FALSE(TbVisible());
    ASSERT_TRUE(WaitFor(TbVisible));
    // Counted shown once on screen: with NoIconShow the icon goes, and a click hides the window.
    EXPECT_TRUE(WaitFor([] { return !IconShown(); }));
    Tray(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitFor(TbHidden));
}

TEST_F(AgentE2E, AMissingProgramOrAKilledThunderbirdLeavesTheAgentResponsive) {
    Settings("OnStart=1\r\nOnTBClose=1\r\nTBExe=nothing-here.exe\r\n");
    StartAgent();
    AgentCaughtUp();  // past the failed start
    EXPECT_EQ(WaitForSingleObject(agent.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(IconShown());
    Send(WM_COMMAND, cmQuit);
    EXPECT_EQ(WaitAgentExit(), 0u);
    Restart();

    // Garbage settings: defaults and conversions; then the stand-in is killed while hidden.
    StartWithShownThunderbird("CheckInterval=zz\r\nOnTBClose=x\r\nHotkeyKey=\x01\r\nAlwaysMax=maybe\r\n");
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor(TbHidden));
    KillStandIns();
    Tick();
    EXPECT_EQ(Launched(), 1);
    Tray(WM_LBUTTONDBLCLK);  // not running any more: the default action starts it
    EXPECT_TRUE(WaitFor(TbVisible));
    Send(WM_CLOSE);
    EXPECT_EQ(WaitAgentExit(), 0u);
}

TEST_F(AgentE2E, NoSettingsFileAndNoLanguageFolderGiveTheDefaults) {
    // Nothing beside the agent but Thunderbird's program: an empty ThunderbirdPath means the agent's own folder.
    CopyFileA(wintest::StandInPath("thunderbird.exe").c_str(), (run + "thunderbird.exe").c_str(), FALSE);
    StartAgent();
    AgentCaughtUp();
    EXPECT_EQ(Launched(), 0) << "OnStart defaults to doing nothing";
    EXPECT_TRUE(IconShown());
    EXPECT_FALSE(RegisterHotKey(nullptr, 7, MOD_WIN, 'T')) << "Win+T is the default hotkey";
    Send(WM_HOTKEY, 1);
    ASSERT_TRUE(WaitFor(TbVisible));
    EXPECT_EQ(Count(ReadFile(run + "thunderbird.log"), " start "), 1) << "started from the agent's own folder";
    // The default interval of 100 ms: a minimised window is gone long before a slow check would come.
    ShowWindow(TbWindow(), SW_MINIMIZE);
    EXPECT_TRUE(WaitFor(TbHidden, 3000));
    std::string texts;
    const HWND box = OpenAboutBox(texts);
    ASSERT_TRUE(box);
    EXPECT_EQ(texts.find("Translation by"), std::string::npos) << texts;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }));
    Send(WM_CLOSE);
    EXPECT_EQ(WaitAgentExit(), 0u);
    EXPECT_TRUE(WaitFor(TbVisible)) << "a hidden Thunderbird is given back";
}

// ---- Faults: the mail client, the shell or the agent going away at a bad moment ----

// Two rows: nothing (the OFF icon's action starts it) and a hidden restart from a hidden Thunderbird. The
// restart shown and the agent's end are ReactionsWhenTheUserClosesThunderbird's rows and the controller's.
TEST_F(AgentE2E, ThunderbirdKilledWhileHiddenIsSeenAtTheNextCheckAndTheConfiguredReactionRuns) {
    for (const char* onTBClose : {"0", "3"}) {
        SCOPED_TRACE(onTBClose);
        Restart();
        StartWithShownThunderbird(std::string("OnTBClose=") + onTBClose + "\r\nCheckInterval=60000\r\n");
        Tick();
        Tray(WM_LBUTTONDBLCLK);
        // Minimised when the stand-in gets to the posted request; hidden by the check after that.
        ASSERT_TRUE(WaitFor([] { return IsIconic(TbWindow()) != FALSE; }));
        Tick();
        ASSERT_TRUE(WaitFor(TbHidden));
        KillStandIns();
        Send(WM_NULL);
        EXPECT_EQ(Launched(), 1) << "nothing happens before the check";
        Tick();
        switch (onTBClose[0]) {
        case '0':
            EXPECT_EQ(Launched(), 1);
            EXPECT_TRUE(IconShown());
            Tray(WM_LBUTTONDBLCLK);  // OFF: the default action is "start"
            EXPECT_TRUE(WaitFor(TbVisible));
            break;
        case '1':
        case '3': {
            ASSERT_TRUE(WaitFor([&] { return Starts() == 2; })) << Log();
            const bool hidden = onTBClose[0] == '3';
            EXPECT_EQ(Count(Log(), "start show=0"), hidden ? 1 : 0) << Log();
            EXPECT_TRUE(WaitFor(hidden ? TbHidden : TbVisible));
            break;
        }
        default: {
            const HWND agentWindow = AgentWindow();
            EXPECT_EQ(WaitAgentExit(), 0u);
            EXPECT_FALSE(IconShownFor(agentWindow));
            EXPECT_EQ(Starts(), 1);
        }
        }
    }
}

TEST_F(AgentE2E, WithNoIconShowTheOffIconAppearsAtTheCheckThatFindsThunderbirdGone) {
    StartWithShownThunderbird("NoIconShow=1\r\nCheckInterval=60000\r\n");
    Tick();
    ASSERT_FALSE(IconShown()) << "shown: no icon";
    KillStandIns();
    Send(WM_NULL);
    EXPECT_FALSE(IconShown()) << "nothing changes before the check";
    Tick();
    EXPECT_TRUE(IconShown()) << "not running: OFF";
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor(TbVisible));
    Tick();
    EXPECT_FALSE(IconShown());
    EXPECT_EQ(Starts(), 2);
}

LRESULT CALLBACK OwnMainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A main window of the mail client's class and title owned by the test, so that the test can destroy it
// while its process goes on; on its own thread, which answers the agent's messages.
class OwnMainWindow {
public:
    OwnMainWindow() {
        thread_ = std::thread([this] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = OwnMainWindowProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "MozillaWindowClass";
            RegisterClassExA(&wc);  // fails harmlessly when an earlier window registered it
            window_ = CreateWindowExA(0, "MozillaWindowClass", "Inbox - Mozilla Thunderbird",
                                      WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr,
                                      wc.hInstance, nullptr);
            ready_ = true;
            MSG message;
            while (window_ && GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
        });
        WaitFor([&] { return ready_.load(); });
    }
    ~OwnMainWindow() { Destroy(); }
    OwnMainWindow(const OwnMainWindow&) = delete;
    OwnMainWindow& operator=(const OwnMainWindow&) = delete;

    HWND get() const { return window_; }
    void Destroy() {
        if (!thread_.joinable()) return;
        if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }

private:
    std::thread thread_;
    std::atomic<bool> ready_{false};
    HWND window_ = nullptr;
};

TEST_F(AgentE2E, AMainWindowDestroyedBetweenTwoChecksIsReplacedOrMissed) {
    Settings("OnStart=0\r\nOnTBClose=1\r\nCheckInterval=60000\r\n");
    StartAgent();
    auto first = std::make_unique<OwnMainWindow>();
    ASSERT_TRUE(first->get());
    Tick();
    // A new main window in place of the old one, between two checks: the agent holds the new one and
    // does not count it as Thunderbird having closed.
    first->Destroy();
    OwnMainWindow second;
    ASSERT_TRUE(second.get());
    Tick();
    EXPECT_EQ(Launched(), 0);
    Tray(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitFor([&] { return IsIconic(second.get()) != FALSE; })) << "the new window is the one hidden";
    Tick();
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(second.get()); }));
    // Gone without a successor: the configured reaction starts Thunderbird.
    second.Destroy();
    Tick();
    EXPECT_TRUE(WaitFor([&] { return Starts() == 1; })) << Log();
    EXPECT_TRUE(WaitFor(TbVisible));
}

// What the shell's "TaskbarCreated" broadcast does to the icon: it comes back whenever the table wants one. Checks
// only when the test asks for them: the broadcast may come before the agent's first check (a loaded machine delays
// its timer), so the icon must already follow the start action.
TEST_F(AgentE2E, TaskbarCreatedBroadcastRestoresTheIconAsTheTableSays) {
    struct Case {
        const char* name;
        const char* settings;
        bool hideThunderbird;
        bool shellForgets;
        bool iconAfter;
    };
    const Case cases[] = {
        {"shown, not running", "OnStart=0\r\n", false, false, true},
        {"absent, not running", "OnStart=0\r\n", false, true, true},
        {"shown, Thunderbird shown", "OnStart=1\r\n", false, false, true},
        {"absent, Thunderbird shown", "OnStart=1\r\n", false, true, true},
        {"hidden by NoIconShow", "OnStart=1\r\nNoIconShow=1\r\n", false, false, false},
        {"absent, NoIconShow, Thunderbird hidden", "OnStart=1\r\nNoIconShow=1\r\n", true, true, true},
    };
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        Settings(std::string(c.settings) + "CheckInterval=60000\r\n");
        StartAgent();
        // No pause for a check: a click acts on Thunderbird as it is now.
        if (std::string(c.settings).find("OnStart=1") != std::string::npos) { ASSERT_TRUE(WaitFor(TbVisible)); }
        if (c.hideThunderbird) {
            Tray(WM_LBUTTONDBLCLK);
            // Minimised by the click, hidden by the check that sees it so.
            ASSERT_TRUE(WaitFor([] {
                Tick();
                return TbHidden();
            }));
        }
        if (c.shellForgets) {
            NOTIFYICONDATAA data{};
            data.cbSize = NOTIFYICONDATAA_V1_SIZE;
            data.hWnd = AgentWindow();
            data.uID = 1;
            ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
        }
        DWORD_PTR result = 0;
        SendMessageTimeoutA(HWND_BROADCAST, taskbarCreated, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
        Send(WM_NULL);  // the broadcast has been handled
        EXPECT_EQ(IconShown(), c.iconAfter);
        Tick();  // and the checks that follow keep it so
        Tick();
        EXPECT_EQ(IconShown(), c.iconAfter);
        EXPECT_EQ(WaitForSingleObject(agent.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    }
}

TEST_F(AgentE2E, ARestartedAgentFindsTheHiddenThunderbirdAndAClickRestoresIt) {
    // Hidden by the user's click, and started hidden.
    for (const char* onStart : {"1", "2"}) {
        SCOPED_TRACE(onStart);
        Restart();
        Settings(std::string("OnStart=") + onStart + "\r\n");
        StartAgent();
        if (onStart[0] == '1') {
            ASSERT_TRUE(WaitFor(TbVisible));
            Tray(WM_LBUTTONDBLCLK);
        }
        ASSERT_TRUE(WaitFor(TbHidden));
        TerminateProcess(agent.get(), 1);
        ASSERT_EQ(WaitForSingleObject(agent.get(), 15000), static_cast<DWORD>(WAIT_OBJECT_0));
        agent.reset();

        Settings("OnStart=1\r\n");  // would start another Thunderbird if it missed the hidden one
        StartAgent();
        AgentCaughtUp();
        EXPECT_EQ(Launched(), 0);
        Tick();
        StandInCaughtUp();
        EXPECT_TRUE(TbHidden()) << "found hidden, and left so";
        EXPECT_TRUE(IconShown());
        Tray(WM_LBUTTONDBLCLK);
        EXPECT_TRUE(WaitFor(TbVisible));
        Tick();
        StandInCaughtUp();
        EXPECT_TRUE(TbVisible());
        EXPECT_EQ(Starts(), 1);
    }
}

// ---- A slow, prompting or hung Thunderbird: what the real program does on a real desktop ----

int VisibleBalloons(DWORD agentPid);

// The stand-in's modal question on WM_CLOSE, when it is open.
HWND ClosePrompt() {
    HWND box = FindWindowA("#32770", "Stand-in mail client");
    return box && IsWindowVisible(box) ? box : nullptr;
}

// Answers the question as the user would, by clicking one of its buttons.
void AnswerPrompt(HWND box, int button) { PostMessageA(GetDlgItem(box, button), BM_CLICK, 0, 0); }

// Whether the agent's window answers a message within the time: a frozen agent does not.
bool AgentAnswersWithin(DWORD ms) {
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
};

// Thunderbird takes seconds before its main window exists, and the process first started may hand over to
// another: until the window appears it is starting, not "not running", and nothing starts it again.
TEST_F(SlowClientE2E, AColdStartIsStartingAndNoRouteStartsItAgain) {
    struct Case {
        const char* name;
        const char* options;
        const char* onStart;
    };
    const Case cases[] = {
        {"cold start", "--create-after=4000", "1"},
        {"handed over to a second process", "--hand-over --create-after=4000", "1"},
        {"hidden cold start", "--create-after=4000", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        StandInOptions(c.options);
        // NoIconShow: a shown Thunderbird has no icon, a "not running" one the OFF icon.
        Settings(std::string("OnStart=") + c.onStart + "\r\nNoIconShow=1\r\n");
        StartAgent();
        ASSERT_TRUE(WaitFor([&] { return Starts() == 1; })) << Log();
        Tick();  // several checks without a window
        Tick();
        Tick();
        ASSERT_EQ(TbWindow(), nullptr) << "the window came too early for this test";
        const bool hidden = c.onStart[0] == '2';
        EXPECT_EQ(IconShown(), hidden) << "the state the launch set holds";
        // The menu's "Start", a click and a second agent start: none of them launches again.
        Send(WM_COMMAND, cmStart);
        Tray(WM_LBUTTONDBLCLK);
        Tray(WM_LBUTTONDBLCLK);
        EXPECT_TRUE(SecondStartEndsWithin(5000));
        ASSERT_TRUE(WaitFor([] { return TbWindow() != nullptr; }, 10000)) << Log();
        Tick();
        EXPECT_EQ(Launched(), std::string(c.options).find("--hand-over") != std::string::npos ? 2 : 1) << Log();
    }
}

TEST_F(SlowClientE2E, ALaunchTheShellCannotMakeIsToldAndLeavesThunderbirdNotRunning) {
    // No earlier test leaves a balloon: the teardown removes a killed agent's icon.
    ASSERT_TRUE(WaitFor([] { return VisibleBalloons(0) == 0; }));
    Settings("OnStart=0\r\nNoIconShow=1\r\nCheckInterval=60000\r\nTBExe=nothing-here.exe\r\n");
    StartAgent();
    ASSERT_TRUE(WaitFor(IconShown));
    Send(WM_COMMAND, cmStart);
    EXPECT_TRUE(WaitFor([&] { return VisibleBalloons(agentPid) == 1; }, 10000)) << "the user is not told";
    // Not counted as shown even for a moment: the OFF icon stays, and the start can be tried again.
    EXPECT_TRUE(IconShown());
    Tray(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IconShown());
    EXPECT_TRUE(AgentAnswersWithin(2000));
}

// After a hidden start, the keep-hidden timer must not outlive the Thunderbird it hid.
TEST_F(SlowClientE2E, TheKeepHiddenTimerEndsWhenThunderbirdCloses) {
    for (bool throughAgent : {true, false}) {
        SCOPED_TRACE(throughAgent ? "closed through the agent" : "closed by the user");
        Restart();
        Settings("OnStart=2\r\nOnTBClose=0\r\n");
        StartAgent();
        ASSERT_TRUE(WaitFor(TbHidden));
        Tick();  // the window is held
        if (throughAgent)
            Send(WM_COMMAND, cmCloseTB);
        else
            PostMessageA(TbWindow(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return Count(Log(), " exit") == 1; }));
        // The next Thunderbird the user starts is shown, and stays so.
        Tray(WM_LBUTTONDBLCLK);
        ASSERT_TRUE(WaitFor(TbVisible)) << Log();
        Tick();  // its window held, so the keep-hidden tick that follows could hide it
        Send(WM_TIMER, kKeepHiddenTimer);
        StandInCaughtUp();
        EXPECT_TRUE(TbVisible());
        EXPECT_EQ(Starts(), 2);
    }
}

// Thunderbird answers WM_CLOSE with its own questions. The agent asks and never forces, keeps answering while
// the question is open, and follows what the user answered.
TEST_F(SlowClientE2E, ClosingAsksAndFollowsTheAnswer) {
    StandInOptions("--close-prompt");
    StartWithShownThunderbird("OnTBClose=1\r\n");
    PostMessageA(AgentWindow(), WM_COMMAND, cmCloseTB, 0);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = ClosePrompt()) != nullptr; })) << Log();
    EXPECT_TRUE(AgentAnswersWithin(2000)) << "the agent waits for the user's answer";
    // "No": Thunderbird stays, and is neither torn down nor counted as gone.
    AnswerPrompt(box, IDNO);
    ASSERT_TRUE(WaitFor([&] { return Log().find("prompt no") != std::string::npos; })) << Log();
    Tick();
    StandInCaughtUp();
    EXPECT_TRUE(TbVisible());
    EXPECT_EQ(Log().find("WM_DESTROY"), std::string::npos) << Log();
    EXPECT_EQ(Launched(), 1);
    Tray(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitFor(TbHidden)) << "still running: a click hides it";
    // "Yes": it ends; closed through the agent, so the restart reaction does not run.
    PostMessageA(AgentWindow(), WM_COMMAND, cmCloseTB, 0);
    ASSERT_TRUE(WaitFor([&] { return (box = ClosePrompt()) != nullptr; })) << Log();
    AnswerPrompt(box, IDYES);
    ASSERT_TRUE(WaitFor([&] { return Count(Log(), " exit") == 1; })) << Log();
    EXPECT_TRUE(WaitFor(IconShown)) << "not running: OFF";
    Tick();
    EXPECT_EQ(Launched(), 1);
    EXPECT_TRUE(AgentAnswersWithin(2000));
}

TEST_F(SlowClientE2E, TheAgentEndsWhileThunderbirdsQuestionIsNeverAnswered) {
    StandInOptions("--close-prompt");
    StartWithShownThunderbird("OnMPClose=1\r\n");
    PostMessageA(AgentWindow(), WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitAgentExit(), 0u);
    EXPECT_TRUE(WaitFor([] { return ClosePrompt() != nullptr; })) << "asked, and left to its user";
    EXPECT_EQ(Log().find("WM_DESTROY"), std::string::npos) << Log();
}

// A hung Thunderbird: the agent's calls on its window return at once, so the icon, the menu, the hotkey and
// a second start keep answering.
TEST_F(SlowClientE2E, AHungThunderbirdDoesNotFreezeTheAgent) {
    struct Case {
        const char* name;
        const char* options;
        bool hideFirst;  // hidden before it hangs, so the click asks it to show
    };
    const Case cases[] = {
        {"asked to hide while hung", "--hang=0x0112:0", false},
        {"asked to show while hung", "--hang=0x0401:0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        StandInOptions(c.options);
        StartWithShownThunderbird("");
        const HWND window = TbWindow();
        if (c.hideFirst) {
            Tray(WM_LBUTTONDBLCLK);
            ASSERT_TRUE(WaitFor(TbHidden));
            Tick();  // a check has seen it hidden
            PostMessageA(window, WM_USER + 1, 0, 0);  // it stops answering for ever
            ASSERT_TRUE(WaitFor([&] { return Log().find("hang") != std::string::npos; })) << Log();
        }
        // Posted, as the shell posts a click: the test itself must not wait on the agent.
        PostMessageA(AgentWindow(), kTrayCallback, 0, WM_LBUTTONDBLCLK);
        if (!c.hideFirst) { ASSERT_TRUE(WaitFor([&] { return Log().find("hang") != std::string::npos; })) << Log(); }
        EXPECT_TRUE(AgentAnswersWithin(2000));
        Send(WM_HOTKEY, 1);
        EXPECT_TRUE(AgentAnswersWithin(2000));
        EXPECT_TRUE(SecondStartEndsWithin(5000));
        // Posted behind the click: the menu opens only once the click has been handled and left the agent free.
        PostMessageA(AgentWindow(), kTrayCallback, 0, WM_RBUTTONUP);
        HWND menu = nullptr;
        EXPECT_TRUE(WaitFor([&] { return (menu = FindWindowA("#32768", nullptr)) && IsWindowVisible(menu); }));
        if (menu) PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(AgentAnswersWithin(2000));
        Send(WM_CLOSE);
        EXPECT_EQ(WaitAgentExit(), 0u);
    }
}

// The whole title is judged, however long; a localised dash before the product name counts as a hyphen;
// a compose window on top is not taken for the main window.
TEST_F(SlowClientE2E, LongAndLocalisedTitlesAreFoundAndComposeWindowsLeftAlone) {
    struct Case {
        const char* name;
        const char* args;
        const char* other;  // the title of a window of the same class that must stay untouched, or nullptr
    };
    const Case cases[] = {
        {"10,000 characters", "--title-length=10000", nullptr},
        {"en dash", "\"--title=Inbox {en} Mozilla Thunderbird\"", nullptr},
        {"em dash, past 126 characters", "\"--title=Posteingang {em} Mozilla Thunderbird\" --title-length=400", nullptr},
        {"compose window on top", "\"--extra=Write: (no subject) - Thunderbird\"", "Write: (no subject) - Thunderbird"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        wintest::UniqueProcess byHand = StartThunderbirdByHand(c.args);
        ASSERT_TRUE(byHand);
        ASSERT_TRUE(WaitFor(TbVisible)) << Log();
        if (c.other) { ASSERT_TRUE(WaitFor([&] { return FindWindowA("MozillaWindowClass", c.other) != nullptr; })); }
        Settings("OnStart=1\r\n");  // would start another one if it missed this one
        StartAgent();
        AgentCaughtUp();
        EXPECT_EQ(Launched(), 0) << Log();
        Tray(WM_LBUTTONDBLCLK);
        EXPECT_TRUE(WaitFor(TbHidden)) << "the main window is the one hidden";
        if (c.other) { EXPECT_TRUE(IsWindowVisible(FindWindowA("MozillaWindowClass", c.other))); }
        Tray(WM_LBUTTONDBLCLK);
        EXPECT_TRUE(WaitFor(TbVisible));
        Send(WM_CLOSE);
        EXPECT_EQ(WaitAgentExit(), 0u);
    }
}

// ---- A user's action acts on Thunderbird as it is now, whatever the last check saw ----

// A user's action right after Thunderbird vanished and right after it appeared, with no check in between (a check
// every minute): the action acts on what is there now. One route, the tray's double click: every route reaches the
// same default action (the agent's unit tests), and the hotkey, the menu and a second start have their own tests.
TEST_F(SlowClientE2E, AnActionRightAfterThunderbirdCameOrWentActsOnItAsItIsNow) {
    for (bool appeared : {false, true}) {
        SCOPED_TRACE(appeared ? "right after Thunderbird appeared" : "right after it vanished");
        Restart();
        const std::string settings = "CheckInterval=60000\r\n";
        if (appeared) {
            Settings("OnStart=0\r\n" + settings);
            StartAgent();
            wintest::UniqueProcess byHand = StartThunderbirdByHand("");
            ASSERT_TRUE(WaitFor(TbVisible)) << Log();
            Tray(WM_LBUTTONDBLCLK);
            // The window that appeared is the one hidden; nothing is started beside it.
            EXPECT_TRUE(WaitFor([] { return IsIconic(TbWindow()) != FALSE; })) << Log();
            EXPECT_EQ(Starts(), 1) << Log();
        } else {
            StartWithShownThunderbird(settings);
            Tick();
            KillStandIns();
            Tray(WM_LBUTTONDBLCLK);
            // Gone: the action starts it, as the OFF icon's action does.
            EXPECT_TRUE(WaitFor([&] { return Starts() == 2; })) << Log();
            EXPECT_TRUE(WaitFor(TbVisible)) << Log();
        }
        Send(WM_CLOSE);
        EXPECT_EQ(WaitAgentExit(), 0u);
    }
}

// A click while Thunderbird starts is kept and applied when its window appears; the icon tells the state asked for.
TEST_F(SlowClientE2E, AClickWhileThunderbirdStartsIsAppliedWhenItsWindowAppears) {
    struct Case {
        const char* name;
        const char* onStart;
        bool hiddenAfter;
    };
    const Case cases[] = {{"started shown, hidden by the click", "1", true},
                          {"started hidden, shown by the click", "2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        StandInOptions("--create-after=3000");
        // NoIconShow: the icon is there exactly while the state is not "shown".
        Settings(std::string("OnStart=") + c.onStart + "\r\nNoIconShow=1\r\n");
        StartAgent();
        ASSERT_TRUE(WaitFor([&] { return Starts() == 1; })) << Log();
        Tray(WM_LBUTTONDBLCLK);
        EXPECT_TRUE(WaitFor([&] { return IconShown() == c.hiddenAfter; }, 2000)) << "the icon tells the state the user asked for";
        ASSERT_EQ(TbWindow(), nullptr) << "the window came too early for this test";
        ASSERT_TRUE(WaitFor([] { return TbWindow() != nullptr; }, 15000)) << Log();
        EXPECT_TRUE(WaitFor(c.hiddenAfter ? TbHidden : TbVisible)) << Log();
        EXPECT_EQ(IconShown(), c.hiddenAfter);
        EXPECT_EQ(Starts(), 1) << Log();
        // And it stays so: a hidden one is kept hidden, a shown one is not hidden again.
        if (c.hiddenAfter) {
            ShowWindow(TbWindow(), SW_SHOWNORMAL);
            EXPECT_TRUE(WaitFor(TbHidden, 2000));
        } else {
            Tick();
            EXPECT_TRUE(TbVisible());
        }
    }
}

// Asked to close, Thunderbird asks its user, who says no: from then on its closing is again the user's, and
// the configured reaction runs when the user closes it later.
TEST_F(SlowClientE2E, AfterARefusedCloseTheReactionToClosingIsBack) {
    StandInOptions("--close-prompt");
    StartWithShownThunderbird("OnTBClose=1\r\nCheckInterval=60000\r\n");
    Tick();
    PostMessageA(AgentWindow(), WM_COMMAND, cmCloseTB, 0);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = ClosePrompt()) != nullptr; })) << Log();
    Tick();
    Tick();
    Tick();
    Tick();  // checks while the question is open settle nothing
    AnswerPrompt(box, IDNO);
    ASSERT_TRUE(WaitFor([&] { return Log().find("prompt no") != std::string::npos; })) << Log();
    // Told to stay is told by time (the real program destroys its window a while after its answer): checks see
    // it still there, its question answered, until that time has passed.
    const DWORD answered = GetTickCount();
    ASSERT_TRUE(WaitFor([&] {
        Tick();
        return GetTickCount() - answered > 11000;
    }, 15000));
    // The user closes it now, answering its question with yes.
    PostMessageA(TbWindow(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return (box = ClosePrompt()) != nullptr; })) << Log();
    AnswerPrompt(box, IDYES);
    ASSERT_TRUE(WaitFor([&] { return Count(Log(), " exit") == 1; })) << Log();
    EXPECT_TRUE(WaitFor([&] {
        Tick();
        return Starts() == 2;
    })) << "restarted as OnTBClose says\n" << Log();
}

// The real program destroys its window and then takes seconds to end, refusing a second copy meanwhile: a
// restart waits for it to end.
TEST_F(SlowClientE2E, ARestartWaitsUntilTheOldThunderbirdHasEnded) {
    for (const char* onTBClose : {"1", "3"}) {
        SCOPED_TRACE(onTBClose);
        Restart();
        StandInOptions("--linger=2500");
        StartWithShownThunderbird(std::string("OnTBClose=") + onTBClose + "\r\n");
        PostMessageA(TbWindow(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return Log().find("lingers") != std::string::npos; })) << Log();
        ASSERT_TRUE(WaitFor([&] { return Starts() == 2; }, 15000)) << Log();
        EXPECT_EQ(Log().find("refused"), std::string::npos) << "launched into the dying copy\n" << Log();
        EXPECT_LT(Log().find(" exit"), Log().rfind(" start ")) << Log();
        EXPECT_TRUE(WaitFor(onTBClose[0] == '3' ? TbHidden : TbVisible, 10000)) << Log();
    }
}

// A Thunderbird run with higher rights ignores the agent's requests (the system drops them): the state follows
// its window again after a few checks, the user is told once, and the next click asks again.
TEST_F(SlowClientE2E, ARequestTheWindowIgnoresIsToldAndTheStateFollowsTheWindow) {
    // No earlier test leaves a balloon: the teardown removes a killed agent's icon.
    ASSERT_TRUE(WaitFor([] { return VisibleBalloons(0) == 0; }));
    StandInOptions("--refuse-requests");
    StartWithShownThunderbird("");
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor([&] { return Log().find("refused minimise") != std::string::npos; })) << Log();
    EXPECT_TRUE(WaitFor([&] { return VisibleBalloons(agentPid) == 1; }, 15000)) << "the user is not told";
    EXPECT_TRUE(TbVisible());
    // The next click hides again (it does not "show" the window that never left).
    Tray(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitFor([&] { return Count(Log(), "refused minimise") == 2; })) << Log();
}

// The real program destroys its window seconds after it has answered WM_CLOSE (its unload work), while the agent's
// own check timer looks many times: the close asked through the agent is not taken for Thunderbird going away by
// itself, so no restart follows.
TEST_F(SlowClientE2E, ACloseThatTakesAWhileIsStillTheCloseAskedFor) {
    StandInOptions("--destroy-after=4000");
    // NoIconShow: the OFF icon is there exactly while Thunderbird counts as not running, and a restart (or the
    // wait for the old copy's end before it) counts as shown at once, before its copy has logged anything.
    StartWithShownThunderbird("OnTBClose=1\r\nNoIconShow=1\r\nCheckInterval=250\r\n");
    PostMessageA(AgentWindow(), WM_COMMAND, cmCloseTB, 0);
    ASSERT_TRUE(WaitFor([&] { return Log().find("unloaded") != std::string::npos; })) << Log();
    ASSERT_TRUE(WaitFor([&] { return Count(Log(), " exit") == 1; })) << Log();
    ASSERT_TRUE(WaitFor([] { return !StandInRuns(); }));
    // Its process has ended: a restart would go out at this check, if not before.
    Tick();
    EXPECT_TRUE(IconShown()) << "not running: OFF\n" << Log();
    EXPECT_EQ(Starts(), 1) << Log();
}

// An update ends Thunderbird and its updater starts the new copy seconds later: the agent waits for it instead of
// ending (OnTBClose 2) or starting a copy of its own (1).
TEST_F(SlowClientE2E, ThunderbirdsOwnRestartIsWaitedFor) {
    for (const char* onTBClose : {"2", "1"}) {
        SCOPED_TRACE(onTBClose);
        Restart();
        CopyFileA((tb + "thunderbird.exe").c_str(), (tb + "updater.exe").c_str(), FALSE);
        StandInOptions("--update-on-close");
        StartWithShownThunderbird(std::string("OnTBClose=") + onTBClose + "\r\n");
        PostMessageA(TbWindow(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return Log().find("update started") != std::string::npos; })) << Log();
        // The updater ends once its new copy runs; the agent's checks look at every step meanwhile.
        ASSERT_TRUE(WaitFor([] { return wintest::ProcessesNamed("updater.exe") == 0; }, 15000)) << Log();
        ASSERT_TRUE(WaitFor(TbVisible)) << Log();
        Tick();
        EXPECT_EQ(WaitForSingleObject(agent.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the agent ended\n" << Log() << ReadFile(tb + "updater.log");
        // No start of the agent's own followed: the copy the updater started (without a show command) is the only
        // one beside the agent's first.
        EXPECT_EQ(Starts(), 2) << Log();
        EXPECT_EQ(Count(Log(), " start show=1 "), 1) << Log();
        // Its updater left no process behind; the next copy is ended by the harness.
        DeleteFileA((tb + "updater.exe").c_str());
    }
}

// A click right after Thunderbird closed: its old copy still ends (and refuses a start meanwhile), so the start
// waits for it, as the restart does.
TEST_F(SlowClientE2E, AStartRightAfterThunderbirdClosedWaitsForTheOldCopy) {
    StandInOptions("--linger=2500");
    StartWithShownThunderbird("OnTBClose=0\r\n");
    PostMessageA(TbWindow(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return Log().find("lingers") != std::string::npos; })) << Log();
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor([&] { return Starts() == 2; }, 15000)) << Log();
    EXPECT_EQ(Log().find("refused"), std::string::npos) << "launched into the dying copy\n" << Log();
    EXPECT_TRUE(WaitFor(TbVisible, 10000)) << Log();
}

// A Thunderbird that takes seconds over a request (a big folder, a cold start), not yet hung, is not taken for one
// that refuses: no "higher rights" balloon, and its window is hidden once it has minimised.
TEST_F(SlowClientE2E, ABusyThunderbirdIsNotTakenForOneThatRefuses) {
    // No earlier test leaves a balloon: the teardown removes a killed agent's icon.
    ASSERT_TRUE(WaitFor([] { return VisibleBalloons(0) == 0; }));
    StandInOptions("--hang=0x0112:4000");  // WM_SYSCOMMAND handled 4 s late
    StartWithShownThunderbird("");
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor([&] { return Log().find("answers again") != std::string::npos; }, 10000)) << Log();
    EXPECT_TRUE(WaitFor(TbHidden, 5000)) << Log();
    EXPECT_EQ(VisibleBalloons(agentPid), 0);
}

// A hidden start keeps Thunderbird hidden while it starts; once its window has stayed hidden a while, Thunderbird is
// free to show itself (its own shortcut, its new-mail notification) and counts as shown.
TEST_F(SlowClientE2E, AfterAHiddenStartHasSettledThunderbirdMayShowItself) {
    Settings("OnStart=2\r\nNoIconShow=1\r\n");
    StartAgent();
    ASSERT_TRUE(WaitFor(TbHidden)) << Log();
    const HWND w = TbWindow();
    ShowWindow(w, SW_SHOWNOACTIVATE);  // while it starts: hidden again
    EXPECT_TRUE(WaitFor(TbHidden, 2000));
    // The start settles once the window has stayed hidden for 10 s.
    const DWORD hidden = GetTickCount();
    ASSERT_TRUE(WaitFor([&] { return GetTickCount() - hidden > 10500; }, 12000));
    ShowWindow(w, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(WaitFor([&] { return !IconShown(); }, 3000)) << "counted shown";
    EXPECT_TRUE(TbVisible());
}

// Hidden by a hidden start without a minimise, a maximised Thunderbird comes back maximised.
TEST_F(SlowClientE2E, AMaximisedThunderbirdComesBackMaximisedAfterAHiddenStart) {
    StandInOptions("--maximized");
    Settings("OnStart=2\r\n");
    StartAgent();
    // Its window is hidden from its creation until the stand-in maximises it, and then hides it again: the test
    // acts once that start is over, which the stand-in's message loop begins after.
    ASSERT_TRUE(WaitFor([] { return TbWindow() != nullptr; })) << Log();
    StandInCaughtUp();
    ASSERT_TRUE(WaitFor(TbHidden)) << Log();
    ASSERT_TRUE(IsZoomed(TbWindow()));
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor(TbVisible)) << Log();
    EXPECT_TRUE(IsZoomed(TbWindow()));
}

// Ending the agent with "close Thunderbird" while Thunderbird is hidden: it is shown first, so its question is on
// screen, and a Thunderbird told to stay is not left running unseen.
TEST_F(SlowClientE2E, AHiddenThunderbirdClosedAtTheAgentsEndIsShownFirst) {
    StandInOptions("--close-prompt");
    StartWithShownThunderbird("OnMPClose=1\r\n");
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor(TbHidden));
    PostMessageA(AgentWindow(), WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitAgentExit(), 0u);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = ClosePrompt()) != nullptr; })) << Log();
    AnswerPrompt(box, IDNO);
    ASSERT_TRUE(WaitFor([&] { return Log().find("prompt no") != std::string::npos; })) << Log();
    EXPECT_TRUE(WaitFor(TbVisible)) << "left running unseen";
}

// ---- Resource hygiene: a long scripted loop must leave the agent's object counts where they were ----

struct ResourceCounts {
    DWORD handles = 0, listed = 0, gdi = 0, user = 0;
    SIZE_T privateBytes = 0;
};

// The system's handle list, counted for one process: Wine reports no handle count for another process, but
// keeps this list. The layout is the one ntdll fills for information class 16.
struct SystemHandleEntry {
    ULONG ownerPid;
    BYTE objectType, flags;
    USHORT value;
    PVOID object;
    ULONG access;
};
using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

DWORD SystemListHandles(DWORD pid) {
    auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return 0;
    std::vector<char> buffer(1 << 20);
    ULONG needed = 0;
    for (int i = 0; i < 6 && query(16, buffer.data(), static_cast<ULONG>(buffer.size()), &needed) != 0; ++i)
        buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
    const ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
    const auto* entries = reinterpret_cast<const SystemHandleEntry*>(buffer.data() + sizeof(void*));
    if (sizeof(void*) + count * sizeof(SystemHandleEntry) > buffer.size()) return 0;
    DWORD n = 0;
    for (ULONG i = 0; i < count; ++i) n += entries[i].ownerPid == pid;
    return n;
}

ResourceCounts CountResources(HANDLE process) {
    ResourceCounts counts;
    if (!GetProcessHandleCount(process, &counts.handles))
        std::fprintf(stderr, "GetProcessHandleCount failed: %lu\n", GetLastError());
    counts.listed = SystemListHandles(GetProcessId(process));
    counts.gdi = GetGuiResources(process, GR_GDIOBJECTS);
    counts.user = GetGuiResources(process, GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (K32GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
        counts.privateBytes = memory.PrivateUsage;
    else
        std::fprintf(stderr, "GetProcessMemoryInfo failed: %lu\n", GetLastError());
    return counts;
}

std::string Describe(const ResourceCounts& c) {
    return "handles=" + std::to_string(c.handles) + " listed=" + std::to_string(c.listed) + " gdi=" + std::to_string(c.gdi) + " user=" +
           std::to_string(c.user) + " private_kb=" + std::to_string(c.privateBytes / 1024);
}

// Run by its own command (ctest label "long"), not by the normal suite.
TEST_F(AgentE2E, HygieneLongLoopOfHideShowAndMenusLeavesTheCountsFlat) {
    // NoIconShow: every cycle also removes and adds the icon. The stand-in as the real program is at its worst:
    // a cold start handed over to a second process, a title of 10,000 characters with an en dash, a question
    // on WM_CLOSE, and pauses in which it does not answer.
    WriteFile(tb + "thunderbird.options", "--create-after=200 --hand-over --close-prompt --hang=0x0401:300 "
                                          "--title-length=10000 \"--title=Inbox {en} Mozilla Thunderbird\"\r\n");
    StartWithShownThunderbird("NoIconShow=1\r\nCheckInterval=60000\r\n");
    Tick();
    ASSERT_TRUE(TbVisible());
    wintest::UniqueProcess process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, agentPid));
    ASSERT_TRUE(process);

    // The agent's calls on the stand-in's window return before that window has acted on them: the minimise is
    // posted, so the check that hides the window comes once the stand-in has minimised it.
    auto cycle = [&] {
        Tray(WM_LBUTTONDBLCLK);
        if (!WaitFor([] { return IsIconic(TbWindow()) != FALSE; })) return std::fprintf(stderr, "not minimised\n"), false;
        Tick();
        if (!WaitFor(TbHidden) || !IconShown()) return std::fprintf(stderr, "not hidden\n"), false;
        Tray(WM_LBUTTONDBLCLK);
        Tick();
        if (!WaitFor(TbVisible) || !WaitFor([] { return !IconShown(); }))
            return std::fprintf(stderr, "not shown: visible=%d\n", TbVisible()), false;
        return true;
    };
    auto menu = [&] {
        PostMessageA(AgentWindow(), kTrayCallback, 0, WM_RBUTTONUP);
        HWND popup = nullptr;
        if (!WaitFor([&] { return (popup = FindWindowA("#32768", nullptr)) && IsWindowVisible(popup); }))
            return false;
        PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
        return WaitFor([&] { return !IsWindowVisible(popup); }) && Send(WM_NULL) == 0;
    };

    // The paths of a slow, prompting or hung Thunderbird: a click while it does not answer, a close it refuses,
    // a close it accepts, and a cold start through the agent.
    auto slowClient = [&] {
        // Clicks while it does not answer: the requests wait in its queue, and later checks see them done.
        PostMessageA(TbWindow(), WM_USER + 1, 0, 0);
        Tray(WM_LBUTTONDBLCLK);
        if (!WaitFor([&] { Tick(); return TbHidden(); })) return std::fprintf(stderr, "not hidden after a hang\n"), false;
        PostMessageA(TbWindow(), WM_USER + 1, 0, 0);
        Tray(WM_LBUTTONDBLCLK);
        if (!WaitFor([&] { Tick(); return TbVisible(); })) return std::fprintf(stderr, "not shown after a hang\n"), false;
        HWND box = nullptr;
        for (const int answer : {IDNO, IDYES}) {
            const int exits = Count(Log(), " exit");
            PostMessageA(AgentWindow(), WM_COMMAND, cmCloseTB, 0);
            if (!WaitFor([&] { return (box = ClosePrompt()) != nullptr; })) return std::fprintf(stderr, "no prompt\n"), false;
            if (!AgentAnswersWithin(2000)) return std::fprintf(stderr, "agent waits for the prompt\n"), false;
            AnswerPrompt(box, answer);
            if (!WaitFor([&] { return ClosePrompt() == nullptr; })) return std::fprintf(stderr, "prompt stays\n"), false;
            if (answer == IDYES && !WaitFor([&] { return Count(Log(), " exit") == exits + 1; }))
                return std::fprintf(stderr, "not closed\n"), false;
            Tick();
        }
        if (!WaitFor(IconShown)) return std::fprintf(stderr, "no OFF icon\n"), false;
        Tray(WM_LBUTTONDBLCLK);
        if (!WaitFor([&] { Tick(); return TbVisible(); })) return std::fprintf(stderr, "not started again\n"), false;
        Tick();
        return WaitFor([] { return !IconShown(); });
    };

    // Warm-up: whatever the system allocates once on first use.
    std::printf("at start: %s\n", Describe(CountResources(process.get())).c_str());
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(cycle()) << "warm-up cycle " << i;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(menu()) << "warm-up menu " << i;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(slowClient()) << "warm-up slow client " << i;
    const ResourceCounts warm = CountResources(process.get());
    std::printf("after warm-up: %s\n", Describe(warm).c_str());

    std::vector<ResourceCounts> samples;
    int cycles = 0, menus = 0;
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(cycle()) << "cycle " << cycles + i;
        cycles += 100;
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(menu()) << "menu " << menus + i;
        menus += 10;
        ASSERT_TRUE(slowClient()) << "slow client, round " << round;
        samples.push_back(CountResources(process.get()));
        std::printf("after %d cycles and %d menus: %s\n", cycles, menus, Describe(samples.back()).c_str());
    }
    const ResourceCounts& end = samples.back();
    RecordProperty("start", Describe(warm));
    RecordProperty("end", Describe(end));
    EXPECT_LE(end.handles, warm.handles);
    EXPECT_LE(end.listed, warm.listed);
    EXPECT_LE(end.gdi, warm.gdi);
    EXPECT_LE(end.user, warm.user);
    // No trend: the second half of the run never rises above the first half's highest count.
    DWORD firstHalf = warm.handles, firstHalfListed = warm.listed;
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        firstHalf = std::max(firstHalf, samples[i].handles);
        firstHalfListed = std::max(firstHalfListed, samples[i].listed);
    }
    for (size_t i = samples.size() / 2; i < samples.size(); ++i) {
        EXPECT_LE(samples[i].handles, firstHalf) << "sample " << i;
        EXPECT_LE(samples[i].listed, firstHalfListed) << "sample " << i;
    }
    std::fflush(stdout);
    // Wine answers these queries about another process with zeros: the loop above still ran, but the
    // comparison proves nothing there.
    if (warm.handles == 0 && warm.listed == 0 && warm.gdi == 0 && warm.user == 0)
        GTEST_SKIP() << "no object counts reported for another process on this system";
}

BOOL CALLBACK CollectIconGroups(HMODULE, LPCSTR, LPSTR name, LONG_PTR lParam) {
    auto& names = *reinterpret_cast<std::vector<std::string>*>(lParam);
    names.push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name)) : name);
    return TRUE;
}


// The program file itself: "OFF" is its first icon group (the shell shows it for the program), and the
// version resource names the product.
TEST(AgentProgramFile, IconGroupsAndVersionResource) {
    const std::string exe = HereFolder() + "agent\\" MPERCH_AGENT_EXE;
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(module);
    std::vector<std::string> groups;
    EnumResourceNamesA(module, RT_GROUP_ICON, CollectIconGroups, reinterpret_cast<LONG_PTR>(&groups));
    EXPECT_EQ(groups, (std::vector<std::string>{"OFF", "ON"}));
    // Both groups hold the shell's small sizes at 100 to 200 % and the program icon's 48: the directory's count,
    // then each 14-byte entry's width byte.
    for (const char* name : {"OFF", "ON"}) {
        HRSRC found = FindResourceA(module, name, RT_GROUP_ICON);
        ASSERT_TRUE(found) << name;
        const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
        ASSERT_TRUE(dir);
        std::vector<int> sizes;
        for (WORD i = 0; i < *reinterpret_cast<const WORD*>(dir + 4); ++i) sizes.push_back(dir[6 + 14 * i]);
        EXPECT_EQ(sizes, (std::vector<int>{48, 32, 24, 20, 16})) << name;
    }
    // The manifest that makes the agent DPI-aware is embedded where the loader looks for it.
    EXPECT_TRUE(FindResourceA(module, MAKEINTRESOURCEA(1), RT_MANIFEST));
    FreeLibrary(module);

    const std::vector<char> info = wintest::VersionInfo(exe);
    ASSERT_FALSE(info.empty());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueA(const_cast<char*>(info.data()), "\\", reinterpret_cast<void**>(&fixed), &size));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010002u);
    EXPECT_EQ(wintest::VersionValue(info, "ProductName"), "Mailperch");
    EXPECT_EQ(wintest::VersionValue(info, "FileDescription"), "Mailperch");
    EXPECT_EQ(wintest::VersionValue(info, "Comments"), "Mailperch");
    EXPECT_EQ(wintest::VersionValue(info, "InternalName"), "M-Perch");
    EXPECT_EQ(wintest::VersionValue(info, "OriginalFilename"), "MPerch.exe");
    EXPECT_EQ(wintest::VersionValue(info, "FileVersion"), "1.2");
    EXPECT_NE(wintest::VersionValue(info, "CompanyName").find("Mailperch team"), std::string::npos);
    EXPECT_NE(wintest::VersionValue(info, "LegalCopyright").find("Mailperch team"), std::string::npos);
}

// ---- The agent against Windows' shell: a taken hotkey, starts at the same moment, a hung agent, a refused icon.

// Wine's shell shows a balloon as a visible balloon tooltip of its own process (Windows 10/11 turn it into a toast).
struct BalloonSearch {
    DWORD except[2];
    int found;
};

BOOL CALLBACK CountBalloons(HWND hwnd, LPARAM lParam) {
    auto& s = *reinterpret_cast<BalloonSearch*>(lParam);
    char cls[64] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (std::string(cls) == TOOLTIPS_CLASSA && IsWindowVisible(hwnd) && pid != s.except[0] && pid != s.except[1] &&
        (GetWindowLongA(hwnd, GWL_STYLE) & TTS_BALLOON))
        ++s.found;
    return TRUE;
}

int VisibleBalloons(DWORD agentPid) {
    BalloonSearch s{{GetCurrentProcessId(), agentPid}, 0};
    EnumWindows(CountBalloons, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

struct AgentWindowCount {
    int windows = 0;
};

BOOL CALLBACK CountAgentWindows(HWND hwnd, LPARAM lParam) {
    char cls[64] = {}, title[64] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    GetWindowTextA(hwnd, title, sizeof title);
    if (std::string(cls) == "MPerch" && std::string(title) == "MPerch") ++reinterpret_cast<AgentWindowCount*>(lParam)->windows;
    return TRUE;
}

int AgentWindows() {
    AgentWindowCount count;
    EnumWindows(CountAgentWindows, reinterpret_cast<LPARAM>(&count));
    return count.windows;
}

// Suspends or resumes every thread of a process: a hung agent, as far as any sender can tell.
void SetThreadsSuspended(DWORD pid, bool suspended) {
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

// A taskbar window that the shell's icon calls find before the real one and that refuses them, as Explorer does
// while it is busy at logon (the call times out). Runs its own thread, so the agent's calls never wait on the test.
class RefusingTray {
public:
    RefusingTray()
        : tray_(std::in_place, [this](const COPYDATASTRUCT&) -> LRESULT {
              ++refused_;
              return FALSE;
          }) {}
    void Close() { tray_.reset(); }
    int Refused() const { return refused_; }

private:
    std::atomic<int> refused_{0};
    std::optional<wintest::TaskbarWindow> tray_;
};

TEST_F(AgentE2E, ATakenHotkeyIsToldInABalloonAndTheAgentRunsOn) {
    // Keys the user chose that another program holds (this one, first); Explorer's Win+T, the default, is not
    // told (test_agent_firsthour.cpp).
    ASSERT_TRUE(RegisterHotKey(nullptr, 0x7A11, MOD_ALT, 'Q')) << "Alt+Q is already taken in this desktop";
    // No earlier test leaves a balloon: the teardown removes a killed agent's icon.
    ASSERT_TRUE(WaitFor([] { return VisibleBalloons(0) == 0; }));
    Settings("HotkeyMod=ALT\r\nHotkeyKey=Q\r\nCheckInterval=60000\r\n");
    StartAgent();
    EXPECT_TRUE(WaitFor([&] { return VisibleBalloons(agentPid) > 0; }, 10000)) << "no balloon reached the shell";
    EXPECT_TRUE(WaitFor(IconShown));
    // Still answering: the default action starts Thunderbird.
    Tray(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitFor(TbVisible)) << Log();
    EXPECT_EQ(WaitForSingleObject(agent.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    UnregisterHotKey(nullptr, 0x7A11);
}

TEST_F(AgentE2E, AgentsStartedAtTheSameMomentLeaveOneAgentAndOneIcon) {
    Settings("CheckInterval=60000\r\nHotkey=0\r\n");
    // Created suspended and let go together, so none finds another's window yet.
    constexpr int kStarts = 6;
    std::vector<wintest::UniqueProcess> starts;
    std::vector<HANDLE> threads;
    for (int i = 0; i < kStarts; ++i) {
        std::string commandLine = "\"" + run + "MPerch.exe\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                   run.c_str(), &si, &pi));
        starts.emplace_back(pi.hProcess);
        threads.push_back(pi.hThread);
    }
    for (HANDLE t : threads) {
        ResumeThread(t);
        CloseHandle(t);
    }
    // All but one end; the one left is the agent.
    auto running = [&] {
        int n = 0;
        for (auto& p : starts) n += WaitForSingleObject(p.get(), 0) == WAIT_TIMEOUT;
        return n;
    };
    EXPECT_TRUE(WaitFor([&] { return running() == 1; }, 20000)) << running() << " agents run";
    EXPECT_EQ(AgentWindows(), 1);
    for (auto& p : starts)
        if (!agent && WaitForSingleObject(p.get(), 0) == WAIT_TIMEOUT) agent = std::move(p);
    for (auto& p : starts)
        if (p) {
            TerminateProcess(p.get(), 1);
            WaitForSingleObject(p.get(), 5000);
        }
    ASSERT_TRUE(agent);
    EXPECT_TRUE(WaitFor(IconShown));
}

TEST_F(AgentE2E, ASecondStartReturnsPromptlyWhileTheFirstAgentHangs) {
    Settings("CheckInterval=60000\r\nHotkey=0\r\n");
    StartAgent();
    SetThreadsSuspended(agentPid, true);
    auto second = Launch();
    ASSERT_TRUE(second);
    const DWORD waited = WaitForSingleObject(second.get(), 10000);
    SetThreadsSuspended(agentPid, false);
    EXPECT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0)) << "the second start waits on the hung agent";
    if (waited != WAIT_OBJECT_0) TerminateProcess(second.get(), 1);
    // The first runs on, answers, and is still the only agent.
    EXPECT_EQ(Send(WM_NULL), 0);
    EXPECT_EQ(AgentWindows(), 1);
    EXPECT_EQ(WaitForSingleObject(agent.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(AgentE2E, AnIconRefusedAtStartIsAddedAtALaterCheck) {
    Settings("CheckInterval=200\r\nHotkey=0\r\n");
    RefusingTray busy;
    StartAgent();
    ASSERT_TRUE(WaitFor([&] { return busy.Refused() > 0; })) << "the agent's add did not reach the refusing taskbar";
    busy.Close();
    // No "TaskbarCreated" follows: the shell had its taskbar all along.
    EXPECT_TRUE(WaitFor(IconShown)) << "the icon never came";
    EXPECT_EQ(Send(WM_NULL), 0);
}

TEST_F(AgentE2E, ADpiChangeKeepsTheIconAndTheAgentAnswering) {
    Settings("CheckInterval=60000\r\nHotkey=0\r\n");
    StartAgent();
    ASSERT_TRUE(WaitFor(IconShown));
    // Wine cannot change its DPI while running; the message carries another DPI all the same, and the agent
    // loads its pictures at that DPI's size through the real by-name lookup and modifies the icon with them,
    // then back at 96. Which size a DPI gives is the unit tests' (the agent's and the tray's DPI rows).
    for (const WORD dpi : {192, 96}) {
        SCOPED_TRACE(dpi);
        EXPECT_EQ(Send(WM_DPICHANGED, MAKEWPARAM(dpi, dpi), 0), 0);
        EXPECT_TRUE(IconShown());
        EXPECT_EQ(Send(WM_NULL), 0);
    }
}

int StandInsRunning() { return wintest::ProcessesNamed("thunderbird.exe"); }

TEST_F(AgentE2E, TheSessionsEndStartsNothingAndACancelledEndGoesOnAsBefore) {
    for (const bool ends : {true, false}) {
        SCOPED_TRACE(ends ? "the session ends" : "the end is cancelled");
        Restart();
        Settings("OnStart=1\r\nOnTBClose=1\r\nCheckInterval=60000\r\n");
        StartAgent();
        ASSERT_TRUE(WaitFor(TbVisible)) << Log();
        Tick();
        EXPECT_EQ(Send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
        // Windows closes every program, Thunderbird among them; the agent's checks go on meanwhile.
        PostMessageA(TbWindow(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitFor([] { return StandInsRunning() == 0; }));
        Tick();
        Tray(WM_LBUTTONDBLCLK);
        // A launch returns once the process exists, so none running now means none was started.
        EXPECT_EQ(StandInsRunning(), 0) << Log();
        Send(WM_ENDSESSION, ends ? TRUE : FALSE, ENDSESSION_LOGOFF);
        if (ends) {
            EXPECT_EQ(WaitAgentExit(), 0u);
            EXPECT_EQ(StandInsRunning(), 0) << Log();
            continue;
        }
        // Cancelled by another program: the next check reacts to the close as configured.
        Tick();
        EXPECT_TRUE(WaitFor(TbVisible)) << Log();
        EXPECT_EQ(Starts(), 2) << Log();
    }
}

TEST_F(AgentE2E, WriteMailAndAddressBookGoToTheConfiguredProfile) {
    StartWithShownThunderbird("ProfileName=Work Profile\r\nMenuAddressBook=1\r\n");
    Send(WM_COMMAND, cmWriteMail);
    Send(WM_COMMAND, cmAddressBook);
    const std::string program = "cmdline=\"" + tb + "thunderbird.exe\" -p \"Work Profile\" ";
    EXPECT_TRUE(WaitFor([&] {
        return Count(Log(), program + "-compose") == 1 && Count(Log(), program + "-addressbook") == 1;
    })) << Log();
}

// A taskbar that keeps the agent's icon calls waiting, as Explorer busy at logon does, until it is released;
// then it refuses them. Runs its own thread, so the test can send the agent messages meanwhile.
class SlowTray {
public:
    SlowTray()
        : released_(CreateEventA(nullptr, TRUE, FALSE, nullptr)), tray_([this](const COPYDATASTRUCT&) -> LRESULT {
              waiting_ = true;
              WaitForSingleObject(released_.get(), 30000);
              return FALSE;
          }) {}
    ~SlowTray() { Release(); }
    bool Waiting() const { return waiting_; }
    void Release() { SetEvent(released_.get()); }

private:
    // The event outlives the taskbar's thread, which may still wait on it.
    wintest::UniqueProcess released_;
    std::atomic<bool> waiting_{false};
    wintest::TaskbarWindow tray_;
};

TEST_F(AgentE2E, MessagesDuringASlowFirstIconCallAreHandledOnceTheSettingsAreLoaded) {
    // A second start's notice: the default action starts Thunderbird with the configured profile.
    Settings("ProfileName=Work\r\nCheckInterval=60000\r\nHotkey=0\r\n");
    {
        SlowTray busy;
        agent = Launch();
        ASSERT_TRUE(agent);
        ASSERT_TRUE(WaitFor([&] { return busy.Waiting(); })) << "the first icon call did not reach the taskbar";
        auto second = Launch();
        ASSERT_TRUE(second);
        EXPECT_EQ(WaitForSingleObject(second.get(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    }
    EXPECT_TRUE(WaitFor([&] { return Count(Log(), "-p \"Work\"") == 1; })) << Log();
    EXPECT_TRUE(WaitFor(TbVisible)) << Log();
    Restart();

    // A close request while Thunderbird is hidden: the agent ends and brings it back.
    Settings("CheckInterval=60000\r\nHotkey=0\r\n");
    std::string commandLine = "\"" + tb + "thunderbird.exe\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, tb.c_str(), &si, &pi));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ASSERT_TRUE(WaitFor(TbHidden)) << Log();
    {
        SlowTray busy;
        agent = Launch();
        ASSERT_TRUE(agent);
        ASSERT_TRUE(WaitFor([&] { return busy.Waiting(); })) << "the first icon call did not reach the taskbar";
        ASSERT_TRUE(WaitFor([] { return AgentWindow() != nullptr; }));
        Send(WM_CLOSE);
    }
    EXPECT_EQ(WaitAgentExit(), 0u);
    EXPECT_TRUE(WaitFor(TbVisible)) << "a hidden Thunderbird was left behind";
}

TEST_F(AgentE2E, ATakenHotkeysBalloonKeepsItsIconWhileNoIconShowWouldRemoveIt) {
    ASSERT_TRUE(RegisterHotKey(nullptr, 0x7A12, MOD_WIN, 'Y')) << "Win+Y is already taken in this desktop";
    Settings("OnStart=1\r\nNoIconShow=1\r\nCheckInterval=60000\r\nHotkeyKey=Y\r\n");
    StartAgent();
    ASSERT_TRUE(WaitFor(TbVisible)) << Log();
    Tick();  // Thunderbird counted shown: NoIconShow alone would take the icon away
    EXPECT_TRUE(IconShown()) << "the icon that carries the balloon went";
    Tray(NIN_BALLOONTIMEOUT);  // as the shell says when the balloon has gone
    EXPECT_FALSE(IconShown());
    UnregisterHotKey(nullptr, 0x7A12);
}


// ---- Thunderbird's own tray, and the long day once more ----

// Thunderbird's own tray icon on the stand-in (tests/standin): a click on it shows the window, its menu's Exit
// ends the program.
constexpr UINT kOwnTrayCallback = WM_APP + 2;
constexpr WPARAM kOwnTrayExit = 0x7001;

// Thunderbird hides its own window (closed or minimised into its own tray icon, started in it): hidden, not shown
// and not gone. No reaction to its closing, the icon says hidden, a click shows it; hidden or shown by either
// program's icon, neither fights the other; its Exit ends it, and the reaction to its closing follows.
TEST_F(SlowClientE2E, AThunderbirdThatHidesItselfIsHiddenAndAClickShowsIt) {
    struct Case {
        const char* name;
        const char* options;
        bool hidesAtStart;  // started in its tray; otherwise hidden by the user's close or minimise
        bool byMinimise;
    };
    const Case cases[] = {
        {"closed into its tray (154 and later)", "--close-to-tray", false, false},
        {"minimised into its tray (up to 153)", "--minimize-to-tray", false, true},
        {"started in its tray", "--start-in-tray", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        StandInOptions(c.options);
        // NoIconShow: the icon is there exactly while Thunderbird counts as hidden (or not running).
        Settings("OnStart=1\r\nOnTBClose=1\r\nNoIconShow=1\r\nCheckInterval=60000\r\n");
        StartAgent();
        ASSERT_TRUE(WaitFor([] { return TbWindow() != nullptr; })) << Log();
        StandInCaughtUp();
        if (!c.hidesAtStart) {
            ASSERT_TRUE(TbVisible()) << Log();
            Tick();
            Tick();  // seen on screen while counted shown
            ASSERT_FALSE(IconShown());
            if (c.byMinimise)
                PostMessageA(TbWindow(), WM_SYSCOMMAND, SC_MINIMIZE, 0);  // its minimise button
            else
                PostMessageA(TbWindow(), WM_CLOSE, 0, 0);  // its close button
        }
        ASSERT_TRUE(WaitFor(TbHidden)) << Log();
        StandInCaughtUp();
        Tick();
        EXPECT_TRUE(IconShown()) << "hidden: the icon says so";
        EXPECT_EQ(Starts(), 1) << "hidden is not gone: no reaction\n" << Log();
        // Our click shows it.
        Tray(WM_LBUTTONDBLCLK);
        EXPECT_TRUE(WaitFor(TbVisible)) << Log();
        Tick();
        EXPECT_FALSE(IconShown());
        // Hidden by ours, shown by its own icon: counted shown, and not hidden again.
        Tray(WM_LBUTTONDBLCLK);
        ASSERT_TRUE(WaitFor([] {
            Tick();  // minimised, then hidden by the next check
            return TbHidden();
        })) << Log();
        PostMessageA(TbWindow(), kOwnTrayCallback, 1, WM_LBUTTONUP);
        ASSERT_TRUE(WaitFor([&] { return Log().find("shown from its tray icon") != std::string::npos; })) << Log();
        ASSERT_TRUE(WaitFor(TbVisible)) << Log();
        Tick();
        Tick();
        EXPECT_TRUE(TbVisible());
        EXPECT_FALSE(IconShown()) << "shown by its own icon: counted shown";
        // Its tray menu's Exit ends it: the reaction to its closing follows (OnTBClose 1: restarted).
        if (c.hidesAtStart) continue;
        PostMessageA(TbWindow(), c.byMinimise ? WM_SYSCOMMAND : WM_CLOSE, c.byMinimise ? SC_MINIMIZE : 0, 0);
        ASSERT_TRUE(WaitFor(TbHidden)) << Log();
        PostMessageA(TbWindow(), WM_COMMAND, kOwnTrayExit, 0);
        ASSERT_TRUE(WaitFor([&] { return Count(Log(), " exit\r") == 1; })) << Log();
        ASSERT_TRUE(WaitFor([] { return !StandInRuns(); }));
        EXPECT_TRUE(WaitFor([&] {
            Tick();
            return Starts() == 2;
        })) << "restarted as OnTBClose says\n" << Log();
    }
}

// The long day, a: Thunderbird busy over the agent's minimise is hidden late; then the user shows it through the
// agent and at once minimises it with its own button, before a check has seen it shown: that minimise is the
// user's, and hidden as every other one.
TEST_F(SlowClientE2E, AfterABusyMinimiseTheUsersOwnMinimisesAreHiddenAgain) {
    StandInOptions("--hang=0x0112:4000");  // WM_SYSCOMMAND handled 4 s late
    StartWithShownThunderbird("");
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor([&] { return Count(Log(), "answers again") == 1; }, 10000)) << Log();
    ASSERT_TRUE(WaitFor(TbHidden, 5000)) << Log();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        Tray(WM_LBUTTONDBLCLK);
        ASSERT_TRUE(WaitFor(TbVisible)) << Log();
        ShowWindow(TbWindow(), SW_MINIMIZE);
        EXPECT_TRUE(WaitFor(TbHidden, 5000)) << "minimised by its user, not hidden\n" << Log();
    }
    EXPECT_EQ(VisibleBalloons(agentPid), 0);
}

// The long day, b: a Thunderbird that, like the real one, shows its window at start whatever the show command is
// hidden by the hidden start; once that has settled, it may show itself (its shortcut, a notification) and stays.
TEST_F(SlowClientE2E, AHiddenStartOfAThunderbirdThatShowsItselfSettlesAndLetsItShowItself) {
    StandInOptions("--ignore-show-command");
    Settings("OnStart=2\r\nNoIconShow=1\r\n");
    StartAgent();
    ASSERT_TRUE(WaitFor([] { return TbWindow() != nullptr; })) << Log();
    ASSERT_TRUE(WaitFor(TbHidden)) << Log();
    const HWND w = TbWindow();
    const DWORD hidden = GetTickCount();
    ASSERT_TRUE(WaitFor([&] { return GetTickCount() - hidden > 10500; }, 12000));
    ShowWindow(w, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(WaitFor([&] { return !IconShown(); }, 3000)) << "counted shown";
    // And it stays on screen: nothing hides it again.
    StandInCaughtUp();
    const DWORD shown = GetTickCount();
    ASSERT_TRUE(WaitFor([&] { return !TbVisible() || GetTickCount() - shown > 1500; }, 5000));
    EXPECT_TRUE(TbVisible()) << Log();
}

// The long day, b, as a slow start at logon has it: Thunderbird makes its main window invisible and shows it only
// once it has loaded its folders, here 13 s later. Invisible while it loads is no hide that settles the start: the
// window it then shows is hidden, and once that hide has settled Thunderbird may show itself and stays.
TEST_F(SlowClientE2E, AHiddenStartHidesAThunderbirdThatShowsItsWindowLongAfterMakingIt) {
    StandInOptions("--ignore-show-command --show-after=13000");
    Settings("OnStart=2\r\nNoIconShow=1\r\n");
    StartAgent();
    ASSERT_TRUE(WaitFor([] { return TbWindow() != nullptr; })) << Log();
    ASSERT_TRUE(WaitFor([&] { return Log().find("shown after loading") != std::string::npos; }, 20000)) << Log();
    EXPECT_TRUE(WaitFor(TbHidden, 3000)) << "its late start-up show is not hidden\n" << Log();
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

// The long day, c: the user closed the main window and goes on writing a mail in the same process. A click asks the
// running program for a main window, which it opens.
TEST_F(SlowClientE2E, WithOnlyAComposeWindowLeftAClickAsksForTheMainWindow) {
    StandInOptions("--one-copy \"--extra=Write: (no subject) - Thunderbird\"");
    StartWithShownThunderbird("CheckInterval=60000\r\n");
    PostMessageA(TbWindow(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([] { return TbWindow() == nullptr; })) << Log();
    ASSERT_TRUE(StandInRuns()) << "the compose window keeps the program running";
    Tick();
    EXPECT_TRUE(IconShown()) << "no main window: not running";
    Tray(WM_LBUTTONDBLCLK);
    EXPECT_EQ(Launched(), 2) << "no start reached the running program\n" << Log();
    ASSERT_TRUE(WaitFor([] { return TbWindow() != nullptr; })) << Log();
    // The new copy logs its hand-over once the running copy has answered, after the window came.
    EXPECT_TRUE(WaitFor([&] { return Log().find("handed to the running copy") != std::string::npos; })) << Log();
    EXPECT_TRUE(WaitFor(TbVisible)) << Log();
}

// An update while the agent is busy for more than the installer's 5 s: its "MPerchUpdate" and then its WM_CLOSE
// both arrive. The end runs once, and an update never runs the exit action: a hidden Thunderbird stays hidden,
// and with OnMPClose=1 a shown one is not closed.
TEST_F(SlowClientE2E, AnUpdateAndTheCloseAfterItEndTheAgentOnceWithoutTheExitAction) {
    for (bool closeIt : {true, false}) {
        SCOPED_TRACE(closeIt ? "OnMPClose=1, shown" : "OnMPClose=0, hidden");
        Restart();
        StartWithShownThunderbird(closeIt ? "OnMPClose=1\r\n" : "OnMPClose=0\r\n");
        if (!closeIt) {
            Tray(WM_LBUTTONDBLCLK);
            ASSERT_TRUE(WaitFor(TbHidden)) << Log();
        }
        const UINT update = RegisterWindowMessageA("MPerchUpdate");
        const HWND window = AgentWindow();
        // Busy: the installer's time runs out and both messages wait for the agent, the update first. (Windows
        // delivers a message whose sender's time ran out; Wine drops it, so the update is sent without a wait, and
        // the close is posted: a waiting sent message is always handled before a posted one.)
        SetThreadsSuspended(agentPid, true);
        ASSERT_TRUE(SendMessageCallbackA(window, update, 0, 0, nullptr, 0));
        ASSERT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));
        SetThreadsSuspended(agentPid, false);
        EXPECT_EQ(WaitAgentExit(), 0u);
        StandInCaughtUp();
        EXPECT_EQ(Log().find("WM_CLOSE"), std::string::npos) << "closed during an update\n" << Log();
        EXPECT_EQ(TbHidden(), !closeIt) << "shown during an update\n" << Log();
    }
}

}  // namespace
