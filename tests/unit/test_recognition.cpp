#include <algorithm>
#include <functional>
#include <random>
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

TEST_F(RecognitionTest, ExeNameComparesWithoutCaseAndNeedsToolHelp) {
    auto& w = fake::world();
    w.processes = {{kTbPid, "Thunderbird.EXE"}};
    const plat::Window window = w.AddWindow("MozillaWindowClass", "Inbox", kTbPid);
    TRule p;
    p.ExeCheck = true;
    p.TBExe = "thunderbird.exe";
    EXPECT_TRUE(IsMailClientWindow("MozillaWindowClass", "Inbox", window, p));
    p.TBExe = "Thunderbird.EXE";
    EXPECT_TRUE(IsMailClientWindow("MozillaWindowClass", "Inbox", window, p));
    p.TBExe = "thunderbird.ex";
    EXPECT_FALSE(IsMailClientWindow("MozillaWindowClass", "Inbox", window, p));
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
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ReadWindowTitle " + std::to_string(second)), 0);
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
// hyphen does, whatever the code page; whole titles and AddTitle are compared in Unicode too.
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
        // AddTitle is read from the settings file as Unicode: an en dash there matches in any code page.
        {"Posteingang " + en + " Konto", "Posteingang \xE2\x80\x93 Konto", true},
        {"Posteingang " + en + " Konto", "Posteingang - Konto", false},
        {"\xD0\x92\xD1\x85\xD0\xBE\xD0\xB4\xD1\x8F\xD1\x89\xD0\xB8\xD0\xB5", "\xD0\x92\xD1\x85\xD0\xBE\xD0\xB4\xD1\x8F\xD1\x89\xD0\xB8\xD0\xB5", true},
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
            const bool accepted = c.accepted;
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
// takes one snapshot for all of them and closes it before returning; the next search judges again only what
// changed, so a browser that stays open costs no snapshot at all.
TEST_F(RecognitionTest, ExeModeSearchTakesAtMostOneSnapshot) {
    struct Case {
        const char* what;
        int others;        // windows of the accepted class owned by another exe
        bool thunderbird;  // Thunderbird's window after them
        bool exeCheck;
        bool toolHelp[2];  // in the first and the second search
        int snapshots[2];  // attempts in each search
    };
    const Case cases[] = {
        {"no window needs a name", 0, false, true, {true, true}, {0, 0}},
        {"one other window", 1, false, true, {true, true}, {1, 0}},
        {"many other windows", 25, false, true, {true, true}, {1, 0}},
        {"found after the others", 25, true, true, {true, true}, {1, 0}},
        {"title mode looks no owner up", 25, true, false, {true, true}, {0, 0}},
        {"no Tool Help: one attempt each time", 25, true, true, {false, false}, {1, 1}},
        // A name that could not be looked up is no verdict to keep.
        {"Tool Help failed once", 25, true, true, {false, true}, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake::Reset();
        auto& w = fake::world();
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
        for (int search = 0; search < 2; ++search) {
            w.toolHelp = c.toolHelp[search];
            w.calls.clear();
            tb.Search();
            const bool found = c.thunderbird && (c.toolHelp[search] || !c.exeCheck);
            EXPECT_EQ(tb.Window, found ? tbWindow : plat::NoWindow) << search;
            EXPECT_EQ(std::count(w.calls.begin(), w.calls.end(), "TakeProcessSnapshot"), c.snapshots[search]) << search;
            EXPECT_EQ(w.snapshotsOpen, 0);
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

// The walk over every top-level window in z-order, each class name read: what a search must find.
plat::Window WalkForMainWindow(const TRule& rule) {
    struct Walk {
        const TRule* rule;
        plat::Window main, other;
    } walk{&rule, plat::NoWindow, plat::NoWindow};
    plat::EnumTopWindows(
        [](plat::Window window, void* context) {
            auto& wk = *static_cast<Walk*>(context);
            char buffer[128] = {};
            plat::ReadClassName(window, buffer, 127);
            plat::WindowTitle title;
            plat::ReadWindowTitle(window, title);
            const TVerdict v = JudgeWindow(buffer, title, *wk.rule, [&] { return GetExeName(window); });
            if (v.Rank == rkOther && wk.other == plat::NoWindow) wk.other = window;
            if (v.Rank != rkMain) return true;
            wk.main = window;
            return false;
        },
        &walk);
    return walk.main != plat::NoWindow ? walk.main : walk.other;
}

// Generated desktops, windows of both classes interleaved with others, changing between searches that keep
// what they learnt: titles change, windows close, come to the top, open, and a closed window's handle comes
// again for another window. Every search finds what the walk over all windows finds, and the dialog's list
// is the walk's windows of the accepted classes in its order.
TEST_F(RecognitionTest, SearchFindsWhatTheWalkOverEveryWindowFinds) {
    const char* const classes[] = {"MozillaWindowClass", "MozillaUIWindowClass", "MozillaWindowClass",
                                   "MozillaUIWindowClass", "mozillawindowclass", "Shell_TrayWnd", "Other"};
    const std::string titles[] = {"Inbox - Mozilla Thunderbird", "Subject \xE2\x80\x93 Mozilla Thunderbird",
                                  "Write: A - Thunderbird", "Thunderbird", "Page - Mozilla Firefox", "",
                                  "Posteingang", "Mail & Newsgroups"};
    const std::uint32_t owners[] = {kTbPid, kOtherPid, 999};
    std::mt19937 random(20261216);
    const auto pick = [&](auto& array) -> const auto& {
        return array[std::uniform_int_distribution<std::size_t>(0, std::size(array) - 1)(random)];
    };
    const auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
    for (int desktop = 0; desktop < 400; ++desktop) {
        fake::Reset();
        auto& w = fake::world();
        w.processes = {{kOtherPid, "otherapp.exe"}, {kTbPid, "thunderbird.exe"}};
        plat::Window next = 0x1000;
        const auto make = [&] { return fake::FakeWindow{next += 0x10, pick(classes), pick(titles), pick(owners)}; };
        const int count = std::uniform_int_distribution<int>(0, 14)(random);
        for (int i = 0; i < count; ++i) w.windows.push_back(make());
        TRule rule;
        rule.TBExe = "thunderbird.exe";
        TSearchCache cache;
        for (int search = 0; search < 8; ++search) {
            if (search == 0 || chance(15)) {
                rule.ExeCheck = chance(50);
                rule.AddTitle = chance(50) ? "Posteingang" : "";
            }
            w.toolHelp = !chance(5);
            auto& ws = w.windows;
            const auto at = [&] { return std::uniform_int_distribution<std::size_t>(0, ws.size() - 1)(random); };
            switch (ws.empty() ? 3 : std::uniform_int_distribution<int>(0, 5)(random)) {
            case 0: ws[at()].title = pick(titles); break;
            case 1: ws.erase(ws.begin() + static_cast<std::ptrdiff_t>(at())); break;
            case 2: std::rotate(ws.begin(), ws.begin() + static_cast<std::ptrdiff_t>(at()), ws.end()); break;
            case 3: ws.insert(ws.begin() + static_cast<std::ptrdiff_t>(ws.empty() ? 0 : at()), make()); break;
            case 4: {  // the handle of a window that closed, given to a new one
                const std::size_t i = at();
                const plat::Window handle = ws[i].handle;
                ws[i] = make();
                ws[i].handle = handle;
                break;
            }
            default: break;
            }
            SCOPED_TRACE(testing::Message() << "desktop " << desktop << ", search " << search << ", exe mode "
                                            << rule.ExeCheck);
            const plat::Window expected = WalkForMainWindow(rule);
            // A failed snapshot refuses a window the walk cannot name; a verdict learnt before stays good.
            if (w.toolHelp) {
                EXPECT_EQ(FindMainWindow(rule, &cache), expected);
            }
            EXPECT_EQ(FindMainWindow(rule), expected);
            std::size_t held = 0;
            const auto list = ListCandidates(rule, held);
            std::vector<plat::Window> accepted, listed;
            for (const auto& fw : ws)
                if (IsAcceptedClass(fw.className)) accepted.push_back(fw.handle);
            for (const auto& c : list) listed.push_back(c.Window);
            EXPECT_EQ(listed, accepted);
            EXPECT_EQ(held == std::string::npos ? plat::NoWindow : list[held].Window, expected);
            EXPECT_EQ(w.snapshotsOpen, 0);
        }
    }
}

// With no window of either class the window manager answers the search in two calls, however many other
// windows there are; a browser window of the class that stays open is read (its title), never judged again.
TEST_F(RecognitionTest, ASearchReadsNothingOfOtherProgramsWindows) {
    struct Case {
        const char* name;
        bool browser, exeCheck;
        std::vector<std::string> later;  // the calls of every search after the first ("B": the browser window)
    };
    const std::vector<std::string> none = {"FindClassWindow MozillaUIWindowClass 0", "FindClassWindow MozillaWindowClass 0"};
    const std::vector<std::string> browser = {"FindClassWindow MozillaUIWindowClass 0", "FindClassWindow MozillaWindowClass 0",
                                              "ReadClassName B", "ReadWindowTitle B",
                                              "FindClassWindow MozillaWindowClass B", "WindowExists B"};
    const Case cases[] = {
        {"nothing of either class", false, false, none},
        {"nothing of either class, exe mode", false, true, none},
        {"a browser window", true, false, browser},
        {"a browser window, exe mode", true, true, browser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        auto& w = fake::world();
        w.processes = {{kOtherPid, "otherapp.exe"}, {kTbPid, "thunderbird.exe"}};
        for (int i = 0; i < 75; ++i) w.AddWindow("Other" + std::to_string(i % 7), "Window", kTbPid);
        const plat::Window b = c.browser ? w.AddWindow("MozillaWindowClass", "Page - Mozilla Firefox", kOtherPid) : 0;
        for (int i = 0; i < 75; ++i) w.AddWindow("Other", "Inbox - Mozilla Thunderbird", kTbPid);
        TParams p;
        p.ExeCheck = c.exeCheck;
        p.TBExe = "thunderbird.exe";
        TThunderbird tb(p);
        tb.Search();
        std::vector<std::string> later;
        for (std::string call : c.later) {
            if (call.back() == 'B') call = call.substr(0, call.size() - 1) + std::to_string(b);
            later.push_back(call);
        }
        for (int search = 0; search < 3; ++search) {
            w.calls.clear();
            tb.Search();
            EXPECT_EQ(tb.Window, plat::NoWindow);
            EXPECT_EQ(w.calls, later);
        }
    }
}

// A window already judged is judged again when it may be another window: a new title, or its handle given to
// another program's window with the same title; and a search goes on when the window it was at closes.
TEST_F(RecognitionTest, AJudgedWindowIsJudgedAgainWhenItMayBeAnotherOne) {
    auto& w = fake::world();
    w.processes = {{kOtherPid, "otherapp.exe"}, {kTbPid, "thunderbird.exe"}};
    const plat::Window b = w.AddWindow("MozillaWindowClass", "Inbox - Mozilla Thunderbird", kOtherPid);
    TRule rule{true, "thunderbird.exe", ""};
    TSearchCache cache;
    EXPECT_EQ(FindMainWindow(rule, &cache), plat::NoWindow);
    w.windows[0].processId = kTbPid;  // the handle comes again, for Thunderbird's window
    EXPECT_EQ(FindMainWindow(rule, &cache), b);

    rule.ExeCheck = false;
    w.windows[0].title = "Page - Mozilla Firefox";
    EXPECT_EQ(FindMainWindow(rule, &cache), plat::NoWindow);
    w.windows[0].title = "Inbox - Mozilla Thunderbird";
    EXPECT_EQ(FindMainWindow(rule, &cache), b);
    w.windows[0].className = "mozillawindowclass";  // the handle again, the same title, a foreign class
    EXPECT_EQ(FindMainWindow(rule, &cache), plat::NoWindow);

    // A compose window above the main window closes while the search is at it.
    fake::Reset();
    const plat::Window compose = w.AddWindow("MozillaWindowClass", "Write: A - Thunderbird", kTbPid);
    const plat::Window main = w.AddWindow("MozillaWindowClass", "Inbox - Mozilla Thunderbird", kTbPid);
    int finds = 0;
    w.beforeClassFind = [&] {
        if (++finds == 3) w.windows.erase(w.windows.begin());
    };
    EXPECT_EQ(FindMainWindow(rule, &cache), main);
    EXPECT_NE(compose, main);
}

}  // namespace
