/*
 * Drives the popup menu of an agent on a fake platform and compares the platform calls it made,
 * kept as text lines. A test sets the Thunderbird state and the settings, clears the recorded
 * calls, acts through the menu object or by a window message, and reads the calls back. The
 * clearing has to come after the setup and before the act, or the setup's own calls could land in
 * the comparison. The toggle test instead lets the calls of a whole launch, minimise, hide and
 * restore cycle pile up and reads them once at the end.
 */
#include <cstring>
#include <map>

#include "AgentFixture.h"

namespace {

using MenuTest = AgentTest;

// In the first row both mail settings are on and the mail items are still missing: they need a
// running Thunderbird as well as their own setting.
TEST_F(MenuTest, PopupItemsFollowTheStateAndTheTwoMenuSettings) {
    struct Case {
        std::uint8_t state;
        bool writeMail, addressBook;
        std::vector<std::uint32_t> ids;  // 0 is the separator
    };
    const Case cases[] = {
        {stNotRunning, true, true, {cmStart, 0, cmSettings, cmAbout, cmQuit}},
        {stShown, false, false, {cmHide, cmCloseTB, 0, cmSettings, cmAbout, cmQuit}},
        {stShown, true, false, {cmHide, cmCloseTB, cmWriteMail, 0, cmSettings, cmAbout, cmQuit}},
        {stShown, true, true, {cmHide, cmCloseTB, cmWriteMail, cmAddressBook, 0, cmSettings, cmAbout, cmQuit}},
        {stHidden, false, true, {cmShow, cmCloseTB, cmAddressBook, 0, cmSettings, cmAbout, cmQuit}},
    };
    agent.Lang->Load(params());
    // Looked up with at(), which throws for an id without an entry, so a new id in a row needs its
    // text here.
    const std::map<std::uint32_t, std::string> texts = {
        {cmStart, "Start Thunderbird"},   {cmHide, "Hide Thunderbird"}, {cmShow, "Show Thunderbird"},
        {cmCloseTB, "Close Thunderbird"}, {cmWriteMail, "Write Mail"},  {cmAddressBook, "Open Address Book"},
        {cmAbout, "About M-Perch"},       {cmQuit, "Close M-Perch"},    {0, ""},
        {cmSettings, "Settings\xE2\x80\xA6"}};
    for (const Case& c : cases) {
        tb().State = c.state;
        params().MenuWriteMail = c.writeMail;
        params().MenuAddressBook = c.addressBook;
        ClearCalls();
        agent.Menu->Popup();
        std::vector<std::string> expected = {"CreatePopupMenu"};
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            // The test for i == 0 comes first, so a row must begin with a real item. {cmStart, 0,
            // cmSettings, ...} gives kMfDefault, kMfSeparator, 0 and so on.
            const std::uint32_t flags = i == 0 ? plat::kMfDefault : c.ids[i] == 0 ? plat::kMfSeparator : 0;
            expected.push_back("AppendMenu " + std::to_string(flags) + " " + std::to_string(c.ids[i]) + " " +
                               texts.at(c.ids[i]));
        }
        // The order counts: Windows closes a popup on a click elsewhere when its owner is the
        // foreground window, so SetForegroundWindow has to precede TrackPopupMenu.
        expected.insert(expected.end(), {"SetMenuDefaultItem 0", "GetCursorPos", "SetForegroundWindow 77",
                                         "TrackPopupMenu 8 300,400 77", "DestroyMenu"});
        // The cast prints a number; a std::uint8_t would be streamed as a character.
        EXPECT_EQ(Calls(), expected) << "state " << int(c.state);
        // A menu that was created and not destroyed would leave this count above 0.
        EXPECT_EQ(fake::agentWorld().liveMenus, 0);
        // The bold first item is what a click does.
        EXPECT_EQ(DefaultCommand(c.state), c.ids.front());
    }
}

