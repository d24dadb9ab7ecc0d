#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Fixture.h"
#include "uParams.h"
#include "uRecognition.h"
#include "uThunderbird.h"

namespace {

using RecognitionTest = FakeTest;

constexpr std::uint32_t kTbPid = 100, kOtherPid = 200;

struct Rule {
    const char* className;
    std::string title;
    bool exeCheck;
    const char* addTitle;
    std::uint32_t owner;
    std::uint8_t rank, why;
};

// Each window's rank and the reason given for it, as the search and the dialog's test both get them.
TEST_F(RecognitionTest, RuleTable) {
    const Rule rules[] = {
        // Title mode.
        {"MozillaWindowClass", "Inbox - Mozilla Thunderbird", false, "", kOtherPid, rkMain, wyMain},
        {"MozillaUIWindowClass", "Inbox - Thunderbird", false, "", kOtherPid, rkOther, wyOther},
        {"MozillaWindowClass", "- Thunderbird", false, "", kOtherPid, rkOther, wyOther},
        {"MozillaWindowClass", "Thunderbird", false, "", kOtherPid, rkMain, wyMain},
        {"MozillaWindowClass", "Mozilla Thunderbird", false, "", kOtherPid, rkMain, wyMain},
        {"MozillaWindowClass", "thunderbird", false, "", kOtherPid, rkNone, wyTitle},
        {"MozillaWindowClass", "Inbox - Thunderbird ", false, "", kOtherPid, rkNone, wyTitle},
        {"MozillaWindowClass", "Mail & Newsgroups", false, "", kOtherPid, rkMain, wyMain},
        {"MozillaWindowClass", "Inbox - Mail & Newsgroups", false, "", kOtherPid, rkNone, wyTitle},
        {"MozillaWindowClass", "Posteingang", false, "Posteingang", kOtherPid, rkMain, wyMain},
        {"MozillaWindowClass", "Mein Posteingang", false, "Posteingang", kOtherPid, rkNone, wyTitle},
        {"MozillaWindowClass", "", false, "", kOtherPid, rkNone, wyTitle},
        {"MozillaWindowClass", "Inbox - Mozilla Firefox", false, "", kTbPid, rkNone, wyTitle},
        // Class first, whatever the title and the owner.
        {"mozillawindowclass", "Thunderbird", false, "", kTbPid, rkNone, wyClass},
        {"MozillaWindowClassX", "Thunderbird", false, "", kTbPid, rkNone, wyClass},
        {"", "Thunderbird", true, "", kTbPid, rkNone, wyClass},
        // Exe-name mode: the owner decides, the title only has to be there; AddTitle plays no part, a compose
        // window's ending still ranks below the main window.
        {"MozillaWindowClass", "Anything at all", true, "", kTbPid, rkMain, wyMain},
        {"MozillaWindowClass", "Write: x - Thunderbird", true, "", kTbPid, rkOther, wyOther},
        {"MozillaWindowClass", "", true, "", kTbPid, rkNone, wyUntitled},
        {"MozillaWindowClass", "Inbox - Mozilla Thunderbird", true, "", kOtherPid, rkNone, wyExeName},
        {"MozillaWindowClass", "Inbox - Mozilla Thunderbird", true, "", 999, rkNone, wyExeName},  // owner not in the snapshot
        {"MozillaWindowClass", "Posteingang", true, "Posteingang", kOtherPid, rkNone, wyExeName},
    };
    for (const auto& r : rules) {
        SCOPED_TRACE(testing::Message() << r.className << " | " << r.title << " | exe mode " << r.exeCheck);
        fake::Reset();
        auto& w = fake::world();
        w.processes = {{kOtherPid, "firefox.exe"}, {kTbPid, "thunderbird.exe"}};
        const plat::Window window = w.AddWindow(r.className, r.title, r.owner);
        TRule p;
        p.TBExe = "thunderbird.exe";
        p.ExeCheck = r.exeCheck;
        p.AddTitle = r.addTitle;
        EXPECT_EQ(IsMailClientWindow(r.className, r.title, window, p), r.rank != rkNone);
        // The owner is looked up only for an accepted class in exe-name mode, and the snapshot is closed.
        const std::string cls = r.className;
        const bool looked =
            r.exeCheck && !r.title.empty() && (cls == "MozillaWindowClass" || cls == "MozillaUIWindowClass");
        EXPECT_EQ(w.snapshotsTaken, looked ? 1 : 0);
        EXPECT_EQ(w.snapshotsOpen, 0);
        int lookups = 0;
        const std::function<std::string()> owner = [&] { ++lookups; return GetExeName(window); };
        const TVerdict v = JudgeWindow(r.className, plat::WindowTitle{r.title, r.title}, p, owner);
        EXPECT_EQ(v.Rank, r.rank);
        EXPECT_EQ(v.Why, r.why);
        EXPECT_EQ(lookups, looked ? 1 : 0);
    }
}

// The dialog's list: every window of an accepted class in search order, each with its owner's name (also in
// title mode), its verdict, and the one the agent's search holds; one snapshot serves the whole list.
TEST_F(RecognitionTest, ListCandidatesGivesEveryAcceptedClassWindowAndTheOneHeld) {
    struct Case {
        const char* name;
        bool exeCheck;
        std::vector<std::pair<std::string, std::uint32_t>> titles;  // accepted-class windows in z-order
        std::vector<std::uint8_t> why;
        int held;  // -1 none
    };
    const Case cases[] = {
        {"nothing at all", false, {}, {}, -1},
        {"browser, compose, main, message",
         false,
         {{"Page - Mozilla Firefox", kOtherPid},
          {"Write: A - Thunderbird", kTbPid},
          {"Inbox - Mozilla Thunderbird", kTbPid},
          {"Subject - Mozilla Thunderbird", kTbPid}},
         {wyTitle, wyOther, wyMain, wyMain},
         2},
        {"only a compose window", false, {{"Write: A - Thunderbird", kTbPid}}, {wyOther}, 0},
        {"exe mode: the browser is refused by its owner",
         true,
         {{"Inbox - Mozilla Thunderbird", kOtherPid}, {"", kTbPid}, {"Inbox", kTbPid}},
         {wyExeName, wyUntitled, wyMain},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        auto& w = fake::world();
        w.processes = {{kOtherPid, "otherapp.exe"}, {kTbPid, "thunderbird.exe"}};
        w.AddWindow("Shell_TrayWnd", "", 1);
        w.AddWindow("mozillawindowclass", "Inbox - Mozilla Thunderbird", kTbPid);  // no accepted class
        std::vector<plat::Window> windows;
        for (const auto& [title, owner] : c.titles) {
            windows.push_back(w.AddWindow(windows.size() % 2 ? "MozillaUIWindowClass" : "MozillaWindowClass", title, owner));
            w.AddWindow("Other", "Inbox - Mozilla Thunderbird", kTbPid);
        }
        TRule rule;
        rule.ExeCheck = c.exeCheck;
        rule.TBExe = "thunderbird.exe";
        std::size_t held = 0;
        const auto list = ListCandidates(rule, held);
        ASSERT_EQ(list.size(), windows.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].Window, windows[i]);
            EXPECT_EQ(list[i].ClassName, i % 2 ? "MozillaUIWindowClass" : "MozillaWindowClass");
            EXPECT_EQ(list[i].Title.utf8, c.titles[i].first);
            EXPECT_EQ(list[i].ExeName, c.titles[i].second == kTbPid ? "thunderbird.exe" : "otherapp.exe");
            EXPECT_EQ(list[i].Verdict.Why, c.why[i]) << i;
        }
        EXPECT_EQ(held, c.held < 0 ? std::string::npos : static_cast<std::size_t>(c.held));
        EXPECT_EQ(FindMainWindow(rule), c.held < 0 ? plat::NoWindow : windows[static_cast<std::size_t>(c.held)]);
        EXPECT_EQ(w.snapshotsTaken, windows.empty() ? 0 : 1 + (c.exeCheck ? 1 : 0));
        EXPECT_EQ(w.snapshotsOpen, 0);
    }
}

