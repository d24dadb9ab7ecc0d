// What a new user meets in the first hour: the hotkey the dialog asks about, the first start's balloon, and
// settings that take effect while the agent runs.
#include "AgentFixture.h"

namespace {

class FirstHourTest : public AgentTest {
protected:
    const std::string kFirstStart = "Software\\Mailperch\\FirstStartShown";

    void Start(const std::string& settings) {
        Settings(settings);
        ClearCalls();
        Send(plat::kWmCreate);
    }
    std::intptr_t AskHotkey() { return Send(agent.HotkeyQueryMsg); }
    std::vector<std::string> Balloons() { return Calls({"Shell_NotifyIcon MODIFY icon=OFF window=77 id=1 flags=16"}); }
    // A save by the dialog, or an edit by hand: new content and a new write time.
    void Save(const std::string& settings) { fake::world().ReplaceFile(std::string(kFolder) + "MPerch.ini", "[M-Perch]\r\n" + settings); }
    void CheckTick() { Send(plat::kWmTimer, kCheckTimer); }
};

TEST_F(FirstHourTest, TheHotkeyQueryAnswersWhatTheAgentHolds) {
    struct Case {
        const char* settings;
        const char* taken;  // held by another program
        std::intptr_t answer;
    };
    const Case cases[] = {
        {"HotkeyMod=ALT\r\nHotkeyKey=Q\r\n", "", 1 | kModAlt << 8 | 'Q' << 16},
        {"", "8 84", 2 | kModWin << 8 | 'T' << 16},
        {"HotkeyMod=SHIFT\r\nHotkeyKey=9\r\n", "4 57", 2 | kModShift << 8 | '9' << 16},
        {"Hotkey=0\r\nHotkeyMod=CTRL\r\n", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        TearDown();
        SetUp();
        fake::agentWorld().takenHotkeys = {c.taken};
        // Before the start: nothing is held yet.
        EXPECT_EQ(AskHotkey(), 0);
        Start(c.settings);
        EXPECT_EQ(AskHotkey(), c.answer);
    }
}

TEST_F(FirstHourTest, TheFirstStartShowsOneBalloonOnceTheShellHasTheIcon) {
    fake::agentWorld().userNumbers.clear();
    // At an early logon the shell refuses the icon: the balloon waits, and nothing is remembered yet.
    fake::agentWorld().refuseAdds = 2;  // the add when the window is known, and again for the balloon
    Start("Hotkey=0\r\nCheckInterval=100\r\n");
    EXPECT_TRUE(Balloons().empty());
    EXPECT_TRUE(Calls({"RegSetValue"}).empty());
    ClearCalls();
    CheckTick();  // the add is tried again and taken
    const auto balloons = Balloons();
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_NE(balloons[0].find("title=Mailperch text=M-Perch is here: double-click this icon to hide and show "
                               "Thunderbird, right-click it for the menu. To keep it in view, drag it from the hidden "
                               "icons (^) onto the taskbar."),
              std::string::npos)
        << balloons[0];
    EXPECT_EQ(Calls({"RegSetValue"}), std::vector<std::string>{"RegSetValue " + kFirstStart + " 1"});

    // Every later start: none.
    TearDown();
    const auto remembered = fake::agentWorld().userNumbers;
    SetUp();
    fake::agentWorld().userNumbers = remembered;
    Start("Hotkey=0\r\n");
    EXPECT_TRUE(Balloons().empty());
    EXPECT_TRUE(Calls({"RegSetValue"}).empty());
}

TEST_F(FirstHourTest, AFirstStartBalloonTheShellNeverTookComesAgainNextTime) {
    fake::agentWorld().userNumbers.clear();
    fake::agentWorld().refuseAdds = 100;
    Start("Hotkey=0\r\n");
    CheckTick();
    EXPECT_TRUE(fake::agentWorld().userNumbers.empty());
    // A registry that refuses the write (a locked-down profile): the balloon is shown, the start runs on.
    TearDown();
    SetUp();
    fake::agentWorld().userNumbers.clear();
    fake::agentWorld().registryRefuses = true;
    Start("Hotkey=0\r\n");
    EXPECT_EQ(Balloons().size(), 1u);
    EXPECT_EQ(Calls({"SetTimer 77 1"}).size(), 1u);
}

TEST_F(FirstHourTest, AReloadAppliesTheNewSettingsAtOnce) {
    const plat::Window w = AddThunderbird();
    Start("HotkeyMod=ALT\r\nHotkeyKey=Q\r\nCheckInterval=100\r\n");
    ASSERT_EQ(tb().State, stShown);
    ASSERT_EQ(agent.Tray->IconStatus, isOn);
    fake::world().AddFile("C:\\MPerch\\MPerch-lang\\Deutsch.ini", "[M-Perch]\r\nStartTB=Thunderbird starten\r\n"
                                                                  "HideTB=Thunderbird verstecken\r\n");
    Save("HotkeyMod=CTRL\r\nHotkeyKey=5\r\nCheckInterval=250\r\nNoIconShow=1\r\nLanguage=Deutsch\r\nUnreadShow=0\r\n");
    ClearCalls();
    Send(agent.ReloadMsg);
    EXPECT_EQ(Calls({"UnregisterHotKey", "RegisterHotKey", "SetTimer 77 1", "Shell_NotifyIcon", "StartThread"}),
              (std::vector<std::string>{"UnregisterHotKey 77 1", "RegisterHotKey 77 1 16386 53", "SetTimer 77 1 250",
                                        "Shell_NotifyIcon DELETE icon=ON window=77 id=1 flags=7 callback=1034 tip=Mailperch"}));
    EXPECT_EQ(AskHotkey(), 1 | kModControl << 8 | '5' << 16);
    EXPECT_EQ(agent.Lang->HideTB, "Thunderbird verstecken");
    EXPECT_EQ(agent.Unread->Follower(), nullptr);
    // The menu speaks the new language.
    ClearCalls();
    Send(kTrayCallbackMessage, 0, plat::kWmRButtonUp);
    EXPECT_EQ(Calls({"AppendMenu"}).front(), "AppendMenu 4096 2 Thunderbird verstecken");
    (void)w;

    // The same settings again: nothing is re-registered, no timer set anew, the count not read again.
    Save("HotkeyMod=CTRL\r\nHotkeyKey=5\r\nCheckInterval=250\r\nNoIconShow=1\r\nLanguage=Deutsch\r\nUnreadShow=0\r\n");
    ClearCalls();
    Send(agent.ReloadMsg);
    EXPECT_TRUE(Calls({"UnregisterHotKey", "RegisterHotKey", "SetTimer", "Shell_NotifyIcon", "StartThread"}).empty());

    // The hotkey turned off: it is given back, and its keys no longer act.
    Save("Hotkey=0\r\n");
    ClearCalls();
    Send(agent.ReloadMsg);
    EXPECT_EQ(Calls({"UnregisterHotKey", "RegisterHotKey"}), std::vector<std::string>{"UnregisterHotKey 77 1"});
    EXPECT_EQ(AskHotkey(), 0);
}

TEST_F(FirstHourTest, AReloadTellsARefusedHotkeyOnlyWhenTheUserJustChoseIt) {
    struct Case {
        const char* before;
        const char* after;
        std::vector<std::string> taken;
        std::size_t balloons;
        std::intptr_t answer;
    };
    const Case cases[] = {
        // New keys of the user's, taken: told.
        {"HotkeyMod=ALT\r\nHotkeyKey=Q\r\n", "HotkeyMod=CTRL\r\nHotkeyKey=5\r\n", {"2 53"}, 1,
         2 | kModControl << 8 | '5' << 16},
        // The default, taken: not told, and the dialog learns it from the answer.
        {"HotkeyMod=ALT\r\nHotkeyKey=Q\r\n", "HotkeyMod=WIN\r\nHotkeyKey=T\r\n", {"8 84"}, 0,
         2 | kModWin << 8 | 'T' << 16},
        // The same refused keys are tried again without a word: the other program may have let go.
        {"HotkeyMod=CTRL\r\nHotkeyKey=5\r\n", "HotkeyMod=CTRL\r\nHotkeyKey=5\r\nCheckInterval=300\r\n", {}, 0,
         1 | kModControl << 8 | '5' << 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        TearDown();
        SetUp();
        fake::agentWorld().takenHotkeys = {"2 53"};
        Start(c.before);
        fake::agentWorld().takenHotkeys = {c.taken.begin(), c.taken.end()};
        Save(c.after);
        ClearCalls();
        Send(agent.ReloadMsg);
        EXPECT_EQ(Balloons().size(), c.balloons);
        EXPECT_EQ(AskHotkey(), c.answer);
        // Held keys are given back before others are taken; keys never held are not.
        const auto unregistered = Calls({"UnregisterHotKey"});
        EXPECT_EQ(unregistered.size(), std::string(c.before).find("ALT") != std::string::npos ? 1u : 0u);
    }
}

TEST_F(FirstHourTest, AChangedSettingsFileIsReadOnceTwoLooksAgree) {
    Start("HotkeyMod=ALT\r\nHotkeyKey=Q\r\nCheckInterval=100\r\n");
    const std::string look = "GetFileAttributesEx C:\\MPerch\\MPerch.ini";
    // Within the look's interval a tick does not look.
    ClearCalls();
    CheckTick();
    EXPECT_TRUE(Calls({"GetFileAttributesEx"}).empty());
    // Unchanged: a look, and nothing read.
    fake::agentWorld().tick += kSettingsLookMs;
    ClearCalls();
    CheckTick();
    EXPECT_EQ(Calls({"GetFileAttributesEx", "ProfileInt CheckInterval"}), std::vector<std::string>{look});
    // Changed: the first look only notes it (the dialog may be writing key by key), the next one reads it.
    Save("HotkeyMod=ALT\r\nHotkeyKey=Q\r\nCheckInterval=400\r\n");
    fake::agentWorld().tick += kSettingsLookMs;
    ClearCalls();
    CheckTick();
    EXPECT_TRUE(Calls({"SetTimer"}).empty());
    fake::agentWorld().tick += kSettingsLookMs;
    ClearCalls();
    CheckTick();
    EXPECT_EQ(Calls({"SetTimer"}), std::vector<std::string>{"SetTimer 77 1 400"});
    // Read once: the next look finds it as read.
    fake::agentWorld().tick += kSettingsLookMs;
    ClearCalls();
    CheckTick();
    EXPECT_TRUE(Calls({"ProfileInt"}).empty());
    // A reload the dialog asked for leaves nothing for the look to read again.
    Save("HotkeyMod=ALT\r\nHotkeyKey=Q\r\nCheckInterval=500\r\n");
    Send(agent.ReloadMsg);
    for (int i = 0; i < 2; ++i) {
        fake::agentWorld().tick += kSettingsLookMs;
        ClearCalls();
        CheckTick();
        EXPECT_TRUE(Calls({"ProfileInt"}).empty());
    }
}

}  // namespace
