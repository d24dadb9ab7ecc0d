// The Test answer's part on Thunderbird's own tray, read from a real prefs.js through the real file layer.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "StandIn.h"
#include "uUnread.h"
#include "uWindowTest.h"

namespace {

TEST(WinTrayPrefs, TheTestAnswerReadsThunderbirdsTrayOptionsFromThePrefsFile) {
    const std::string profile = wintest::RunFolder("trayprefs_profile");
    CreateDirectoryA(profile.c_str(), nullptr);
    // As Thunderbird 154 writes it with close to tray and start in tray switched on.
    wintest::WriteFile(profile + "prefs.js",
                       "// Mozilla User Preferences\r\n\r\nuser_pref(\"mail.closeToTray\", true);\r\n"
                       "user_pref(\"mail.closeToTray.startInTray\", true);\r\n");
    TUnreadSettings unread;
    unread.profilePath = profile;
    const std::string t = RunWindowTest({false, "thunderbird.exe", ""}, unread).text;
    const std::size_t section = t.find("Thunderbird's own tray (its prefs.js):\r\n");
    ASSERT_NE(section, std::string::npos) << t;
    EXPECT_NE(t.find("Close to tray is on (mail.closeToTray)", section), std::string::npos) << t;
    EXPECT_NE(t.find("Start in tray is on", section), std::string::npos) << t;
    EXPECT_NE(t.find("OnTBClose", section), std::string::npos) << t;
    DeleteFileA((profile + "prefs.js").c_str());
}

}  // namespace