TEST_F(RecognitionTest, ExeNameComparesWithCaseAndNeedsToolHelp) {
    auto& w = fake::world();
    w.processes = {{kTbPid, "Thunderbird.EXE"}};
    const plat::Window window = w.AddWindow("MozillaWindowClass", "Inbox", kTbPid);
    TRule p;
    p.ExeCheck = true;
    p.TBExe = "thunderbird.exe";
    EXPECT_FALSE(IsMailClientWindow("MozillaWindowClass", "Inbox", window, p));
    p.TBExe = "Thunderbird.EXE";
    EXPECT_TRUE(IsMailClientWindow("MozillaWindowClass", "Inbox", window, p));
    EXPECT_EQ(GetExeName(window), "Thunderbird.EXE");

    w.toolHelp = false;
    EXPECT_EQ(GetExeName(window), "");
    EXPECT_FALSE(IsMailClientWindow("MozillaWindowClass", "Inbox", window, p));
    p.TBExe = "";  // nothing found equals an empty exe name, and the title is there
    EXPECT_TRUE(IsMailClientWindow("MozillaWindowClass", "Inbox", window, p));
    EXPECT_EQ(GetExeName(0xdead), "");  // a window that is gone has no process
}

TEST_F(RecognitionTest, ExeNameOf260CharactersIsKeptWhole) {
    auto& w = fake::world();
    w.processes = {{1, "a.exe"}, {kTbPid, std::string(260, 'n')}};
    const plat::Window window = w.AddWindow("MozillaWindowClass", "x", kTbPid);
    EXPECT_EQ(GetExeName(window), std::string(260, 'n'));
}

