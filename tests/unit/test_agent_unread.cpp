// The unread count on the icon: the badge's text, the tooltip's lines and how the tray shows them.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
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

// The count thread's decisions: rows of (memory, what was seen, event) -> (memory, effects).
TEST(UnreadDecisions, NoticesSettleTheNetStampsAndSlowLooksTakeOverWhereNoticesMayNotCome) {
    using Ev = TUnreadEvent;
    struct Row {
        const char* name;
        TUnreadMemory before;
        TUnreadSeen seen;
        Ev event;
        TUnreadMemory after;
        TUnreadEffects effects;
    };
    const auto memory = [](bool settling, std::uint32_t settleAt, std::vector<std::string> noticed, bool lookAll,
                           std::uint32_t netAt, bool slow = false, std::uint32_t slowAt = 0) {
        TUnreadMemory m;
        m.settling = settling;
        m.settleAt = settleAt;
        m.noticed = std::move(noticed);
        m.lookAll = lookAll;
        m.netAt = netAt;
        m.slow = slow;
        m.slowAt = slowAt;
        return m;
    };
    const auto seen = [](std::uint32_t now, std::size_t watch = 0, std::string folder = "", bool slow = false) {
        TUnreadSeen s;
        s.now = now;
        s.watch = watch;
        s.folder = std::move(folder);
        s.slowNeeded = slow;
        return s;
    };
    const auto effects = [](std::uint32_t waitMs, auto&& set) {
        TUnreadEffects e;
        e.waitMs = waitMs;
        set(e);
        return e;
    };
    const auto none = [](TUnreadEffects&) {};
    const std::uint32_t net = 1000 + kUnreadNetMs;  // the net's first deadline after a start at 1000
    const TUnreadMemory idle = memory(false, 0, {}, false, net);
    const Row rows[] = {
        {"start: the first read, the net in its period", memory(true, 9, {"x"}, true, 9, true, 9), seen(1000), Ev::Start,
         memory(false, 0, {}, false, net), effects(kUnreadNetMs, [](TUnreadEffects& e) { e.firstRead = true; })},
        {"a notice: the look waits for the burst to settle", idle, seen(2000, 1, "A"), Ev::Changed,
         memory(true, 2300, {"A"}, false, net), effects(300, none)},
        {"more notices: the same wait, each folder once", memory(true, 2300, {"A"}, false, net), seen(2200, 0, "B"),
         Ev::Changed, memory(true, 2300, {"A", "B"}, false, net), effects(100, none)},
        {"", memory(true, 2300, {"A", "B"}, false, net), seen(2250, 1, "A"), Ev::Changed,
         memory(true, 2300, {"A", "B"}, false, net), effects(50, none)},
        {"settled: the noticed folders only", memory(true, 2300, {"A", "B"}, false, net), seen(2301), Ev::Time, idle,
         effects(net - 2301, [](TUnreadEffects& e) { e.lookIn = {"A", "B"}; })},
        {"woken early: nothing is due", memory(true, 2300, {"A"}, false, net), seen(2100), Ev::Time,
         memory(true, 2300, {"A"}, false, net), effects(200, none)},
        {"the net: every file stamped, the next a period later", idle, seen(net), Ev::Time, memory(false, 0, {}, false, net + kUnreadNetMs),
         effects(kUnreadNetMs, [](TUnreadEffects& e) { e.stamp = true; })},
        {"a watch gone: dropped, then everything looked at", idle, seen(3000, 2), Ev::Lost,
         memory(true, 3300, {}, true, net),
         effects(300, [](TUnreadEffects& e) { e.dropWatch = true; e.dropIndex = 2; })},
        {"a second watch gone while settling: the look waits no longer", memory(true, 3100, {"A"}, false, net),
         seen(3000, 0), Ev::Lost, memory(true, 3100, {"A"}, true, net),
         effects(100, [](TUnreadEffects& e) { e.dropWatch = true; })},
        {"everything, and no stamp on top of it", memory(true, net, {"A"}, true, net), seen(net), Ev::Time,
         memory(false, 0, {}, false, net + kUnreadNetMs), effects(kUnreadNetMs, [](TUnreadEffects& e) { e.lookAll = true; })},
        {"a look that needs slow looks: the next in 30 s", idle, seen(4000, 0, "", true), Ev::Looked,
         memory(false, 0, {}, false, net, true, 34000), effects(net - 4000, none)},
        {"", memory(false, 0, {}, false, 35000, true, 34000), seen(34000), Ev::Time,
         memory(false, 0, {}, false, 35000, true, 64000), effects(1000, [](TUnreadEffects& e) { e.lookAll = true; })},
        {"slow looks stay while needed, from the first", memory(false, 0, {}, false, net, true, 34000),
         seen(5000, 0, "", true), Ev::Looked, memory(false, 0, {}, false, net, true, 34000), effects(net - 5000, none)},
        {"a look that needs none ends them", memory(false, 0, {}, false, net, true, 34000), seen(5000), Ev::Looked,
         idle, effects(net - 5000, none)},
        {"the tick count wraps", memory(false, 0, {}, false, 0x100u), seen(0xFFFFFF00u), Ev::Time,
         memory(false, 0, {}, false, 0x100u), effects(0x200u, none)},
        {"", memory(false, 0, {}, false, 0x100u), seen(0x101u), Ev::Time, memory(false, 0, {}, false, 0x100u + 1 + kUnreadNetMs),
         effects(kUnreadNetMs, [](TUnreadEffects& e) { e.stamp = true; })},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TUnreadStep step = DecideUnread(row.before, row.seen, row.event);
        EXPECT_TRUE(step.memory == row.after) << "settling " << step.memory.settling << " at " << step.memory.settleAt
                                              << " lookAll " << step.memory.lookAll << " net " << step.memory.netAt
                                              << " slow " << step.memory.slow << " at " << step.memory.slowAt;
        EXPECT_TRUE(step.effects == row.effects)
            << "wait " << step.effects.waitMs << " look " << step.effects.lookIn.size() << " all "
            << step.effects.lookAll << " stamp " << step.effects.stamp << " first " << step.effects.firstRead;
    }
}

