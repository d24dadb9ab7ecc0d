#include "AgentFixture.h"

namespace {

using TrayTest = AgentTest;

const std::string kRecord = " window=77 id=1 flags=7 callback=1034 tip=Mailperch";

TEST_F(TrayTest, UpdateIconFollowsTheElevenRows) {
    struct Row {
        std::uint8_t state;
        bool noIconShow;
        std::uint8_t before;
        const char* call;  // nullptr: no shell call
        std::uint8_t after;
    };
    const Row rows[] = {
        {stShown, true, isNone, nullptr, isNone},
        {stShown, true, isOff, "DELETE icon=none", isNone},
        {stShown, true, isOn, "DELETE icon=none", isNone},
        {stShown, false, isOn, nullptr, isOn},
        {stShown, false, isNone, "ADD icon=ON", isOn},
        {stShown, false, isOff, "MODIFY icon=ON", isOn},
        {stHidden, true, isOn, nullptr, isOn},
        {stHidden, false, isNone, "ADD icon=ON", isOn},
        {stHidden, true, isOff, "MODIFY icon=ON", isOn},
        {stNotRunning, false, isOff, nullptr, isOff},
        {stNotRunning, true, isNone, "ADD icon=OFF", isOff},
        {stNotRunning, false, isOn, "MODIFY icon=OFF", isOff},
    };
    for (const Row& r : rows) {
        tb().State = r.state;
        params().NoIconShow = r.noIconShow;
        agent.Tray->IconStatus = r.before;
        agent.Tray->IconData.hIcon = nullptr;  // the delete row sends whatever picture was last set
        fake::ShellRestarted();
        if (r.before != isNone) fake::agentWorld().trayIcons.insert({kAgentWnd, 1});
        ClearCalls();
        agent.Tray->UpdateIcon();
        const auto calls = Calls({"Shell_NotifyIcon"});
        SCOPED_TRACE(testing::Message() << "state " << int(r.state) << " noIconShow " << r.noIconShow << " before "
                                        << int(r.before));
        if (r.call)
            EXPECT_EQ(calls, std::vector<std::string>{std::string("Shell_NotifyIcon ") + r.call + kRecord});
        else
            EXPECT_TRUE(calls.empty());
        EXPECT_EQ(agent.Tray->IconStatus, r.after);
        // A second update without a change of state asks nothing of the shell.
        ClearCalls();
        agent.Tray->UpdateIcon();
        EXPECT_TRUE(Calls({"Shell_NotifyIcon"}).empty());
    }
}

TEST_F(TrayTest, TaskbarRecreatedAddsTheIconForTheCurrentStateAgain) {
    tb().State = stHidden;
    agent.Tray->UpdateIcon();
    ClearCalls();
    fake::ShellRestarted();
    agent.Tray->TaskbarRecreated();
    EXPECT_EQ(Calls({"Shell_NotifyIcon"}), std::vector<std::string>{"Shell_NotifyIcon ADD icon=ON" + kRecord});

    // Shown with NoIconShow: the icon stays away after the shell restarts.
    tb().State = stShown;
    params().NoIconShow = true;
    agent.Tray->UpdateIcon();
    ClearCalls();
    fake::ShellRestarted();
    agent.Tray->TaskbarRecreated();
    EXPECT_TRUE(Calls({"Shell_NotifyIcon"}).empty());
    EXPECT_EQ(agent.Tray->IconStatus, isNone);
}

TEST_F(TrayTest, DestroyDeletesEvenWithoutAnIconAndReleasesBothPictures) {
    EXPECT_EQ(fake::agentWorld().liveIcons.size(), 2u);
    ClearCalls();
    agent.Tray->Destroy();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Shell_NotifyIcon DELETE icon=none" + kRecord, "DestroyIcon ON",
                                                 "DestroyIcon OFF"}));
    EXPECT_TRUE(fake::agentWorld().liveIcons.empty());
    EXPECT_EQ(agent.Tray->IconStatus, isNone);
}

TEST_F(TrayTest, CreateLoadsBothPicturesAndRegistersTaskbarCreated) {
    fake::Reset();
    fake::ResetAgent();
    TTray tray(agent);
    tray.Create();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SmallIconSize 0", "LoadImage ON 16", "LoadImage OFF 16",
                                                 "RegisterWindowMessage TaskbarCreated"}));
    EXPECT_EQ(tray.IconStatus, isNone);
    EXPECT_EQ(tray.TaskbarCreatedMsg, fake::agentWorld().registered["TaskbarCreated"]);
    tray.Destroy();
}