TEST_F(MenuTest, ExecuteRunsACommandOnlyWhenItsGuardHolds) {
    struct Case {
        std::uint32_t command;
        std::uint8_t state;
        bool writeMail, addressBook;
        // Compared as a prefix, so a row gives as much of the call as it needs: "ShellExecute"
        // matches whatever arguments follow.
        const char* firstCall;  // nullptr: nothing happens
    };
    // Settings, About and quit work without a running Thunderbird. Two mail rows switch on just
    // the other item's setting, which must not help. The last three ids are no commands: 0x10000 +
    // cmQuit would become cmQuit if it were cut to 16 bits.
    const Case cases[] = {
        {cmStart, stNotRunning, false, false, "ShellExecute"},
        {cmStart, stShown, false, false, nullptr},
        {cmHide, stShown, false, false, "PostMessage 500 274 61472"},
        {cmHide, stHidden, false, false, nullptr},
        {cmShow, stHidden, false, false, "ShowWindowAsync 500 5"},
        {cmShow, stShown, false, false, nullptr},
        {cmCloseTB, stShown, false, false, "SendMessageCallback 500 16"},
        {cmCloseTB, stHidden, false, false, "SendMessageCallback 500 16"},
        {cmCloseTB, stNotRunning, false, false, nullptr},
        {cmWriteMail, stShown, true, false, "ShellExecute open thunderbird.exe params=-compose"},
        {cmWriteMail, stShown, false, true, nullptr},
        {cmWriteMail, stNotRunning, true, true, nullptr},
        {cmAddressBook, stHidden, false, true, "ShellExecute open thunderbird.exe params=-addressbook"},
        {cmAddressBook, stHidden, true, false, nullptr},
        {cmAbout, stNotRunning, false, false, "MessageBox"},
        {cmSettings, stNotRunning, false, false, "ShellExecute open C:\\MPerch\\MPerch-Config.exe"},
        {cmSettings, stShown, false, false, "ShellExecute open C:\\MPerch\\MPerch-Config.exe"},
        {cmQuit, stNotRunning, false, false, "SendMessage 77 18"},
        {0, stShown, true, true, nullptr},
        {9, stShown, true, true, nullptr},
        {0x10000 + cmQuit, stShown, true, true, nullptr},
    };
    for (const Case& c : cases) {
        tb() = TThunderbird(agent);  // no start of an earlier row still on its way
        // State and Window are set after the fresh object is assigned, which would overwrite them.
        tb().State = c.state;
        tb().Window = 500;
        params().TBExe = "thunderbird.exe";
        params().MenuWriteMail = c.writeMail;
        params().MenuAddressBook = c.addressBook;
        fake::agentWorld().onSend = nullptr;  // the shutdown itself is tested elsewhere
        ClearCalls();
        // The guard itself: the dispatch brings the state up to date first (tested with the controller).
        agent.Menu->Execute(c.command);
        // A name here also lets longer calls through: "ShowWindow" has to admit "ShowWindowAsync"
        // for the cmShow row to pass.
        const auto calls = Calls({"ShellExecute", "SendMessage", "PostMessage", "ShowWindow", "MessageBox"});
        SCOPED_TRACE(testing::Message() << "command " << c.command << " state " << int(c.state));
        if (c.firstCall) {
            // ASSERT, not EXPECT: front() on an empty vector is undefined, so the test has to stop
            // here.
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls.front().compare(0, std::strlen(c.firstCall), c.firstCall), 0) << calls.front();
        } else {
            // The message is evaluated only when the check fails, and then the vector has a
            // front().
            EXPECT_TRUE(calls.empty()) << calls.front();
        }
    }
}

TEST_F(MenuTest, ACommandFromAMenuBuiltForAnOlderStateDoesNothing) {
    // The window exists but is hidden, so the check leads to stHidden, the state whose menu offers
    // cmShow.
    AddThunderbird(plat::kSwHide);
    tb().Check();
    ASSERT_EQ(tb().State, stHidden);
    // Thunderbird goes away while the menu is open, before any check; then the user picks "Show Thunderbird".
    fake::agentWorld().whileMenuOpen = [this] {
        RemoveWindows();
        // Popup has already recorded its own SetForegroundWindow 77 by now, which the filter below
        // would otherwise count as an action on Thunderbird.
        ClearCalls();
        Send(plat::kWmCommand, cmShow);
    };
    agent.Menu->Popup();
    EXPECT_TRUE(Calls({"ShowWindow", "SetForegroundWindow", "PostMessage", "SendMessage", "ShellExecute"}).empty());
    // The command was dropped because the state was looked at again on its arrival, not because
    // the menu lacked the item.
    EXPECT_EQ(tb().State, stNotRunning);
}

TEST_F(MenuTest, DefaultActionTogglesByState) {
    params().TBExe = "thunderbird.exe";
    tb().State = stNotRunning;
    agent.Menu->DefaultAction();
    // The state is already stShown although no window exists yet; the launch itself sets it.
    EXPECT_EQ(tb().State, stShown);  // launched
    const plat::Window w = AddThunderbird();
    tb().Check();
    agent.Menu->DefaultAction();
    EXPECT_EQ(tb().State, stHidden);  // minimised
    // The test plays Thunderbird's part and minimises the window. The next check sees that and
    // sends the hide, the call ending in 0.
    fake::agentWorld().showCmd[w] = plat::kSwShowMinimized;
    tb().Check();  // and hidden
    agent.Menu->DefaultAction();
    EXPECT_EQ(tb().State, stShown);  // restored
    const std::string n = std::to_string(w);
    EXPECT_EQ(Calls({"ShellExecute", "SendMessage", "PostMessage", "ShowWindow"}),
              (std::vector<std::string>{"ShellExecute open thunderbird.exe params=<null> dir='' show=1",
                                        "PostMessage " + n + " 274 61472 0", "ShowWindowAsync " + n + " 0",
                                        "ShowWindowAsync " + n + " 9"}));
}