// The agent's side of following the count: a profile in the in-memory platform, its summary files appended to
// as Thunderbird appends. The count's thread is not started: each test plays its part, one event at a time
// on its own thread, and delivers the message it posts as the message loop would.
class UnreadWatchTest : public AgentTest {
protected:
    const std::string profile = "C:\\Profile";
    const std::string workDir = "C:\\Profile\\ImapMail\\mail.example.org";
    const std::string homeDir = "C:\\Profile\\Mail\\Local Folders";
    const std::string work = workDir + "\\INBOX.msf";
    const std::string home = homeDir + "\\Inbox.msf";
    std::uint32_t now = 1000;

    static std::string Pref(const std::string& name, const std::string& value) {
        return "user_pref(\"" + name + "\", \"" + value + "\");\n";
    }
    static std::string Account(int n, const std::string& type, const std::string& host, const std::string& name,
                               const std::string& dir) {
        const std::string server = "mail.server.server" + std::to_string(n) + ".";
        return Pref("mail.account.account" + std::to_string(n) + ".server", "server" + std::to_string(n)) +
               Pref(server + "type", type) + Pref(server + "hostname", host) + Pref(server + "name", name) +
               Pref(server + "directory-rel", "[ProfD]" + dir);
    }
    std::string TwoAccounts() const {
        return Pref("mail.accountmanager.accounts", "account1,account2") +
               Account(1, "imap", "mail.example.org", "Work", "ImapMail/mail.example.org") +
               Account(2, "none", "Local Folders", "Home", "Mail/Local Folders");
    }

