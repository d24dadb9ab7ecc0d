/*
 * Drives the agent's popup menu on a fake platform that logs the calls made to it. A test sets
 * Thunderbird's state and the two menu settings, opens the menu or hands it a command, then
 * compares the log with the expected text. Building the menu, running a command, the default
 * action and the about box are covered separately, and one test sends a command through the window
 * message while the menu is still open. The log grows until ClearCalls, so a test that judges a
 * single step clears it after its setup.
 */
#include <cstring>
#include <map>

#include "AgentFixture.h"

namespace {

using MenuTest = AgentTest;

// The whole log of one popup is compared, so an extra, missing or reordered call fails. Row
// {stShown, true, false} expects Hide as the default item, Close and Write Mail, then the
// separator, About and Quit.
TEST_F(MenuTest, PopupItemsFollowTheStateAndTheTwoMenuSettings) {
    struct Case {
        std::uint8_t state;
        bool writeMail, addressBook;
        std::vector<std::uint32_t> ids;  // 0 is the separator
    };
    const Case cases[] = {
        {stNotRunning, true, true, {cmStart, 0, cmAbout, cmQuit}},
        {stShown, false, false, {cmHide, cmCloseTB, 0, cmAbout, cmQuit}},
        {stShown, true, false, {cmHide, cmCloseTB, cmWriteMail, 0, cmAbout, cmQuit}},
        {stShown, true, true, {cmHide, cmCloseTB, cmWriteMail, cmAddressBook, 0, cmAbout, cmQuit}},
        {stHidden, false, true, {cmShow, cmCloseTB, cmAddressBook, 0, cmAbout, cmQuit}},
    };
    agent.Lang->Load(params());
    // Id 0 needs its empty entry, because texts.at throws for an id it does not hold.
    const std::map<std::uint32_t, std::string> texts = {
        {cmStart, "Start Thunderbird"},   {cmHide, "Hide Thunderbird"}, {cmShow, "Show Thunderbird"},
        {cmCloseTB, "Close Thunderbird"}, {cmWriteMail, "Write Mail"},  {cmAddressBook, "Open Address Book"},
        {cmAbout, "About M-Perch"},       {cmQuit, "Close M-Perch"},    {0, ""}};
    for (const Case& c : cases) {
        tb().State = c.state;
        params().MenuWriteMail = c.writeMail;
        params().MenuAddressBook = c.addressBook;
        ClearCalls();
        agent.Menu->Popup();
        std::vector<std::string> expected = {"CreatePopupMenu"};
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            // Being first wins over the id: {cmStart, 0, cmAbout, cmQuit} gives kMfDefault,
            // kMfSeparator, 0, 0.
            const std::uint32_t flags = i == 0 ? plat::kMfDefault : c.ids[i] == 0 ? plat::kMfSeparator : 0;
            expected.push_back("AppendMenu " + std::to_string(flags) + " " + std::to_string(c.ids[i]) + " " +
                               texts.at(c.ids[i]));
        }
        // SetForegroundWindow must come before TrackPopupMenu, or Windows leaves the menu open
        // when the user clicks elsewhere. DestroyMenu comes last, once the choice is made.
        expected.insert(expected.end(), {"SetMenuDefaultItem 0", "GetCursorPos", "SetForegroundWindow 77",
                                         "TrackPopupMenu 8 300,400 77", "DestroyMenu"});
        EXPECT_EQ(Calls(), expected) << "state " << int(c.state);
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
        const char* firstCall;  // nullptr: nothing happens
    };
    // The last row is a value that would become cmQuit if it were cut to 16 bits; it must do
    // nothing.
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
        {cmQuit, stNotRunning, false, false, "SendMessage 77 18"},
        {0, stShown, true, true, nullptr},
        {9, stShown, true, true, nullptr},
        {0x10000 + cmQuit, stShown, true, true, nullptr},
    };
    for (const Case& c : cases) {
        tb() = TThunderbird(agent);  // no start of an earlier row still on its way
        tb().State = c.state;
        // Set for the stNotRunning rows too, so the state decides there and not a missing handle.
        tb().Window = 500;
        params().TBExe = "thunderbird.exe";
        params().MenuWriteMail = c.writeMail;
        params().MenuAddressBook = c.addressBook;
        fake::agentWorld().onSend = nullptr;  // the shutdown itself is tested elsewhere
        ClearCalls();
        // The guard itself: the dispatch brings the state up to date first (tested with the controller).
        agent.Menu->Execute(c.command);
        // The filter goes by how a name begins: "ShowWindow" has to let ShowWindowAsync through,
        // "SendMessage" also SendMessageCallback.
        const auto calls = Calls({"ShellExecute", "SendMessage", "PostMessage", "ShowWindow", "MessageBox"});
        SCOPED_TRACE(testing::Message() << "command " << c.command << " state " << int(c.state));
        if (c.firstCall) {
            // Ends the test on an empty log, since front() below needs an element.
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls.front().compare(0, std::strlen(c.firstCall), c.firstCall), 0) << calls.front();
        } else {
            EXPECT_TRUE(calls.empty()) << calls.front();
        }
    }
}

TEST_F(MenuTest, ACommandFromAMenuBuiltForAnOlderStateDoesNothing) {
    AddThunderbird(plat::kSwHide);
    tb().Check();
    // Show must be a valid command when the menu opens, or the final checks would pass without the
    // state having changed.
    ASSERT_EQ(tb().State, stHidden);
    // Thunderbird goes away while the menu is open, before any check; then the user picks "Show Thunderbird".
    fake::agentWorld().whileMenuOpen = [this] {
        RemoveWindows();
        ClearCalls();
        Send(plat::kWmCommand, cmShow);
    };
    agent.Menu->Popup();
    EXPECT_TRUE(Calls({"ShowWindow", "SetForegroundWindow", "PostMessage", "SendMessage", "ShellExecute"}).empty());
    EXPECT_EQ(tb().State, stNotRunning);
}

TEST_F(MenuTest, DefaultActionTogglesByState) {
    params().TBExe = "thunderbird.exe";
    tb().State = stNotRunning;
    agent.Menu->DefaultAction();
    EXPECT_EQ(tb().State, stShown);  // launched
    const plat::Window w = AddThunderbird();
    tb().Check();
    agent.Menu->DefaultAction();
    EXPECT_EQ(tb().State, stHidden);  // minimised
    // The fake window has only been posted the minimise, so the test puts it in the minimised
    // state itself.
    fake::agentWorld().showCmd[w] = plat::kSwShowMinimized;
    tb().Check();  // and hidden
    agent.Menu->DefaultAction();
    EXPECT_EQ(tb().State, stShown);  // restored
    const std::string n = std::to_string(w);
    // The log is not cleared between the clicks, so this is the order of the whole run: start,
    // minimise, hide after the check, restore.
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
    agent.Menu->ShowAbout();
    EXPECT_EQ(Calls(), std::vector<std::string>{"MessageBox 77 Mailperch 64 Mailperch 1.2\rby The Mailperch team"});
}

}  // namespace
