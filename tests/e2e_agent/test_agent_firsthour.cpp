// The real MPerch.exe in a new user's first hour, under Wine: the hotkey the dialog asks about (Explorer's Win+T
// modelled by this process holding the keys first), the first start's balloon, the way to the dialog and the
// guide, and settings that take effect while it runs.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "StandIn.h"
#include "TaskbarWindow.h"

// Its own namespace: the suite's files are compiled as one unit.
namespace firsthour {
namespace {

using wintest::HereFolder;
using wintest::WaitFor;
using wintest::WriteFile;

constexpr WPARAM cmAbout = 7, cmSettings = 10;
constexpr const char* kUserKey = "Software\\Mailperch";
constexpr const char* kFirstStartValue = "FirstStartShown";

// -1: no such value.
long FirstStartShown() {
    DWORD value = 0, size = sizeof value, type = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kUserKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return -1;
    const LSTATUS status = RegQueryValueExA(key, kFirstStartValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long>(value) : -1;
}

void SetFirstStartShown(bool shown) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    const DWORD one = 1;
    if (shown)
        RegSetValueExA(key, kFirstStartValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    else
        RegDeleteValueA(key, kFirstStartValue);
    RegCloseKey(key);
}

// Every agent of this test program starts as for a user who has seen the first start's balloon, unless a test
// here says otherwise: the other suites count balloons of their own.
class SeenBefore : public ::testing::Environment {
public:
    void SetUp() override { SetFirstStartShown(true); }
};
[[maybe_unused]] ::testing::Environment* const kSeenBefore = ::testing::AddGlobalTestEnvironment(new SeenBefore);

int Balloons(DWORD agentPid) { return wintest::VisibleBalloons(agentPid); }

// Takes the taskbar's place and takes every icon call, counting the balloons asked for: a balloon reaches
// Wine's shell seconds after the call, so only the call tells at once that none was asked for. Wine's shell32
// hands the record over as WM_COPYDATA, the action in dwData and the flags in the record's third field.
class CountingTray {
public:
    CountingTray()
        : tray_([this](const COPYDATASTRUCT& data) -> LRESULT {
              UINT flags = 0;
              if (data.dwData == NIM_MODIFY && data.cbData >= 3 * sizeof(UINT)) {
                  std::memcpy(&flags, static_cast<const char*>(data.lpData) + 2 * sizeof(UINT), sizeof flags);
                  if (flags & NIF_INFO) ++balloons_;
              }
              return TRUE;
          }) {}
    int Balloons() const { return balloons_; }

private:
    std::atomic<int> balloons_{0};
    wintest::TaskbarWindow tray_;
};

// Holds a combination for the test, as Explorer holds Win+T on Windows.
class HeldKeys {
public:
    HeldKeys(UINT modifiers, UINT key) : held_(RegisterHotKey(nullptr, kId, modifiers, key) != FALSE) {}
    ~HeldKeys() {
        if (held_) UnregisterHotKey(nullptr, kId);
    }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;
    bool Held() const { return held_; }

private:
    static constexpr int kId = 0x7A20;
    bool held_;
};

// Whether a combination is free: this process can take it (and gives it back at once).
bool Free(UINT modifiers, UINT key) {
    if (!RegisterHotKey(nullptr, 0x7A21, modifiers, key)) return false;
    UnregisterHotKey(nullptr, 0x7A21);
    return true;
}

std::intptr_t Answer(std::uint8_t state, UINT modifiers, UINT key) {
    return static_cast<std::intptr_t>(state | modifiers << 8 | key << 16);
}

class FirstHour : public ::testing::Test {
protected:
    std::string run;
    wintest::UniqueProcess agent;
    DWORD agentPid = 0;

    void SetUp() override {
        run = wintest::RunFolder("e2e_firsthour_run");
        CreateDirectoryA(run.c_str(), nullptr);
        for (const char* stale : {"MPerch.ini", "MPerch-Guide.txt", "MPerch-Config.exe"}) DeleteFileA((run + stale).c_str());
        CopyFileA((HereFolder() + "agent\\" MPERCH_AGENT_EXE).c_str(), (run + "MPerch.exe").c_str(), FALSE);
    }
    void TearDown() override {
        if (agent && WaitForSingleObject(agent.get(), 0) == WAIT_TIMEOUT) {
            RemoveIcon();
            TerminateProcess(agent.get(), 1);
            WaitForSingleObject(agent.get(), 15000);
        }
        wintest::EndProcessesNamed("MPerch-Config.exe");
        wintest::EndProcessesNamed("notepad.exe");
        SetFirstStartShown(true);
    }

    // No Thunderbird is wanted here: the folder named holds none, and nothing starts it.
    void Settings(const std::string& body) {
        WriteFile(run + "MPerch.ini", "[M-Perch]\r\nThunderbirdPath=" + run + "none\\\r\n" + body);
    }
    void StartAgent() {
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(wintest::CreateProcessTrying("\"" + run + "MPerch.exe\"", pi, 0, run.c_str()));
        CloseHandle(pi.hThread);
        agent.reset(pi.hProcess);
        agentPid = pi.dwProcessId;
        ASSERT_TRUE(WaitFor([] { return AgentWindow() != nullptr; })) << "the agent's window did not appear";
    }
    void StopAgent() {
        Send(WM_CLOSE);
        ASSERT_EQ(WaitForSingleObject(agent.get(), 15000), static_cast<DWORD>(WAIT_OBJECT_0));
        agent.reset();
    }
    static HWND AgentWindow() { return FindWindowA("MPerch", "MPerch"); }
    static LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(AgentWindow(), msg, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result);
        return static_cast<LRESULT>(result);
    }
    // As the dialog asks.
    static std::intptr_t AskHotkey() {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(AgentWindow(), RegisterWindowMessageA("MPerchHotkey"), 0, 0, SMTO_ABORTIFHUNG, 1000, &result);
        return static_cast<std::intptr_t>(result);
    }
    static bool IconShown() { return wintest::IconShownFor(AgentWindow()); }
    static void RemoveIcon() { wintest::RemoveIconOf(AgentWindow()); }
    HWND OpenAboutBox() {
        PostMessageA(AgentWindow(), WM_COMMAND, cmAbout, 0);
        HWND box = nullptr;
        WaitFor([&] { return (box = wintest::ShownBoxOf(agentPid, "Mailperch")) != nullptr; });
        return box;
    }
    // The agent's start sequence has run, and everything posted before: the about box comes only after them.
    void AgentCaughtUp() {
        const HWND box = OpenAboutBox();
        ASSERT_TRUE(box) << "the agent did not get to its queue";
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }));
    }
};