    void SetUp() override {
        AgentTest::SetUp();
        agent.Started = false;
        for (const std::string& folder : {profile, profile + "\\ImapMail", workDir, profile + "\\Mail", homeDir})
            fake::world().AddFolder(folder);
        fake::world().AddFile(profile + "\\prefs.js", TwoAccounts());
        fake::world().AddFile(work, mork_text::SummaryFile(5));
        fake::world().AddFile(home, mork_text::SummaryFile(2));
    }
    void TearDown() override {
        AgentTest::TearDown();
        // The thread's object ends with the agent, and every watch with it.
        EXPECT_TRUE(fake::agentWorld().liveWatches.empty());
        EXPECT_TRUE(fake::agentWorld().liveWaits.empty());
        EXPECT_EQ(fake::agentWorld().closedWhileAwaited, 0) << "each wait ends before its watch closes";
    }
    void Start(const std::string& settings = "ProfilePath=C:\\Profile\r\n") {
        Settings(settings + "Hotkey=0\r\nCheckInterval=60000\r\n");
        Send(plat::kWmCreate);
        if (Follower()) Event(TUnreadEvent::Start);
    }
    TUnreadFollower* Follower() const { return agent.Unread->Follower().get(); }
    // The thread's part: one event, then the message it posted, delivered.
    void Event(TUnreadEvent event, const std::string& folder = "", std::size_t watch = 0) {
        ASSERT_NE(Follower(), nullptr);
        TUnreadSeen seen;
        seen.now = now;
        seen.folder = folder;
        seen.watch = watch;
        const std::size_t posted = Posted();
        Follower()->Handle(event, seen);
        if (Posted() > posted) Send(kUnreadWatchMessage);
    }
    // A notice of that folder's watch, then the time the burst takes to settle.
    void Notice(const std::string& folder) {
        Event(TUnreadEvent::Changed, folder);
        now += kUnreadSettleMs;
        Event(TUnreadEvent::Time);
    }
    void Net() {
        now = Follower()->Memory().netAt;
        Event(TUnreadEvent::Time);
    }
    static std::size_t Posted() { return Calls({"PostMessage 77 " + std::to_string(kUnreadWatchMessage)}).size(); }
    std::vector<std::string> Watched() const {
        std::vector<std::string> out;
        for (const TWatchPlace& p : Follower()->Watched()) out.push_back(p.folder + (p.subtree ? " (subtree)" : ""));
        return out;
    }
    static int Reads(const std::string& path) {
        std::string key = path;
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return fake::world().readsOf[key];
    }
    static std::string LastTip() {
        const auto calls = Calls({"Shell_NotifyIcon"});
        if (calls.empty()) return "(none)";
        return calls.back().substr(calls.back().find("tip=") + 4);
    }
};

TEST_F(UnreadWatchTest, TheThreadReadsWatchesEachAccountsFolderAndThePrefsFolderAndPostsTheCountOnce) {
    Settings("ProfilePath=C:\\Profile\r\nHotkey=0\r\nCheckInterval=60000\r\n");
    Send(plat::kWmCreate);
    // The window thread starts the thread and reads nothing itself.
    EXPECT_EQ(Calls({"StartThread"}).size(), 1u);
    EXPECT_EQ(fake::world().bytesRead, 0u);
    EXPECT_TRUE(Calls({"FindFiles C:\\Profile", "FindFirstChangeNotification"}).empty());
    EXPECT_EQ(LastTip(), "Mailperch");

    Event(TUnreadEvent::Start);
    EXPECT_EQ(Watched(), (std::vector<std::string>{profile, workDir + " (subtree)", homeDir + " (subtree)"}));
    EXPECT_EQ(Posted(), 1u);
    EXPECT_EQ(LastTip(), "Mailperch\n7 unread\nWork: 5\nHome: 2");
    EXPECT_NE(Calls({"Shell_NotifyIcon"}).back().find("icon=OFF+7 "), std::string::npos);
    EXPECT_EQ(Follower()->WaitMs(), kUnreadNetMs);
    EXPECT_FALSE(Follower()->Memory().slow) << "no slow look where notices come";
}