TEST_F(MenuTest, AboutTextNamesTheProductAndTheTranslator) {
    TLang lang;
    EXPECT_EQ(AboutText(lang), "Mailperch 1.2\rby The Mailperch team");
    lang.TranslatedBy = "Jan Novak";
    EXPECT_EQ(AboutText(lang), "Mailperch 1.2\rby The Mailperch team\r\r Translation by Jan Novak");
    ClearCalls();
    // Uses the agent's own language object, not the local one above, so no translator appears in
    // the box.
    agent.Menu->ShowAbout();
    EXPECT_EQ(Calls({"MessageBox"}),
              std::vector<std::string>{"MessageBox 77 Mailperch 64 Mailperch 1.2\rby The Mailperch team"});
}

TEST_F(MenuTest, WithTheGuideBesideItTheAboutBoxHasAHelpButtonThatOpensIt) {
    fake::world().AddFile("C:\\MPerch\\MPerch-Guide.txt", "The user guide");
    agent.Lang->Load(params());
    ClearCalls();
    // The flags rise from 64 to 16448: the 16384 added is the Help button, there because the guide
    // file exists.
    Send(plat::kWmCommand, cmAbout);
    EXPECT_EQ(Calls({"MessageBox"}),
              std::vector<std::string>{"MessageBox 77 Mailperch 16448 Mailperch 1.2\rby The Mailperch team\r\rHelp opens "
                                       "the user guide, MPerch-Guide.txt."});
    // The box sends its owner WM_HELP when the button is pressed.
    ClearCalls();
    Send(plat::kWmHelp);
    EXPECT_EQ(Calls({"ShellExecute"}),
              std::vector<std::string>{"ShellExecute open C:\\MPerch\\MPerch-Guide.txt params=<null> dir=<null> show=1"});
    // Gone meanwhile: nothing is started.
    fake::world().files.clear();
    ClearCalls();
    // The file is looked for again at the press, so a box opened earlier cannot start a guide that
    // has gone.
    Send(plat::kWmHelp);
    EXPECT_TRUE(Calls({"ShellExecute"}).empty());
}

// "Settings..." starts this copy's dialog, or brings it to the front when it is open: another copy's dialog, of the
// same class and caption, edits another settings file.
TEST_F(MenuTest, SettingsStartsThisCopysDialogOrBringsItsOpenWindowForward) {
    struct Case {
        // Compared with the agent's own folder regardless of case: the lower-case path counts as
        // this copy, the one on D: does not.
        const char* program;  // the process of the open dialog; nullptr: none open
        const char* title;
        std::uint32_t showCmd;
        std::vector<std::string> calls;
    };
    const std::string start = "ShellExecute open C:\\MPerch\\MPerch-Config.exe params=<null> dir='C:\\MPerch\\' show=1";
    const Case cases[] = {
        {nullptr, "", plat::kSwShowNormal, {start}},
        {"C:\\MPerch\\MPerch-Config.exe", "M-Perch Configuration", plat::kSwShowNormal,
         {"AllowSetForegroundWindow of W", "SetForegroundWindow W"}},
        {"c:\\mperch\\mperch-config.exe", "M-Perch Configuration", plat::kSwShowMinimized,
         {"AllowSetForegroundWindow of W", "ShowWindowAsync W 9", "SetForegroundWindow W"}},
        {"D:\\Portable\\MPerch-Config.exe", "M-Perch Configuration", plat::kSwShowNormal, {start}},
        {"C:\\MPerch\\MPerch-Config.exe", "Some other box", plat::kSwShowNormal, {start}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program ? c.program : "none");
        // A dialog left from an earlier row would otherwise be found and brought forward in this
        // one.
        fake::world().windows.clear();
        fake::world().processes.clear();
        std::string w = "0";
        if (c.program) {
            fake::world().processes.push_back({4242, "MPerch-Config.exe", false, c.program});
            // The process id 4242 ties the window to the program path above; class and title alone
            // do not tell two copies apart.
            const plat::Window dialog = fake::world().AddWindow("#32770", c.title, 4242);
            fake::agentWorld().showCmd[dialog] = c.showCmd;
            w = std::to_string(dialog);
        }
        ClearCalls();
        Send(plat::kWmCommand, cmSettings);
        std::vector<std::string> expected;
        for (std::string call : c.calls) {
            // W stands for the handle, known only at run time. With handle 12,
            // "SetForegroundWindow W" is changed here at its end and "ShowWindowAsync W 9" becomes
            // "ShowWindowAsync 12 9" below.
            if (call.back() == 'W') call.replace(call.size() - 1, 1, w);
            const auto at = call.find(" W ");
            if (at != std::string::npos) call.replace(at + 1, 1, w);
            expected.push_back(call);
        }
        EXPECT_EQ(Calls({"ShellExecute", "AllowSetForegroundWindow", "ShowWindowAsync", "SetForegroundWindow"}), expected);
    }
}

}  // namespace