TEST_F(RecognitionTest, SearchTakesTheFirstAcceptedWindowAndReadsNoFurther) {
    auto& w = fake::world();
    w.AddWindow("MPerch", "MPerch");
    w.AddWindow("MozillaWindowClass", "Inbox - Mozilla Firefox");
    const plat::Window first = w.AddWindow("MozillaWindowClass", "Inbox - Mozilla Thunderbird");
    const plat::Window second = w.AddWindow("MozillaWindowClass", "Drafts - Mozilla Thunderbird");
    TParams p;
    TThunderbird tb(p);
    tb.Search();
    EXPECT_EQ(tb.Window, first);
    EXPECT_EQ(tb.State, stShown);
    EXPECT_FALSE(tb.IgnoreClose);
    const auto& calls = w.calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ReadClassName " + std::to_string(second)), 0);
}

TEST_F(RecognitionTest, SearchWithoutMatchClearsWindowAndKeepsIgnoreClose) {
    auto& w = fake::world();
    const plat::Window tbWindow = w.AddWindow("MozillaWindowClass", "Inbox - Thunderbird");
    TParams p;
    TThunderbird tb(p);
    tb.Search();
    ASSERT_EQ(tb.Window, tbWindow);
    ASSERT_FALSE(tb.IgnoreClose);

    w.windows.clear();
    w.AddWindow("MozillaWindowClass", "Inbox - Thunderbird ");
    tb.Search();
    EXPECT_EQ(tb.Window, plat::NoWindow);
    EXPECT_EQ(tb.State, stNotRunning);
    EXPECT_FALSE(tb.IgnoreClose);  // unchanged

    tb.IgnoreClose = true;
    tb.Search();
    EXPECT_TRUE(tb.IgnoreClose);
}

// The whole title is judged, however long, and an en or em dash before the product name counts as the
// hyphen does, whatever the code page; whole titles and AddTitle are compared in the code page as before.
TEST_F(RecognitionTest, WholeTitlesAndDashesInAnyCodePage) {
    const std::string en = "\xE2\x80\x93", em = "\xE2\x80\x94";
    const std::string subject(10000 - 22, 's');
    struct Case {
        std::string title;  // UTF-8
        const char* addTitle;
        bool accepted;
    };
    const Case cases[] = {
        {subject + " - Mozilla Thunderbird", "", true},
        {std::string(126 - 13, 'y') + "- Thunderbird" + "tail beyond 126", "", false},
        {"Inbox " + en + " Mozilla Thunderbird", "", true},
        {"Inbox " + em + " Mozilla Thunderbird", "", true},
        {subject + " " + em + " Thunderbird", "", true},
        {en + " Thunderbird", "", true},
        {"Inbox " + en + " Mozilla Thunderbird ", "", false},
        {"Inbox " + en + "Mozilla Thunderbird", "", false},    // the blank after the dash is part of the ending
        {"Inbox \xE2\x80\x92 Mozilla Thunderbird", "", false},  // a figure dash is no dash of the rule
        {"Inbox ? Mozilla Thunderbird", "", false},
        {"Mail " + en + " Newsgroups", "", false},
        {"Mozilla Thunderbird", "", true},
        // AddTitle is ANSI from the settings file: an en dash there is 0x96 in code page 1252.
        {"Posteingang " + en + " Konto", "Posteingang \x96 Konto", true},
        {"Posteingang " + en + " Konto", "Posteingang - Konto", false},
    };
    for (int codePage : {1252, 437}) {
        for (const Case& c : cases) {
            fake::Reset();
            auto& w = fake::world();
            w.ansiCodePage = codePage;
            const plat::Window window = w.AddWindow("MozillaWindowClass", c.title);
            plat::WindowTitle title;
            plat::ReadWindowTitle(window, title);
            TRule p;
            p.AddTitle = c.addTitle;
            // Where the code page has no dash the ANSI title holds "?" there; only AddTitle can tell.
            const bool accepted = codePage == 1252 || c.addTitle[0] == 0 ? c.accepted : false;
            SCOPED_TRACE(testing::Message() << "code page " << codePage << ": " << c.title.substr(0, 60));
            EXPECT_EQ(IsMailClientWindow("MozillaWindowClass", title, window, p), accepted);
            EXPECT_EQ(FindMainWindow(p), accepted ? window : plat::NoWindow);
        }
    }
}

