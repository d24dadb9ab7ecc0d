// The unread count on the icon: the badge's text, the tooltip's lines and how the tray shows them.
#include <algorithm>
#include <string>
#include <vector>

#include "AgentFixture.h"
#include "MorkText.h"
#include "PlatBadge.h"
#include "PlatText.h"
#include "uUnreadIcon.h"

namespace {

TEST(UnreadBadge, OneToNinetyNineThenNinetyNinePlusAndNoneForZeroOrUnknown) {
    const struct {
        int total;
        const char* badge;
    } cases[] = {{-1, ""}, {0, ""}, {1, "1"}, {9, "9"}, {10, "10"}, {99, "99"}, {100, "99+"}, {123456, "99+"}};
    for (const auto& c : cases) EXPECT_EQ(BadgeText(c.total), c.badge) << c.total;
}

// The badge at 16 px, drawn from the pixel font: '.' the picture, 'o' outline, '#' fill, 'W' the digits.
std::vector<std::string> PixelBadgeArt(const std::string& text, int size = 16) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size * size), 0x00123456);
    if (!plat::PaintPixelBadge(pixels, size, text, 0xD01E26, 0xFFFFFE, 0xFFFFFF)) return {};
    std::vector<std::string> rows;
    for (int y = 0; y < size; ++y) {
        std::string row;
        for (int x = 0; x < size; ++x) {
            switch (pixels[static_cast<std::size_t>(y * size + x)]) {
            case 0x00123456: row += '.'; break;
            case 0xFFD01E26: row += '#'; break;
            case 0xFFFFFFFE: row += 'o'; break;
            case 0xFFFFFFFF: row += 'W'; break;
            default: row += '?';
            }
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(UnreadBadge, AtSixteenPixelsNinetyNinePlusIsDrawnFromThePixelFontAndFits) {
    const std::vector<std::string> art = PixelBadgeArt("99+");
    ASSERT_EQ(art.size(), 16u);
    for (int y = 0; y < 7; ++y) EXPECT_EQ(art[static_cast<std::size_t>(y)], std::string(16, '.'));
    EXPECT_EQ(std::vector<std::string>(art.begin() + 7, art.end()), (std::vector<std::string>{
                                                                        "..ooooooooooooo.",
                                                                        ".oo###########oo",
                                                                        ".o#WWW#WWW#####o",
                                                                        ".o#W#W#W#W##W##o",
                                                                        ".o#WWW#WWW#WWW#o",
                                                                        ".o###W###W##W##o",
                                                                        ".o#WWW#WWW#####o",
                                                                        ".oo###########oo",
                                                                        "..ooooooooooooo.",
                                                                    }));
    // One digit: a round badge in the corner, the digit in its middle.
    const std::vector<std::string> one = PixelBadgeArt("7");
    ASSERT_EQ(one.size(), 16u);
    EXPECT_EQ(one[7], "........ooooooo.");
    EXPECT_EQ(one[9], ".......o##WWW##o");
    // Nothing it cannot draw, and nothing wider than the icon: the caller falls back to a font.
    EXPECT_TRUE(PixelBadgeArt("").empty());
    EXPECT_TRUE(PixelBadgeArt("9a").empty());
    EXPECT_TRUE(PixelBadgeArt("99+", 14).empty());
}

std::size_t Units(const std::string& text) { return plat::Utf8ToUtf16(text).size(); }

TEST(UnreadTip, FirstLineStaysThenTheCountThenAccountsWhileTheyFitWhole) {
    const std::vector<TAccountCount> two = {{"Work", 3}, {"Home", 2}};
    const std::string longName(100, 'n');
    // "𝄞" takes two UTF-16 units: a name made of them ends between characters or not at all.
    std::string clefs;
    for (int i = 0; i < 60; ++i) clefs += "\xF0\x9D\x84\x9E";
    const struct {
        const char* what;
        int total;
        std::vector<TAccountCount> accounts;
        std::string unreadText;
        std::string tip;
    } cases[] = {
        {"unknown", -1, two, "%1 unread", "Mailperch"},
        {"zero", 0, two, "%1 unread", "Mailperch"},
        {"two accounts", 5, two, "%1 unread", "Mailperch\n5 unread\nWork: 3\nHome: 2"},
        {"the full number, not the badge's", 1234, {{"Work", 1234}}, "%1 unread", "Mailperch\n1234 unread\nWork: 1234"},
        {"an account that cannot be counted", 3, {{"Work", 3}, {"Old", -1}}, "Ungelesen: %1",
         "Mailperch\nUngelesen: 3\nWork: 3\nOld: ?"},
        {"the second account does not fit whole", 7, {{"Work", 7}, {longName, 0}}, "%1 unread",
         "Mailperch\n7 unread\nWork: 7\n1 more"},
        {"later accounts are not skipped to fill the gap", 7, {{longName + longName, 6}, {"B", 1}}, "%1 unread",
         "Mailperch\n7 unread\n2 more"},
        {"a translation too long alone is cut", 2, two, std::string(200, 'x') + " %1",
         "Mailperch\n" + std::string(127 - 10, 'x')},
        {"cut between characters", 2, {}, clefs + " %1",
         "Mailperch\n" + clefs.substr(0, 58 * 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tip = UnreadTip(c.total, c.accounts, c.unreadText);
        EXPECT_EQ(tip, c.tip);
        EXPECT_LE(Units(tip), 127u);
        EXPECT_TRUE(plat::IsUtf8(tip));
    }
}

TEST(UnreadTip, TheLastAccountThatFitsExactlyIsShown) {
    // "Mailperch" (9), "\n5 unread" (9), "\n" + name + ": 5": the name fills the tip to its 127th unit.
    const std::string name(127 - 9 - 9 - 1 - 3, 'a');
    EXPECT_EQ(Units(UnreadTip(5, {{name, 5}}, "%1 unread")), 127u);
    EXPECT_EQ(UnreadTip(5, {{name + "a", 5}}, "%1 unread"), "Mailperch\n5 unread\n1 more");
}

// Twelve accounts, only the last with mail: it comes first, the empty ones fill what room is left, and the
// last line says how many were left out.
TEST(UnreadTip, AccountsWithMailFirstAndHowManyMoreWhenCut) {
    std::vector<TAccountCount> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back({"account" + std::to_string(i) + "@example.org", i == 12 ? 4 : 0});
    const std::string tip = UnreadTip(4, twelve, "%1 unread", "%1 more");
    EXPECT_EQ(tip.substr(0, tip.find('\n', 19)), "Mailperch\n4 unread\naccount12@example.org: 4");
    EXPECT_LE(Units(tip), 127u);
    const std::size_t shownZero = static_cast<std::size_t>(std::count(tip.begin(), tip.end(), '\n')) - 3;
    EXPECT_EQ(tip.substr(tip.rfind('\n') + 1), std::to_string(11 - shownZero) + " more");
    EXPECT_GE(shownZero, 1u);

    const struct {
        const char* what;
        std::vector<TAccountCount> accounts;
        std::string tip;
    } cases[] = {
        {"most first, the list's order on a tie", {{"A", 1}, {"B", 0}, {"C", 5}, {"D", 1}, {"E", -1}},
         "Mailperch\n7 unread\nC: 5\nA: 1\nD: 1\nE: ?\nB: 0"},
        {"a translated more line", {{std::string(110, 'n'), 0}, {"W", 7}}, "Mailperch\n7 unread\nW: 7\nnoch 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UnreadTip(7, c.accounts, "%1 unread", "noch %1"), c.tip);
    }
}

using UnreadTrayTest = AgentTest;

const std::string kRecordStart = " window=77 id=1 flags=7 callback=1034 tip=";

TEST_F(UnreadTrayTest, ABadgeIsDrawnOnBothPicturesOnceAndShownWithItsTip) {
    tb().State = stHidden;
    agent.Tray->UpdateIcon();
    ClearCalls();
    agent.Tray->SetUnread("5", "Mailperch\n5 unread");
    EXPECT_EQ(Calls({"DrawBadge", "Shell_NotifyIcon"}),
              (std::vector<std::string>{"DrawBadge ON 16 5", "DrawBadge OFF 16 5",
                                        "Shell_NotifyIcon MODIFY icon=ON+5" + kRecordStart + "Mailperch\n5 unread"}));

    // The same again: nothing is drawn, the shell is not called.
    ClearCalls();
    agent.Tray->SetUnread("5", "Mailperch\n5 unread");
    EXPECT_TRUE(Calls({"DrawBadge", "Shell_NotifyIcon"}).empty());

    // Only the tip changed (an account's line): no drawing.
    agent.Tray->SetUnread("5", "Mailperch\n5 unread\nWork: 5");
    EXPECT_EQ(Calls({"DrawBadge", "Shell_NotifyIcon"}),
              (std::vector<std::string>{"Shell_NotifyIcon MODIFY icon=ON+5" + kRecordStart + "Mailperch\n5 unread\nWork: 5"}));

    // Thunderbird closed: the not-running picture carries the same badge, drawn already.
    ClearCalls();
    tb().State = stNotRunning;
    agent.Tray->UpdateIcon();
    EXPECT_EQ(Calls({"DrawBadge", "Shell_NotifyIcon"}),
              (std::vector<std::string>{"Shell_NotifyIcon MODIFY icon=OFF+5" + kRecordStart + "Mailperch\n5 unread\nWork: 5"}));

    // Read: the plain picture and tip, and the badged pictures go.
    ClearCalls();
    agent.Tray->SetUnread("", "Mailperch");
    EXPECT_EQ(Calls({"DrawBadge", "Shell_NotifyIcon", "DestroyIcon"}),
              (std::vector<std::string>{"DestroyIcon ON+5", "DestroyIcon OFF+5",
                                        "Shell_NotifyIcon MODIFY icon=OFF" + kRecordStart + "Mailperch"}));
}

TEST_F(UnreadTrayTest, ShellRestartDpiChangeAndNoIconKeepTheBadge) {
    tb().State = stHidden;
    agent.Tray->UpdateIcon();
    agent.Tray->SetUnread("99+", "Mailperch\n120 unread");

    ClearCalls();
    fake::ShellRestarted();
    agent.Tray->TaskbarRecreated();
    EXPECT_EQ(Calls({"Shell_NotifyIcon"}),
              (std::vector<std::string>{"Shell_NotifyIcon ADD icon=ON+99+" + kRecordStart + "Mailperch\n120 unread"}));

    // 200 %: the pictures are loaded at 32 px and the badge drawn on them at that size.
    ClearCalls();
    agent.Tray->DpiChanged(192);
    EXPECT_EQ(Calls({"DrawBadge", "Shell_NotifyIcon"}),
              (std::vector<std::string>{"DrawBadge ON32 32 99+", "DrawBadge OFF32 32 99+",
                                        "Shell_NotifyIcon MODIFY icon=ON32+99+" + kRecordStart + "Mailperch\n120 unread"}));

    // Shown with NoIconShow: no icon, no shell call; the count waits for the icon's return.
    tb().State = stShown;
    params().NoIconShow = true;
    agent.Tray->UpdateIcon();
    ClearCalls();
    agent.Tray->SetUnread("7", "Mailperch\n7 unread");
    EXPECT_TRUE(Calls({"Shell_NotifyIcon"}).empty());
    tb().State = stHidden;
    agent.Tray->UpdateIcon();
    EXPECT_EQ(Calls({"Shell_NotifyIcon"}),
              (std::vector<std::string>{"Shell_NotifyIcon ADD icon=ON32+7" + kRecordStart + "Mailperch\n7 unread"}));

    agent.Tray->Destroy();
    EXPECT_TRUE(fake::agentWorld().liveIcons.empty());
}

TEST_F(UnreadTrayTest, ABadgeThatCannotBeDrawnLeavesThePlainPictureWithTheTip) {
    tb().State = stHidden;
    agent.Tray->UpdateIcon();
    fake::agentWorld().badgeFails = true;
    ClearCalls();
    agent.Tray->SetUnread("3", "Mailperch\n3 unread");
    EXPECT_EQ(Calls({"Shell_NotifyIcon"}),
              (std::vector<std::string>{"Shell_NotifyIcon MODIFY icon=ON" + kRecordStart + "Mailperch\n3 unread"}));
}

// The agent's side of following the count: a profile in the in-memory platform, its summary files appended to
// as Thunderbird appends, and the waiting thread's notices and the timers delivered as the message loop would.
class UnreadWatchTest : public AgentTest {
protected:
    const std::string work = "C:\\Profile\\ImapMail\\mail.example.org\\INBOX.msf";
    const std::string home = "C:\\Profile\\Mail\\Local Folders\\Inbox.msf";

    void SetUp() override {
        AgentTest::SetUp();
        agent.Started = false;
        for (const char* folder : {"C:\\Profile", "C:\\Profile\\ImapMail", "C:\\Profile\\ImapMail\\mail.example.org",
                                   "C:\\Profile\\Mail", "C:\\Profile\\Mail\\Local Folders"})
            fake::world().AddFolder(folder);
        fake::world().AddFile("C:\\Profile\\prefs.js",
                              "user_pref(\"mail.accountmanager.accounts\", \"account1,account2\");\n"
                              "user_pref(\"mail.account.account1.server\", \"server1\");\n"
                              "user_pref(\"mail.account.account2.server\", \"server2\");\n"
                              "user_pref(\"mail.server.server1.type\", \"imap\");\n"
                              "user_pref(\"mail.server.server1.hostname\", \"mail.example.org\");\n"
                              "user_pref(\"mail.server.server1.name\", \"Work\");\n"
                              "user_pref(\"mail.server.server1.directory-rel\", \"[ProfD]ImapMail/mail.example.org\");\n"
                              "user_pref(\"mail.server.server2.type\", \"none\");\n"
                              "user_pref(\"mail.server.server2.hostname\", \"Local Folders\");\n"
                              "user_pref(\"mail.server.server2.name\", \"Home\");\n"
                              "user_pref(\"mail.server.server2.directory-rel\", \"[ProfD]Mail/Local Folders\");\n");
        fake::world().AddFile(work, mork_text::SummaryFile(5));
        fake::world().AddFile(home, mork_text::SummaryFile(2));
    }
    void TearDown() override {
        AgentTest::TearDown();
        // Whatever the path, the teardown ends the waiting thread before any watch it waits on closes.
        EXPECT_TRUE(fake::agentWorld().liveWaiters.empty());
        EXPECT_TRUE(fake::agentWorld().liveWatches.empty());
        EXPECT_EQ(fake::agentWorld().closedWhileWaited, 0);
    }
    void Start(const std::string& settings = "") {
        Settings("ProfilePath=C:\\Profile\r\nHotkey=0\r\nCheckInterval=60000\r\n" + settings);
        Send(plat::kWmCreate);
    }
    static void Append(const std::string& path, const std::string& bytes) {
        fake::world().AddFile(path, fake::world().FileContent(path) + bytes);
    }
    // The watches the waiting thread waits on, in the order it reports them.
    static std::vector<void*> Waited() {
        const auto* waiter = fake::LiveWaiter();
        return waiter ? waiter->watches : std::vector<void*>{};
    }
    std::vector<std::string> Folders() const { return agent.Unread->Source().WatchFolders(); }
    // The index the waiting thread would report for that folder's watch.
    static std::size_t IndexOf(const std::string& folder) {
        const auto waited = Waited();
        return static_cast<std::size_t>(std::find(waited.begin(), waited.end(), fake::WatchOf(folder)) - waited.begin());
    }
    // What the waiting thread posts when that folder's watch fires (and was re-armed or not).
    void Notice(const std::string& folder, bool rearmed = true) {
        const auto* waiter = fake::LiveWaiter();
        ASSERT_NE(waiter, nullptr);
        Send(kUnreadWatchMessage, IndexOf(folder), plat::WatchNotice(waiter->tag, rearmed));
    }
    static std::string LastTip() {
        const auto calls = Calls({"Shell_NotifyIcon"});
        if (calls.empty()) return "(none)";
        return calls.back().substr(calls.back().find("tip=") + 4);
    }
};

TEST_F(UnreadWatchTest, EachCountedFolderIsWatchedByOneThreadAndTheCountShownAtStart) {
    Start();
    ASSERT_EQ(Folders().size(), 2u);
    for (const std::string& folder : Folders()) EXPECT_NE(fake::WatchOf(folder), nullptr) << folder;
    // One thread waits on both and posts to the agent window.
    EXPECT_EQ(Waited().size(), 2u);
    const auto started = Calls({"StartWatchThread"});
    const std::string posting = "StartWatchThread window=77 msg=" + std::to_string(kUnreadWatchMessage) + " tag=";
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].substr(0, posting.size()), posting);
    EXPECT_TRUE(Calls({"SetTimer 77 5"}).empty()) << "no slow look where notices come";
    EXPECT_EQ(LastTip(), "Mailperch\n7 unread\nWork: 5\nHome: 2");
    EXPECT_EQ(Calls({"Shell_NotifyIcon"}).back().substr(0, 31), "Shell_NotifyIcon MODIFY icon=OF");
    EXPECT_NE(Calls({"Shell_NotifyIcon"}).back().find("icon=OFF+7 "), std::string::npos);
    // The teardown ends the thread, then closes every watch.
    ClearCalls();
    agent.FreeObjects();
    const auto calls = Calls({"EndWatchThread", "FindCloseChangeNotification"});
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].substr(0, 14), "EndWatchThread");
}

TEST_F(UnreadWatchTest, ABurstOfNoticesIsReadOnceSettledAndAHalfWrittenGroupWaitsForItsEnd) {
    Start();
    ASSERT_EQ(Folders().size(), 2u);
    ClearCalls();
    Append(work, mork_text::Group(2, 6));
    Notice(Folders()[0]);
    Append(work, mork_text::Group(3, 8));
    Notice(Folders()[0]);
    // One settle timer for the burst, nothing read or shown before it fires, and the thread waits on as it was.
    EXPECT_EQ(Calls({"SetTimer", "Shell_NotifyIcon", "StartWatchThread", "EndWatchThread"}),
              (std::vector<std::string>{"SetTimer 77 4 300"}));
    Send(plat::kWmTimer, kUnreadSettleTimer);
    EXPECT_EQ(Calls({"KillTimer"}), std::vector<std::string>{"KillTimer 77 4"});
    EXPECT_EQ(LastTip(), "Mailperch\n10 unread\nWork: 8\nHome: 2");

    ClearCalls();
    Append(work, mork_text::Group(4, 9, false));
    Notice(Folders()[0]);
    Send(plat::kWmTimer, kUnreadSettleTimer);
    EXPECT_TRUE(Calls({"Shell_NotifyIcon"}).empty()) << "a group not yet closed counts for nothing";
    Append(work, "@$$}4}@\n");
    Notice(Folders()[0]);
    Send(plat::kWmTimer, kUnreadSettleTimer);
    EXPECT_EQ(LastTip(), "Mailperch\n11 unread\nWork: 9\nHome: 2");
}

TEST_F(UnreadWatchTest, ANoticeQueuedByAThreadThatHasEndedIsReadButTouchesNoWatch) {
    Start();
    ASSERT_NE(fake::LiveWaiter(), nullptr);
    const std::uint32_t oldTag = fake::LiveWaiter()->tag;
    // Read again (the dialog saved the settings): a new thread on new watches; the old one's notice still queued.
    agent.Unread->Configure();
    ASSERT_NE(fake::LiveWaiter(), nullptr);
    EXPECT_NE(fake::LiveWaiter()->tag, oldTag);
    ClearCalls();
    Append(work, mork_text::Group(2, 6));
    Send(kUnreadWatchMessage, 0, plat::WatchNotice(oldTag, false));
    EXPECT_EQ(Calls({"SetTimer", "StartWatchThread", "EndWatchThread", "FindCloseChangeNotification"}),
              (std::vector<std::string>{"SetTimer 77 4 300"}));
    EXPECT_EQ(Waited().size(), 2u);
    Send(plat::kWmTimer, kUnreadSettleTimer);
    EXPECT_EQ(LastTip(), "Mailperch\n8 unread\nWork: 6\nHome: 2");
}

TEST_F(UnreadWatchTest, WhereNoticesMayNotComeASlowLookEvery30sTakesOver) {
    enum class Trouble { Unwatchable, RearmFails, WaitFails, NoThread };
    for (Trouble trouble : {Trouble::Unwatchable, Trouble::RearmFails, Trouble::WaitFails, Trouble::NoThread}) {
        SCOPED_TRACE(static_cast<int>(trouble));
        TearDown();
        SetUp();
        if (trouble == Trouble::Unwatchable) fake::agentWorld().unwatchable = {"mail.example.org"};
        if (trouble == Trouble::NoThread) fake::agentWorld().waiterFails = true;
        Start();
        ASSERT_EQ(Folders().size(), 2u);
        if (trouble == Trouble::RearmFails) Notice(Folders()[0], false);
        if (trouble == Trouble::WaitFails) Send(kUnreadWatchMessage, plat::kWatchWaitFailed, plat::WatchNotice(fake::LiveWaiter()->tag, false));
        EXPECT_EQ(Calls({"SetTimer 77 5"}), std::vector<std::string>{"SetTimer 77 5 30000"});
        // What is still watched has a thread of its own again; nothing else is waited on.
        const std::size_t left = trouble == Trouble::Unwatchable || trouble == Trouble::RearmFails ? 1u : 0u;
        EXPECT_EQ(Waited().size(), left);
        EXPECT_EQ(fake::agentWorld().liveWatches.size(), left);
        // The look reads what was appended, with no notice at all.
        Append(home, mork_text::Group(2, 4));
        Send(plat::kWmTimer, kUnreadSlowTimer);
        EXPECT_EQ(LastTip(), "Mailperch\n9 unread\nWork: 5\nHome: 4");
        // Each look tries the lost watches again: where they open, the notices take over once more.
        const bool back = trouble == Trouble::RearmFails || trouble == Trouble::WaitFails;
        EXPECT_EQ(Waited().size(), back ? 2u : trouble == Trouble::Unwatchable ? 1u : 0u);
        EXPECT_EQ(agent.Unread->SlowLook(), !back);
        EXPECT_EQ(Calls({"KillTimer 77 5"}).size(), back ? 1u : 0u);
    }
}

// The agent starts at logon, often before Thunderbird has ever run and made its profile; the settings are not
// read again, so a look finds the profile once Thunderbird has written it.
TEST_F(UnreadWatchTest, AProfileNotFoundAtStartIsLookedForUntilThunderbirdMakesIt) {
    Settings("Hotkey=0\r\nCheckInterval=60000\r\n");
    Send(plat::kWmCreate);
    EXPECT_EQ(agent.Unread->Source().ProfileWhy(), TProfileWhy::NoProfilesIni);
    EXPECT_EQ(Calls({"SetTimer 77 5"}), std::vector<std::string>{"SetTimer 77 5 30000"});
    EXPECT_EQ(LastTip(), "Mailperch");
    Send(plat::kWmTimer, kUnreadSlowTimer);
    EXPECT_TRUE(Calls({"KillTimer 77 5"}).empty());

    fake::world().AddFile(fake::world().appData + "\\Thunderbird\\profiles.ini",
                          "[Profile0]\nName=default\nIsRelative=0\nPath=C:\\Profile\nDefault=1\n");
    Send(plat::kWmTimer, kUnreadSlowTimer);
    EXPECT_EQ(LastTip(), "Mailperch\n7 unread\nWork: 5\nHome: 2");
    EXPECT_EQ(Waited().size(), 2u);
    EXPECT_EQ(Calls({"KillTimer 77 5"}).size(), 1u) << "the notices take over";
}

TEST_F(UnreadWatchTest, UnreadShowOffReadsAndWatchesNothingAndReadingTheSettingsAgainFollows) {
    Start("UnreadShow=0\r\n");
    EXPECT_TRUE(Calls({"FindFirstChangeNotification", "StartWatchThread", "DrawBadge", "SetTimer 77 4", "SetTimer 77 5"}).empty());
    EXPECT_EQ(LastTip(), "Mailperch");

    // Turned on: the count is read, watched and shown at once.
    params().UnreadShow = true;
    params().ProfilePath = "C:\\Profile";
    agent.Unread->Configure();
    EXPECT_EQ(Waited().size(), 2u);
    EXPECT_EQ(LastTip(), "Mailperch\n7 unread\nWork: 5\nHome: 2");

    // Off again: the thread ends, the watches close, the badge goes; a notice still queued is ignored.
    ClearCalls();
    const std::uint32_t tag = fake::LiveWaiter()->tag;
    params().UnreadShow = false;
    agent.Unread->Configure();
    EXPECT_TRUE(fake::agentWorld().liveWaiters.empty());
    EXPECT_TRUE(fake::agentWorld().liveWatches.empty());
    EXPECT_EQ(LastTip(), "Mailperch");
    EXPECT_EQ(Calls({"DestroyIcon"}), (std::vector<std::string>{"DestroyIcon ON+7", "DestroyIcon OFF+7"}));
    Send(kUnreadWatchMessage, 0, plat::WatchNotice(tag, true));
    EXPECT_TRUE(Calls({"SetTimer 77 4"}).empty());
}

}  // namespace