TEST_F(TrayTest, ABalloonRidesOnOneModifyAndItsTextsAreCutToTheFields) {
    tb().State = stNotRunning;
    agent.Tray->UpdateIcon();
    struct Row {
        std::string title, text;
        std::string shownTitle, shownText;
    };
    const std::string long300(300, 'x'), long80(80, 't');
    std::string cyrillic255;
    for (int i = 0; i < 255; ++i) cyrillic255 += "\xD0\x96";  // U+0416, two bytes each
    const std::string emoji = "\xF0\x9F\x93\xAB";           // U+1F4EB, four bytes, two UTF-16 units
    const Row rows[] = {
        {"Hotkey", "Win+T is taken", "Hotkey", "Win+T is taken"},
        {"", "", "", ""},
        {std::string(63, 't'), std::string(255, 'x'), std::string(63, 't'), std::string(255, 'x')},
        {long80, long300, std::string(63, 't'), std::string(255, 'x')},
        // The fields hold UTF-16 units: a two-byte or three-byte character is one, and a cut never halves one.
        {std::string(62, 't') + "\xC3\xA4", cyrillic255, std::string(62, 't') + "\xC3\xA4", cyrillic255},
        {std::string(62, 't') + "\xC3\xA4\xC3\xA4", cyrillic255 + "\xD0\x96", std::string(62, 't') + "\xC3\xA4",
         cyrillic255},
        {std::string(60, 't') + "\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97", "",
         std::string(60, 't') + "\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2", ""},
        // A character outside the first plane takes two units, a surrogate pair: it goes whole or not at all.
        {std::string(61, 't') + emoji, std::string(253, 'x') + emoji, std::string(61, 't') + emoji,
         std::string(253, 'x') + emoji},
        {std::string(62, 't') + emoji, std::string(254, 'x') + emoji, std::string(62, 't'), std::string(254, 'x')},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title.size());
        ClearCalls();
        agent.Tray->Balloon(r.title, r.text);
        EXPECT_EQ(Calls(), std::vector<std::string>{"Shell_NotifyIcon MODIFY icon=OFF window=77 id=1 flags=16 "
                                                    "callback=1034 tip=Mailperch info=1 title=" +
                                                    r.shownTitle + " text=" + r.shownText});
    }
    // The icon's own later changes carry no balloon.
    tb().State = stHidden;
    ClearCalls();
    agent.Tray->UpdateIcon();
    EXPECT_EQ(Calls(), std::vector<std::string>{"Shell_NotifyIcon MODIFY icon=ON" + kRecord});
}

TEST_F(TrayTest, WhileABalloonIsUpTheIconCarriesItWhateverNoIconShowSays) {
    // The table's rows that NoIconShow decides, with a balloon up: the icon of the state instead of none.
    EXPECT_EQ(DecideTrayStep(stShown, true, isNone, true), TrayStep::ShowOn);
    EXPECT_EQ(DecideTrayStep(stShown, true, isOff, true), TrayStep::ShowOn);
    EXPECT_EQ(DecideTrayStep(stShown, true, isOn, true), TrayStep::None);
    EXPECT_EQ(DecideTrayStep(stNotRunning, true, isOn, true), TrayStep::ShowOff);
    EXPECT_EQ(DecideTrayStep(stShown, true, isOn, false), TrayStep::Remove);
}