// Compose and message windows share the main window's class and end their titles with the product's short
// name; the search prefers a main window wherever it stands, and takes another only when there is none.
TEST_F(RecognitionTest, SearchPrefersTheMainWindowToComposeWindows) {
    struct Case {
        const char* name;
        std::vector<std::string> titles;  // in enumeration order
        int expected;                     // index of the window held, -1 none
        bool exeCheck;
    };
    const Case cases[] = {
        {"compose on top", {"Write: (no subject) - Thunderbird", "Inbox - Mozilla Thunderbird"}, 1, false},
        {"main on top", {"Inbox - Mozilla Thunderbird", "Write: (no subject) - Thunderbird"}, 0, false},
        {"two compose windows only", {"Write: A - Thunderbird", "Write: B - Thunderbird"}, 0, false},
        {"whole title after compose", {"Write: (no subject) - Thunderbird", "Thunderbird"}, 1, false},
        {"exe mode, compose on top", {"Write: (no subject) - Thunderbird", "Posteingang"}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        auto& w = fake::world();
        w.processes = {{kTbPid, "thunderbird.exe"}};
        std::vector<plat::Window> windows;
        for (const auto& t : c.titles) windows.push_back(w.AddWindow("MozillaWindowClass", t, kTbPid));
        TRule p;
        p.ExeCheck = c.exeCheck;
        p.TBExe = "thunderbird.exe";
        EXPECT_EQ(FindMainWindow(p), c.expected < 0 ? plat::NoWindow : windows[static_cast<std::size_t>(c.expected)]);
        EXPECT_LE(w.snapshotsTaken, 1);
    }
}

// Other windows of the same class (a browser of the family) each need an owner name in exe-name mode; a search
// takes one snapshot for all of them, closes it before returning, and keeps nothing for the next search.
TEST_F(RecognitionTest, ExeModeSearchTakesAtMostOneSnapshot) {
    struct Case {
        const char* what;
        int others;        // windows of the accepted class owned by another exe
        bool thunderbird;  // Thunderbird's window after them
        bool exeCheck;
        bool toolHelp;
        int snapshots;     // attempts per search
    };
    const Case cases[] = {
        {"no window needs a name", 0, false, true, true, 0},
        {"one other window", 1, false, true, true, 1},
        {"many other windows", 25, false, true, true, 1},
        {"found after the others", 25, true, true, true, 1},
        {"title mode looks no owner up", 25, true, false, true, 0},
        {"no Tool Help: one attempt", 25, true, true, false, 1},
    };
    for (const auto& c : cases) {
        fake::Reset();
        auto& w = fake::world();
        w.toolHelp = c.toolHelp;
        w.processes = {{kOtherPid, "otherapp.exe"}, {kTbPid, "thunderbird.exe"}};
        w.AddWindow("MPerch", "MPerch", 300);
        for (int i = 0; i < c.others; ++i) w.AddWindow("MozillaWindowClass", "Page " + std::to_string(i), kOtherPid);
        w.AddWindow("MozillaWindowClass", "", kOtherPid);  // an untitled one needs no name
        const plat::Window tbWindow = c.thunderbird ? w.AddWindow("MozillaWindowClass", "Inbox - Thunderbird", kTbPid)
                                               : plat::NoWindow;
        TParams p;
        p.ExeCheck = c.exeCheck;
        p.TBExe = "thunderbird.exe";
        TThunderbird tb(p);
        for (int search = 1; search <= 2; ++search) {
            tb.Search();
            const bool found = c.thunderbird && (c.toolHelp || !c.exeCheck);
            EXPECT_EQ(tb.Window, found ? tbWindow : plat::NoWindow) << c.what;
            EXPECT_EQ(std::count(w.calls.begin(), w.calls.end(), "TakeProcessSnapshot"), c.snapshots * search) << c.what;
            EXPECT_EQ(w.snapshotsOpen, 0) << c.what;
        }
    }
}

TEST_F(RecognitionTest, ExeModeSearchWithoutToolHelpFindsNothing) {
    auto& w = fake::world();
    w.toolHelp = false;
    w.processes = {{kTbPid, "thunderbird.exe"}};
    w.AddWindow("MozillaWindowClass", "Inbox - Mozilla Thunderbird", kTbPid);
    TParams p;
    p.ExeCheck = true;
    p.TBExe = "thunderbird.exe";
    TThunderbird tb(p);
    tb.Search();
    EXPECT_EQ(tb.State, stNotRunning);
    p.ExeCheck = false;  // title mode does not need it
    tb.Search();
    EXPECT_EQ(tb.State, stShown);
}

}  // namespace