TEST_F(UnreadWatchTest, ABurstOfNoticesIsReadOnceSettledAndAHalfWrittenGroupWaitsForItsEnd) {
    Start();
    const int reads = Reads(work);
    fake::world().AppendFile(work, mork_text::Group(2, 6));
    Event(TUnreadEvent::Changed, workDir);
    fake::world().AppendFile(work, mork_text::Group(3, 8));
    Event(TUnreadEvent::Changed, workDir);
    EXPECT_EQ(Reads(work), reads) << "nothing read before the burst settles";
    EXPECT_EQ(Follower()->WaitMs(), kUnreadSettleMs);
    now += kUnreadSettleMs;
    Event(TUnreadEvent::Time);
    EXPECT_EQ(LastTip(), "Mailperch\n10 unread\nWork: 8\nHome: 2");

    ClearCalls();
    fake::world().AppendFile(work, mork_text::Group(4, 9, false));
    Notice(workDir);
    EXPECT_TRUE(Calls({"Shell_NotifyIcon", "PostMessage"}).empty()) << "a group not yet closed counts for nothing";
    fake::world().AppendFile(work, "@$$}4}@\n");
    Notice(workDir);
    EXPECT_EQ(LastTip(), "Mailperch\n11 unread\nWork: 9\nHome: 2");
}

// Windows may give no notice for a file that Thunderbird keeps open and appends to; the stamps of
// the net see it within kUnreadNetMs, and read nothing while nothing changed.
TEST_F(UnreadWatchTest, AnAppendNoNoticeToldOfIsSeenByTheNextStampAndUnchangedFilesAreNotRead) {
    Start();
    const int workReads = Reads(work), homeReads = Reads(home);
    const std::size_t searches = Calls({"FindFiles"}).size();
    Net();
    EXPECT_EQ(Reads(work), workReads);
    EXPECT_EQ(Reads(home), homeReads);
    EXPECT_EQ(Calls({"FindFiles"}).size(), searches) << "the net looks for no file by name";

    fake::world().AppendFile(work, mork_text::Group(2, 1));
    Net();
    EXPECT_EQ(LastTip(), "Mailperch\n3 unread\nHome: 2\nWork: 1");
    EXPECT_EQ(Reads(home), homeReads);
}

// A notice names its folder: only the files there are read, and of them only those whose stamp
// changed; a hundred picked folders in a hundred directories take one watch, not a hundred.
TEST_F(UnreadWatchTest, ANoticeReadsOnlyItsFoldersChangedFilesAndManyFoldersTakeOneWatch) {
    std::string picked;
    for (int i = 0; i < 100; ++i) {
        const std::string dir = workDir + "\\F" + std::to_string(i) + ".sbd";
        fake::world().AddFolder(dir);
        fake::world().AddFile(dir + "\\Sub.msf", mork_text::SummaryFile(1));
        picked += "mail.example.org/F" + std::to_string(i) + "/Sub|";
    }
    picked += "mail.example.org/INBOX|Local Folders/Inbox";
    Start("ProfilePath=C:\\Profile\r\nUnreadFolders=" + picked + "\r\n");
    EXPECT_EQ(Watched(), (std::vector<std::string>{profile, workDir + " (subtree)", homeDir + " (subtree)"}));
    EXPECT_EQ(LastTip().substr(0, 21), "Mailperch\n107 unread\n");

    fake::world().readsOf.clear();
    fake::world().AppendFile(home, mork_text::Group(2, 3));
    Notice(homeDir);
    EXPECT_EQ(fake::world().readsOf.size(), 1u) << "only the Local Folders file";
    EXPECT_GT(Reads(home), 0);
    EXPECT_EQ(LastTip().substr(0, 21), "Mailperch\n108 unread\n");

    // The last of the hundred, below the account's folder: a notice of the account's folder (Windows reports
    // its subtree) or else the net reads that one file.
    fake::world().readsOf.clear();
    const std::string last = workDir + "\\F99.sbd\\Sub.msf";
    fake::world().AppendFile(last, mork_text::Group(2, 4));
    Notice(workDir);
    EXPECT_EQ(fake::world().readsOf.size(), 1u);
    EXPECT_GT(Reads(last), 0);
    fake::world().readsOf.clear();
    fake::world().AppendFile(last, mork_text::Group(3, 5));
    Net();
    EXPECT_EQ(fake::world().readsOf.size(), 1u);
    EXPECT_EQ(LastTip().substr(0, 21), "Mailperch\n112 unread\n");
}

