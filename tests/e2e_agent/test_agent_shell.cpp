// The agent's icon against Windows' shell: a restarted taskbar, NoIconShow, a refused or slow icon call, a
// taken hotkey's balloon, a DPI change; and the program file's icons and version resource.
#include "AgentE2E.h"

namespace agent_e2e {
namespace {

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

}  // namespace
}  // namespace agent_e2e