// Explorer holds Win+T on Windows 7 to 11. The default, whether the file leaves it out or the dialog wrote it,
// is told by the answer to the dialog's question, not by a balloon at every sign-in.
TEST_F(FirstHour, TheDefaultHotkeyWindowsHoldsIsAnsweredRefusedWithoutABalloon) {
    HeldKeys explorer(MOD_WIN, 'T');
    ASSERT_TRUE(explorer.Held()) << "Win+T is already taken in this desktop";
    for (const char* settings : {"", "HotkeyMod=WIN\r\nHotkeyKey=T\r\n"}) {
        SCOPED_TRACE(settings);
        CountingTray tray;
        Settings(settings);
        StartAgent();
        AgentCaughtUp();
        EXPECT_EQ(AskHotkey(), Answer(2, MOD_WIN, 'T'));
        EXPECT_EQ(tray.Balloons(), 0);
        StopAgent();
    }
    // Keys the user chose, taken: asked for at once, as the shell is called.
    HeldKeys other(MOD_ALT, 'Q');
    CountingTray tray;
    Settings("HotkeyMod=ALT\r\nHotkeyKey=Q\r\n");
    StartAgent();
    AgentCaughtUp();
    EXPECT_EQ(tray.Balloons(), 1);
}

TEST_F(FirstHour, AHotkeyTheUserChoseIsAnsweredHeldOrRefusedAndARefusalIsTold) {
    Settings("HotkeyMod=CTRL\r\nHotkeyKey=5\r\n");
    StartAgent();
    AgentCaughtUp();
    EXPECT_EQ(AskHotkey(), Answer(1, MOD_CONTROL, '5'));
    EXPECT_FALSE(Free(MOD_CONTROL, '5')) << "the agent holds it";
    StopAgent();

    HeldKeys other(MOD_ALT, 'Q');
    ASSERT_TRUE(other.Held());
    ASSERT_TRUE(WaitFor([] { return Balloons(0) == 0; }));
    Settings("HotkeyMod=ALT\r\nHotkeyKey=Q\r\n");
    StartAgent();
    EXPECT_TRUE(WaitFor([&] { return Balloons(agentPid) > 0; })) << "a taken hotkey the user chose is not told";
    EXPECT_EQ(AskHotkey(), Answer(2, MOD_ALT, 'Q'));

    Settings("Hotkey=0\r\n");
    PostMessageA(AgentWindow(), RegisterWindowMessageA("MPerchReload"), 0, 0);
    EXPECT_TRUE(WaitFor([] { return AskHotkey() == 0; }));
}