// More folders than one thread's wait takes (63) are all watched, each with a wait of its own.
TEST_F(UnreadWatchTest, SeventyAccountsAreSeventyWatchesAndANoticeOfTheLastReadsOnlyItsFile) {
    std::string list = "account1,account2", accounts = TwoAccounts();
    for (int n = 3; n <= 70; ++n) {
        const std::string host = "host" + std::to_string(n) + ".example.org";
        fake::world().AddFolder(profile + "\\ImapMail\\" + host);
        fake::world().AddFile(profile + "\\ImapMail\\" + host + "\\INBOX.msf", mork_text::SummaryFile(1));
        list += ",account" + std::to_string(n);
        accounts += Account(n, "imap", host, "A" + std::to_string(n), "ImapMail/" + host);
    }
    fake::world().AddFile(profile + "\\prefs.js", accounts + Pref("mail.accountmanager.accounts", list));
    Start();
    EXPECT_EQ(Follower()->Watched().size(), 71u);  // the profile's folder and seventy accounts'
    EXPECT_EQ(fake::agentWorld().liveWaits.size(), 71u);
    EXPECT_FALSE(Follower()->Memory().slow);
    EXPECT_EQ(LastTip().substr(0, 19), "Mailperch\n75 unread");

    const std::string lastDir = profile + "\\ImapMail\\host70.example.org", last = lastDir + "\\INBOX.msf";
    fake::world().readsOf.clear();
    fake::world().AppendFile(last, mork_text::Group(2, 3));
    Notice(lastDir);
    EXPECT_EQ(fake::world().readsOf.size(), 1u);
    EXPECT_GT(Reads(last), 0);
    EXPECT_EQ(LastTip().substr(0, 19), "Mailperch\n77 unread");
}

// Thunderbird rewrites prefs.js every minute or so; the folders found again keep their readers.
TEST_F(UnreadWatchTest, ARewriteOfPrefsJsReadsNoSummaryFileAgain) {
    Start();
    const std::uint64_t before = fake::world().bytesRead;
    fake::world().ReplaceFile(profile + "\\prefs.js", TwoAccounts() + Pref("mail.ui.folderpane.view", "1"));
    Notice(profile);
    const std::uint64_t prefsBytes = fake::world().FileContent(profile + "\\prefs.js").size();
    EXPECT_EQ(fake::world().bytesRead - before, prefsBytes) << "prefs.js alone";
    Net();
    EXPECT_EQ(fake::world().bytesRead - before, prefsBytes);
    EXPECT_EQ(LastTip(), "Mailperch\n7 unread\nWork: 5\nHome: 2");
}

// Each of these comes with a notice of a watched folder, not with some other folder's change.
TEST_F(UnreadWatchTest, ALocalInboxAnAccountAndAProfileThatAppearWhileTheAgentRunsAreCountedAtTheirNotice) {
    // Local Folders had no Inbox yet (its first mail comes from a POP3 account or a filter).
    fake::world().files.erase(fake::world().files.find("c:\\profile\\mail\\local folders\\inbox.msf"));
    Start();
    EXPECT_EQ(LastTip(), "Mailperch\n5 unread\nWork: 5");
    fake::world().AddFile(home, mork_text::SummaryFile(4));
    Notice(homeDir);
    EXPECT_EQ(LastTip(), "Mailperch\n9 unread\nWork: 5\nHome: 4");

    // An account added: prefs.js in the profile's folder.
    const std::string newDir = profile + "\\ImapMail\\other.example.org";
    fake::world().AddFolder(newDir);
    fake::world().AddFile(newDir + "\\INBOX.msf", mork_text::SummaryFile(1));
    fake::world().ReplaceFile(profile + "\\prefs.js",
                              TwoAccounts() + Pref("mail.accountmanager.accounts", "account1,account2,account3") +
                                  Account(3, "imap", "other.example.org", "Other", "ImapMail/other.example.org"));
    Notice(profile);
    EXPECT_EQ(LastTip(), "Mailperch\n10 unread\nWork: 5\nHome: 4\nOther: 1");
    EXPECT_EQ(Watched().back(), newDir + " (subtree)");
}

