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
    agent.Tray->TaskbarRecreated();
    EXPECT_EQ(Calls(), std::vector<std::string>{"Shell_NotifyIcon ADD icon=ON" + kRecord});

    // Shown with NoIconShow: the icon stays away after the shell restarts.
    tb().State = stShown;
    params().NoIconShow = true;
    agent.Tray->UpdateIcon();
    ClearCalls();
    agent.Tray->TaskbarRecreated();
    EXPECT_TRUE(Calls().empty());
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
    EXPECT_EQ(Calls(), (std::vector<std::string>{"LoadImage ON", "LoadImage OFF", "RegisterWindowMessage TaskbarCreated"}));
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
    const Row rows[] = {
        {"Hotkey", "Win+T is taken", "Hotkey", "Win+T is taken"},
        {"", "", "", ""},
        {std::string(63, 't'), std::string(255, 'x'), std::string(63, 't'), std::string(255, 'x')},
        {long80, long300, std::string(63, 't'), std::string(255, 'x')},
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

TEST_F(TrayTest, ABalloonWithoutAnIconWaitsForTheIconToBeAdded) {
    tb().State = stShown;
    params().NoIconShow = true;
    agent.Tray->UpdateIcon();
    ClearCalls();
    for (int i = 1; i <= 6; ++i) agent.Tray->Balloon("T" + std::to_string(i), "text");
    EXPECT_TRUE(Calls().empty());

    tb().State = stHidden;
    agent.Tray->UpdateIcon();
    // The oldest beyond the few kept are dropped; the rest follow the add in order, once.
    const std::string balloon = "Shell_NotifyIcon MODIFY icon=ON window=77 id=1 flags=16 callback=1034 "
                                "tip=Mailperch info=1 title=T";
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Shell_NotifyIcon ADD icon=ON" + kRecord, balloon + "3 text=text",
                                                 balloon + "4 text=text", balloon + "5 text=text",
                                                 balloon + "6 text=text"}));
    ClearCalls();
    agent.Tray->TaskbarRecreated();
    EXPECT_EQ(Calls(), std::vector<std::string>{"Shell_NotifyIcon ADD icon=ON" + kRecord});
}

}  // namespace