TEST_F(FirstHour, TheFirstStartShowsOneBalloonOnceTheIconIsInAndNeverAgain) {
    SetFirstStartShown(false);
    ASSERT_TRUE(WaitFor([] { return Balloons(0) == 0; }));
    Settings("Hotkey=0\r\n");
    {
        // An early logon: the taskbar refuses the icon, so the balloon waits and nothing is remembered.
        std::optional<wintest::TaskbarWindow> busy(std::in_place, [](const COPYDATASTRUCT&) -> LRESULT { return FALSE; });
        StartAgent();
        AgentCaughtUp();
        EXPECT_FALSE(IconShown());
        EXPECT_EQ(Balloons(agentPid), 0);
        EXPECT_EQ(FirstStartShown(), -1);
    }
    // The shell answers again: the next check adds the icon, and the balloon rides on it.
    EXPECT_TRUE(WaitFor([&] { return Balloons(agentPid) > 0; })) << "no first-start balloon";
    EXPECT_TRUE(IconShown());
    EXPECT_TRUE(WaitFor([] { return FirstStartShown() == 1; }));
    StopAgent();

    CountingTray tray;
    StartAgent();
    AgentCaughtUp();
    EXPECT_EQ(tray.Balloons(), 0) << "the first start's balloon came again";
}

TEST_F(FirstHour, SettingsStartsTheDialogBesideTheAgentAndBringsItsOpenWindowForward) {
    ASSERT_TRUE(CopyFileA((HereFolder() + "config\\MPerch-Config.exe").c_str(), (run + "MPerch-Config.exe").c_str(), FALSE));
    Settings("Hotkey=0\r\n");
    StartAgent();
    PostMessageA(AgentWindow(), WM_COMMAND, cmSettings, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = FindWindowA("#32770", "M-Perch Configuration")) != nullptr; }))
        << "the dialog did not open";
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(dialog) != FALSE; }));
    ShowWindow(dialog, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(dialog) != FALSE; }));

    PostMessageA(AgentWindow(), WM_COMMAND, cmSettings, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsIconic(dialog) && GetForegroundWindow() == dialog; }))
        << "the open dialog was not brought forward";
    AgentCaughtUp();
    EXPECT_EQ(wintest::ProcessesNamed("MPerch-Config.exe"), 1);
}

TEST_F(FirstHour, TheAboutBoxsHelpButtonOpensTheGuideBesideTheAgent) {
    // Every Windows opens a text file in Notepad; the test prefix has the program but not the file type.
    HKEY type = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".txt", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &type, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(type, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("txtfile"), 8);
    RegCloseKey(type);
    WriteFile(run + "MPerch-Guide.txt", "The user guide\r\n");
    Settings("Hotkey=0\r\n");
    StartAgent();
    const HWND box = OpenAboutBox();
    ASSERT_TRUE(box);
    EXPECT_NE(wintest::ChildTexts(box).find("Help opens the user guide, MPerch-Guide.txt."), std::string::npos)
        << wintest::ChildTexts(box);
    const HWND help = GetDlgItem(box, IDHELP);
    ASSERT_TRUE(help) << "no Help button";
    // Windows' box sends its owner WM_HELP when the button is pressed; Wine 8's does nothing, so this test sends
    // it as Windows would.
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = IDHELP;
    info.hItemHandle = help;
    Send(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_TRUE(WaitFor([] { return wintest::ProcessesNamed("notepad.exe") > 0; })) << "the guide was not opened";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }));
}

TEST_F(FirstHour, SettingsTakeEffectOnTheDialogsWordOrWhenTheFileChanges) {
    Settings("HotkeyMod=ALT\r\nHotkeyKey=Q\r\n");
    StartAgent();
    AgentCaughtUp();
    ASSERT_EQ(AskHotkey(), Answer(1, MOD_ALT, 'Q'));

    // The dialog's save, then its word.
    Settings("HotkeyMod=CTRL\r\nHotkeyKey=5\r\n");
    PostMessageA(AgentWindow(), RegisterWindowMessageA("MPerchReload"), 0, 0);
    EXPECT_TRUE(WaitFor([] { return AskHotkey() == Answer(1, MOD_CONTROL, '5'); }));
    EXPECT_TRUE(Free(MOD_ALT, 'Q')) << "the old keys were not given back";
    EXPECT_FALSE(Free(MOD_CONTROL, '5'));

    // An edit by hand, without a word: the agent's look at the file finds it.
    Settings("HotkeyMod=SHIFT\r\nHotkeyKey=9\r\n");
    EXPECT_TRUE(WaitFor([] { return AskHotkey() == Answer(1, MOD_SHIFT, '9'); }));
    EXPECT_TRUE(Free(MOD_CONTROL, '5'));
}

}  // namespace
}  // namespace firsthour
