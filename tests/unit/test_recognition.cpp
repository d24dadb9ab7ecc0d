#include <algorithm>
#include <string>

#include "Fixture.h"
#include "uParams.h"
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
    bool accepted;
};

TEST_F(RecognitionTest, RuleTable) {
    const Rule rules[] = {
        // Title mode.
        {"MozillaWindowClass", "Inbox - Mozilla Thunderbird", false, "", kOtherPid, true},
        {"MozillaUIWindowClass", "Inbox - Thunderbird", false, "", kOtherPid, true},
        {"MozillaWindowClass", "- Thunderbird", false, "", kOtherPid, true},
        {"MozillaWindowClass", "Thunderbird", false, "", kOtherPid, true},
        {"MozillaWindowClass", "Mozilla Thunderbird", false, "", kOtherPid, true},
        {"MozillaWindowClass", "thunderbird", false, "", kOtherPid, false},
        {"MozillaWindowClass", "Inbox - Thunderbird ", false, "", kOtherPid, false},
        {"MozillaWindowClass", "Mail & Newsgroups", false, "", kOtherPid, true},
        {"MozillaWindowClass", "Inbox - Mail & Newsgroups", false, "", kOtherPid, false},
        {"MozillaWindowClass", "Posteingang", false, "Posteingang", kOtherPid, true},
        {"MozillaWindowClass", "Mein Posteingang", false, "Posteingang", kOtherPid, false},
        {"MozillaWindowClass", "", false, "", kOtherPid, false},
        {"MozillaWindowClass", "Inbox - Mozilla Firefox", false, "", kTbPid, false},
        // Class first, whatever the title and the owner.
        {"mozillawindowclass", "Thunderbird", false, "", kTbPid, false},
        {"MozillaWindowClassX", "Thunderbird", false, "", kTbPid, false},
        {"", "Thunderbird", true, "", kTbPid, false},
        // Exe-name mode: the owner decides, the title only has to be there; AddTitle plays no part.
        {"MozillaWindowClass", "Anything at all", true, "", kTbPid, true},
        {"MozillaWindowClass", "", true, "", kTbPid, false},
        {"MozillaWindowClass", "Inbox - Mozilla Thunderbird", true, "", kOtherPid, false},
        {"MozillaWindowClass", "Inbox - Mozilla Thunderbird", true, "", 999, false},  // owner not in the snapshot
        {"MozillaWindowClass", "Posteingang", true, "Posteingang", kOtherPid, false},
    };
    for (const auto& r : rules) {
        fake::Reset();
        auto& w = fake::world();
        w.processes = {{kOtherPid, "firefox.exe"}, {kTbPid, "thunderbird.exe"}};
        const plat::Window window = w.AddWindow(r.className, r.title, r.owner);
        TParams p;
        p.TBExe = "thunderbird.exe";
        p.ExeCheck = r.exeCheck;
        p.AddTitle = r.addTitle;
        EXPECT_EQ(IsMailClientWindow(r.className, r.title, window, p), r.accepted)
            << r.className << " | " << r.title << " | exe mode " << r.exeCheck;
        // The owner is looked up only for an accepted class in exe-name mode, and the snapshot is closed.
        const std::string cls = r.className;
        const bool looked = r.exeCheck && (cls == "MozillaWindowClass" || cls == "MozillaUIWindowClass");
        EXPECT_EQ(w.snapshotsTaken, looked ? 1 : 0) << r.className << " | " << r.title;
        EXPECT_EQ(w.snapshotsOpen, 0);
    }
}

TEST_F(RecognitionTest, ExeNameComparesWithCaseAndNeedsToolHelp) {
    auto& w = fake::world();
    w.processes = {{kTbPid, "Thunderbird.EXE"}};
    const plat::Window window = w.AddWindow("MozillaWindowClass", "Inbox", kTbPid);
    TParams p;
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
    w.AddWindow("MozillaWindowClass", std::string(140, 'x') + " - Thunderbird");  // ending beyond 126 characters
    tb.Search();
    EXPECT_EQ(tb.Window, plat::NoWindow);
    EXPECT_EQ(tb.State, stNotRunning);
    EXPECT_FALSE(tb.IgnoreClose);  // unchanged

    tb.IgnoreClose = true;
    tb.Search();
    EXPECT_TRUE(tb.IgnoreClose);
}

TEST_F(RecognitionTest, LongTitlesAreJudgedByTheirFirst126Characters) {
    auto& w = fake::world();
    const std::string exact = std::string(126 - 13, 'y') + "- Thunderbird";  // ending ends at 126
    const plat::Window window = w.AddWindow("MozillaWindowClass", exact + "tail beyond the limit");
    TParams p;
    TThunderbird tb(p);
    tb.Search();
    EXPECT_EQ(tb.Window, window);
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
