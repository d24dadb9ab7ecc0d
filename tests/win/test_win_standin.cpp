// The stand-in mail client keeps the promises the end-to-end tests rely on.
#include <gtest/gtest.h>

#include <windows.h>

#include "StandIn.h"

namespace {

using wintest::ReadFile;
using wintest::StandIn;

std::string LogPath() { return wintest::StandInPath("thunderbird.log"); }

TEST(WinStandIn, HonoursTheShowCommandAndLogsItsLife) {
    DeleteFileA(LogPath().c_str());
    {
        StandIn tb("thunderbird.exe", "-p \"my profile\"", SW_HIDE);
        ASSERT_NE(tb.MainWindow(), nullptr);
        EXPECT_FALSE(IsWindowVisible(tb.MainWindow()));
        char cls[64] = {};
        GetClassNameA(tb.MainWindow(), cls, sizeof cls);
        EXPECT_STREQ(cls, "MozillaWindowClass");
        char title[128] = {};
        GetWindowTextA(tb.MainWindow(), title, sizeof title);
        EXPECT_STREQ(title, "Inbox - Mozilla Thunderbird");
        // A sent WM_CLOSE ends it, as the agent's close does.
        SendMessageA(tb.MainWindow(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(tb.WaitForExit(5000));
    }
    const std::string log = ReadFile(LogPath());
    EXPECT_NE(log.find("start show=0 cmdline="), std::string::npos) << log;
    EXPECT_NE(log.find("-p \"my profile\""), std::string::npos) << log;
    // For a missing text find gives npos, the largest value: a lost WM_CLOSE fails here, but a
    // lost WM_DESTROY would pass, so the next line looks for that one by itself.
    EXPECT_LT(log.find("WM_CLOSE"), log.find("WM_DESTROY")) << log;
    EXPECT_NE(log.find("WM_DESTROY"), std::string::npos) << log;
}

TEST(WinStandIn, ComposeOpensASecondaryWindowOnly) {
    DeleteFileA(LogPath().c_str());
    StandIn tb("thunderbird.exe", "-compose");
    ASSERT_NE(tb.MainWindow(), nullptr);
    char cls[64] = {};
    GetClassNameA(tb.MainWindow(), cls, sizeof cls);
    // MainWindow still returns a window after a compose start, but not one of the class that the
    // search accepts.
    EXPECT_STRNE(cls, "MozillaWindowClass");
    EXPECT_NE(ReadFile(LogPath()).find("-compose"), std::string::npos);
}

}  // namespace