TEST_F(TrayTest, ABalloonBringsTheIconAndKeepsItUntilTheShellSaysTheBalloonHasGone) {
    // Thunderbird shown with NoIconShow: no icon. A shell busy at logon refuses the adds at first.
    tb().State = stShown;
    params().NoIconShow = true;
    agent.Tray->UpdateIcon();
    fake::agentWorld().refuseAdds = 100;
    ClearCalls();
    for (int i = 1; i <= 6; ++i) agent.Tray->Balloon("T" + std::to_string(i), "text");
    for (const auto& call : Calls({"Shell_NotifyIcon"})) EXPECT_EQ(call.find("flags=16"), std::string::npos) << call;

    fake::agentWorld().refuseAdds = 0;
    ClearCalls();
    agent.Tray->UpdateIcon();
    // The oldest beyond the few kept are dropped; the rest follow the add in order, once.
    const std::string balloon = "Shell_NotifyIcon MODIFY icon=ON window=77 id=1 flags=16 callback=1034 "
                                "tip=Mailperch info=1 title=T";
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Shell_NotifyIcon ADD icon=ON" + kRecord, balloon + "3 text=text",
                                                 balloon + "4 text=text", balloon + "5 text=text",
                                                 balloon + "6 text=text"}));
    ClearCalls();
    fake::ShellRestarted();
    agent.Tray->TaskbarRecreated();
    EXPECT_EQ(Calls({"Shell_NotifyIcon"}), std::vector<std::string>{"Shell_NotifyIcon ADD icon=ON" + kRecord});

    // The checks keep it while the balloon shows; the shell's word that it has gone lets NoIconShow rule again.
    ClearCalls();
    fake::agentWorld().tick += kBalloonHoldMs - 1;
    agent.Tray->UpdateIcon();
    EXPECT_TRUE(Calls().empty());
    Send(kTrayCallbackMessage, 1, plat::kNinBalloonTimeout);
    EXPECT_EQ(Calls({"Shell_NotifyIcon"}), std::vector<std::string>{"Shell_NotifyIcon DELETE icon=ON" + kRecord});

    // A shell that never says so: the icon goes after the longest time a balloon shows.
    agent.Tray->Balloon("T", "text");
    ClearCalls();
    fake::agentWorld().tick += kBalloonHoldMs;
    agent.Tray->UpdateIcon();
    EXPECT_EQ(Calls({"Shell_NotifyIcon"}), std::vector<std::string>{"Shell_NotifyIcon DELETE icon=ON" + kRecord});
}

TEST_F(TrayTest, ARefusedAddIsTriedAgainAtEachCheckUntilTheShellTakesIt) {
    struct Case {
        const char* name;
        int refusals;
        bool shellTookTheFirstLate;  // the add timed out but the shell carried it out
    };
    const Case cases[] = {{"refused once", 1, false}, {"refused three times", 3, false},
                          {"timed out but taken", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        fake::agentWorld().refuseAdds = c.refusals;
        tb().State = stHidden;
        agent.Tray->UpdateIcon();
        agent.Tray->Balloon("Mailperch", "held");
        if (c.shellTookTheFirstLate) fake::agentWorld().trayIcons.insert({kAgentWnd, 1});
        for (int tick = 0; tick < c.refusals + 3; ++tick) agent.Tray->UpdateIcon();
        EXPECT_EQ(fake::agentWorld().trayIcons.count({kAgentWnd, 1}), 1u);
        const auto adds = Calls({"Shell_NotifyIcon ADD"});
        EXPECT_EQ(adds.size(), c.shellTookTheFirstLate ? 2u : std::size_t(c.refusals + 1));
        // The balloon waited for the icon and came once.
        EXPECT_EQ(Calls({"Shell_NotifyIcon MODIFY icon=ON window=77 id=1 flags=16"}).size(), 1u);
        // Once the icon is in, a check asks nothing of the shell.
        ClearCalls();
        agent.Tray->UpdateIcon();
        EXPECT_TRUE(Calls().empty());
        // A change of state after the refusal is a plain modify.
        tb().State = stNotRunning;
        agent.Tray->UpdateIcon();
        EXPECT_EQ(Calls(), std::vector<std::string>{"Shell_NotifyIcon MODIFY icon=OFF" + kRecord});
    }
}

TEST_F(TrayTest, PicturesFollowTheSmallIconSizeOnDpiChangeAndNewTaskbar) {
    tb().State = stHidden;
    agent.Tray->UpdateIcon();
    // The same size: nothing is loaded again.
    ClearCalls();
    agent.Tray->DpiChanged(96);
    EXPECT_EQ(Calls(), std::vector<std::string>{"SmallIconSizeForDpi 77 96"});

    ClearCalls();
    agent.Tray->DpiChanged(192);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SmallIconSizeForDpi 77 192", "LoadImage ON 32", "DestroyIcon ON",
                                                 "LoadImage OFF 32", "DestroyIcon OFF",
                                                 "Shell_NotifyIcon MODIFY icon=ON32" + kRecord}));
    EXPECT_EQ(fake::agentWorld().liveIcons.size(), 2u);

    fake::agentWorld().smallIconSize = 20;
    fake::ShellRestarted();
    ClearCalls();
    agent.Tray->TaskbarRecreated();
    EXPECT_EQ(Calls({"LoadImage", "Shell_NotifyIcon"}),
              (std::vector<std::string>{"LoadImage ON 20", "LoadImage OFF 20", "Shell_NotifyIcon ADD icon=ON20" + kRecord}));
}

}  // namespace