TEST_F(UnreadWatchTest, AProfileMadeByThunderbirdsFirstStartIsFoundAtTheNoticeOfTheFolderAboveIt) {
    Start("");
    const std::string appData = fake::world().appData;
    EXPECT_EQ(Follower()->Source().ProfileWhy(), TProfileWhy::NoProfilesIni);
    // Thunderbird's folder is not there yet: the folder above it is watched; slow looks stay as a fallback.
    EXPECT_EQ(Watched(), std::vector<std::string>{appData});
    EXPECT_TRUE(Follower()->Memory().slow);
    EXPECT_EQ(LastTip(), "Mailperch");

    fake::world().AddFolder(appData + "\\Thunderbird");
    fake::world().AddFile(appData + "\\Thunderbird\\profiles.ini",
                          "[Profile0]\nName=default\nIsRelative=0\nPath=C:\\Profile\nDefault=1\n");
    Notice(appData);
    EXPECT_EQ(LastTip(), "Mailperch\n7 unread\nWork: 5\nHome: 2");
    EXPECT_EQ(Watched(), (std::vector<std::string>{appData + "\\Thunderbird", profile, workDir + " (subtree)",
                                                   homeDir + " (subtree)"}));
    EXPECT_FALSE(Follower()->Memory().slow) << "the notices take over";
}

TEST_F(UnreadWatchTest, WhereNoticesMayNotComeASlowLookEvery30sTakesOverUntilTheWatchIsBack) {
    enum class Trouble { Unwatchable, Lost, NoWait };
    for (Trouble trouble : {Trouble::Unwatchable, Trouble::Lost, Trouble::NoWait}) {
        SCOPED_TRACE(static_cast<int>(trouble));
        TearDown();
        SetUp();
        if (trouble == Trouble::Unwatchable) fake::agentWorld().unwatchable = {"mail.example.org"};
        if (trouble == Trouble::NoWait) fake::agentWorld().waitFails = true;
        Start();
        if (trouble == Trouble::Lost) Event(TUnreadEvent::Lost, "", 1);
        const std::size_t left = trouble == Trouble::NoWait ? 0u : 2u;
        EXPECT_EQ(Follower()->Watched().size(), left);
        EXPECT_EQ(fake::agentWorld().liveWatches.size(), left) << "a watch that cannot be waited on is closed";
        EXPECT_EQ(fake::agentWorld().liveWaits.size(), left);
        if (trouble == Trouble::NoWait) fake::agentWorld().waitFails = false;
        if (trouble != Trouble::Unwatchable) {
            // The next look at everything (settled after the loss, or the slow one) opens the watches again
            // where their folders are there and they can be waited on.
            now = trouble == Trouble::Lost ? now + kUnreadSettleMs : Follower()->Memory().slowAt;
            Event(TUnreadEvent::Time);
            EXPECT_EQ(Follower()->Watched().size(), 3u);
            EXPECT_FALSE(Follower()->Memory().slow);
            continue;
        }
        EXPECT_TRUE(Follower()->Memory().slow);
        EXPECT_EQ(Follower()->Memory().slowAt, now + kUnreadSlowLookMs);
        // The slow look finds a new summary file with no notice at all.
        // A copy Thunderbird writes now names its folder's mailbox, as the stale one beside it does.
        fake::world().AddFile(workDir + "\\INBOX-1.msf",
                              mork_text::SummaryFile(9, "INBOX"));
        fake::world().SetWriteTime(workDir + "\\INBOX-1.msf", 99);
        now = Follower()->Memory().slowAt;
        Event(TUnreadEvent::Time);
        EXPECT_EQ(LastTip(), "Mailperch\n11 unread\nWork: 9\nHome: 2");
    }
}

