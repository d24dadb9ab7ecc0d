// Finding the mail client's window among the real desktop's windows, with the stand-in as the mail client.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "StandIn.h"
#include "uParams.h"
#include "uThunderbird.h"

namespace {

using wintest::StandIn;

plat::Window AsWindow(HWND hwnd) { return reinterpret_cast<plat::Window>(hwnd); }

// The two ways of searching: with the check on, a window is judged by its program's name,
// otherwise by its title. TBExe is filled in either way, but the title search does not heed it, as
// the otherapp.exe case below expects.
TParams Settings(bool exeCheck) {
    TParams p;
    p.ExeCheck = exeCheck;
    p.TBExe = "thunderbird.exe";
    return p;
}

// Each search gets a new TThunderbird, so nothing found earlier carries over. State must agree
// with the result on each call, and a window found hidden counts as stShown too.
plat::Window SearchWith(const TParams& p) {
    TThunderbird tb(p);
    tb.Search();
    EXPECT_EQ(tb.State, tb.Window ? stShown : stNotRunning);
    return tb.Window;
}

// Needs a desktop with no Thunderbird of its own running, since the search goes over the real
// windows.
TEST(WinSearch, NothingRunningFindsNothing) {
    EXPECT_EQ(SearchWith(Settings(false)), plat::NoWindow);
    EXPECT_EQ(SearchWith(Settings(true)), plat::NoWindow);
}

TEST(WinSearch, FindsTheStandInByTitleShownOrHidden) {
    StandIn shown("thunderbird.exe", "\"--title=Inbox - Mozilla Thunderbird\"");
    ASSERT_NE(shown.MainWindow(), nullptr);
    EXPECT_EQ(SearchWith(Settings(false)), AsWindow(shown.MainWindow()));
}

TEST(WinSearch, HiddenWindowsCountToo) {
    StandIn hidden("thunderbird.exe", "\"--title=Inbox - Thunderbird\"", SW_HIDE);
    ASSERT_NE(hidden.MainWindow(), nullptr);
    // Makes sure that SW_HIDE took effect; otherwise the search would only be finding a visible
    // window again.
    EXPECT_FALSE(IsWindowVisible(hidden.MainWindow()));
    EXPECT_EQ(SearchWith(Settings(false)), AsWindow(hidden.MainWindow()));
}

TEST(WinSearch, FindsTheStandInByExeNameWhateverItsTitle) {
    StandIn tb("thunderbird.exe", "\"--title=Posteingang - Irgendwas\"");
    ASSERT_NE(tb.MainWindow(), nullptr);
    EXPECT_EQ(GetExeName(AsWindow(tb.MainWindow())), "thunderbird.exe");
    EXPECT_EQ(SearchWith(Settings(true)), AsWindow(tb.MainWindow()));
    EXPECT_EQ(SearchWith(Settings(false)), plat::NoWindow);  // that title is not Thunderbird's
}

// Both run at once, and each fails the program search for its own reason: one has the right title
// but the wrong program, the other the right program but no title.
TEST(WinSearch, ExeModeRefusesAnotherProgramAndAnEmptyTitle) {
    StandIn other("otherapp.exe", "\"--title=Inbox - Mozilla Thunderbird\"");
    StandIn untitled("thunderbird.exe", "--title=");
    ASSERT_NE(other.MainWindow(), nullptr);
    ASSERT_NE(untitled.MainWindow(), nullptr);
    EXPECT_EQ(GetExeName(AsWindow(other.MainWindow())), "otherapp.exe");
    EXPECT_EQ(SearchWith(Settings(true)), plat::NoWindow);
    EXPECT_EQ(SearchWith(Settings(false)), AsWindow(other.MainWindow()));  // by title it passes
}

// The class differs from MozillaWindowClass in letter case alone, with title and program right, so
// the comparison has to be case-sensitive.
TEST(WinSearch, RefusesAWrongClass) {
    StandIn tb("thunderbird.exe", "--class=mozillawindowclass \"--title=Inbox - Mozilla Thunderbird\"");
    ASSERT_NE(tb.MainWindow(), nullptr);
    EXPECT_EQ(SearchWith(Settings(false)), plat::NoWindow);
    EXPECT_EQ(SearchWith(Settings(true)), plat::NoWindow);
}

// New windows change places while the window manager activates them: the order once two reads agree.
std::vector<HWND> SettledOrder(const StandIn& tb) {
    std::vector<HWND> last = tb.Windows();
    // Up to 200 waits of 50 ms, about ten seconds. An order still changing then is returned as
    // last read.
    for (int i = 0; i < 200; ++i) {
        Sleep(50);
        std::vector<HWND> now = tb.Windows();
        if (now == last) return now;
        last = now;
    }
    return last;
}

TEST(WinSearch, TakesTheFirstAcceptableWindowInEnumerationOrder) {
    StandIn tb("thunderbird.exe", "--windows=3 \"--title=Inbox - Thunderbird\"", SW_SHOWNORMAL, 3);
    const auto windows = SettledOrder(tb);
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(SearchWith(Settings(false)), AsWindow(windows.front()));
    EXPECT_EQ(SearchWith(Settings(true)), AsWindow(windows.front()));
    // Bringing the last one to the top of the order makes it the one taken.
    ASSERT_TRUE(SetWindowPos(windows.back(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    // The list in windows dates from before the move, so its back() is the window just raised.
    ASSERT_EQ(SettledOrder(tb).front(), windows.back());
    EXPECT_EQ(SearchWith(Settings(false)), AsWindow(windows.back()));
}

TEST(WinSearch, GoneWindowHasNoExeName) {
    HWND gone;
    {
        StandIn tb("thunderbird.exe", "");
        gone = tb.MainWindow();
        ASSERT_NE(gone, nullptr);
    }
    EXPECT_EQ(GetExeName(AsWindow(gone)), "");
}

}  // namespace