// However often the count changes, one message at a time is on its way to the window.
TEST_F(UnreadWatchTest, CountsReadFasterThanTheWindowTakesThemPostOneMessage) {
    Start();
    const std::size_t posted = Posted();
    for (int i = 2; i < 12; ++i) {
        fake::world().AppendFile(work, mork_text::Group(i, i));
        TUnreadSeen seen;
        seen.now = now += kUnreadNetMs;
        Follower()->Handle(TUnreadEvent::Time, seen);  // the window does not take it meanwhile
    }
    EXPECT_EQ(Posted(), posted + 1);
    Send(kUnreadWatchMessage);
    EXPECT_EQ(LastTip(), "Mailperch\n13 unread\nWork: 11\nHome: 2");
    fake::world().AppendFile(work, mork_text::Group(12, 1));
    Net();
    EXPECT_EQ(Posted(), posted + 2);
    EXPECT_EQ(LastTip(), "Mailperch\n3 unread\nHome: 2\nWork: 1");
}

TEST_F(UnreadWatchTest, UnreadShowOffStartsNoThreadAndReadingTheSettingsAgainEndsTheOldOne) {
    Start("ProfilePath=C:\\Profile\r\nUnreadShow=0\r\n");
    EXPECT_TRUE(Calls({"StartThread", "FindFirstChangeNotification", "DrawBadge"}).empty());
    EXPECT_EQ(Follower(), nullptr);
    EXPECT_EQ(LastTip(), "Mailperch");

    params().UnreadShow = true;
    params().ProfilePath = profile;
    agent.Unread->Configure();
    Event(TUnreadEvent::Start);
    EXPECT_EQ(LastTip(), "Mailperch\n7 unread\nWork: 5\nHome: 2");

    // Off again: the thread is asked to end, the badge goes; its message still queued changes nothing.
    const std::shared_ptr<TUnreadFollower> old = agent.Unread->Follower();
    params().UnreadShow = false;
    agent.Unread->Configure();
    EXPECT_EQ(Follower(), nullptr);
    EXPECT_EQ(LastTip(), "Mailperch");
    ClearCalls();
    Send(kUnreadWatchMessage);
    EXPECT_TRUE(Calls({"Shell_NotifyIcon", "DrawBadge"}).empty());
}

// Every file call is made on the count's thread. Here they block (a share that does not answer):
// the window answers its messages meanwhile, and shows the count once the calls return.
TEST_F(UnreadWatchTest, WhileTheFileCallsBlockTheWindowAnswersWithin100Ms) {
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    int blocked = 0;
    fake::world().onFileCall = [&](const std::string& path) {
        if (path.rfind(profile, 0) != 0) return;  // the profile's files; not the agent's own
        std::unique_lock<std::mutex> hold(gate);
        ++blocked;
        // At most a second each, so that a window thread that makes the calls itself ends the test, failing.
        opened.wait_for(hold, std::chrono::seconds(1), [&] { return open; });
    };
    fake::agentWorld().threadsRun = true;
    const auto timed = [&](auto&& send) {
        const auto start = std::chrono::steady_clock::now();
        send();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    Settings("ProfilePath=C:\\Profile\r\nHotkey=0\r\nCheckInterval=60000\r\n");
    EXPECT_LT(timed([&] { Send(plat::kWmCreate); }), 100);
    const auto waitFor = [](auto&& condition) {
        for (int i = 0; i < 500 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return condition();
    };
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> hold(gate);
        return blocked > 0;
    }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_LT(timed([&] { Send(plat::kWmTimer, kCheckTimer); }), 100);
        EXPECT_LT(timed([&] { Send(kTrayCallbackMessage, 1, plat::kWmLButtonDblClk); }), 100);
    }
    {
        std::lock_guard<std::mutex> hold(gate);
        open = true;
    }
    opened.notify_all();
    ASSERT_TRUE(waitFor([] {
        std::lock_guard<std::recursive_mutex> hold(fake::Mutex());
        return Posted() > 0;
    }));
    Send(kUnreadWatchMessage);
    EXPECT_EQ(LastTip(), "Mailperch\n7 unread\nWork: 5\nHome: 2");
    agent.Unread->Stop();
    fake::JoinThreads();
    fake::world().onFileCall = nullptr;
}

}  // namespace
