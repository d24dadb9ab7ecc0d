// Thunderbird's own tray options as its prefs.js holds them, and the Test answer's words on the two icons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePlat.h"
#include "Fixture.h"
#include "uTrayPrefs.h"
#include "uUnread.h"
#include "uWindowTest.h"

namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// A pref Thunderbird leaves at its default is not written: missing is the default, and only true or false count.
TEST(TrayPrefs, EachOptionAndWhatTheAnswerSays) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> prefs;
        std::vector<std::string> says, saysNot;
    };
    const Case cases[] = {
        {"no prefs.js", {}, {"cannot be read"}, {"Exit"}},
        {"defaults: its icon only for new mail", {{"mail.server.s.name", "Work"}},
         {"while new mail waits", "Exit in its own icon's menu ends Thunderbird", "OnTBClose", "For one icon only"},
         {"Close to tray", "counts a Thunderbird hidden"}},
        {"everything off", {{"mail.biff.show_tray_icon", "false"}}, {"M-Perch's icon is the only one"}, {"Exit"}},
        {"close to tray and start in it (154 on)",
         {{"mail.closeToTray", "true"}, {"mail.closeToTray.startInTray", "true"}, {"mail.biff.show_tray_icon", "false"}},
         {"Close to tray is on (mail.closeToTray)", "Start in tray is on", "a click on either icon shows it",
          "\"Close Thunderbird\" in M-Perch's menu then hides it too", "OnTBClose"},
         {"while new mail waits", "Minimise to tray"}},
        {"minimise to tray (up to 153), its icon always",
         {{"mail.minimizeToTray", "true"}, {"mail.biff.show_tray_icon_always", "true"}},
         {"Minimise to tray is on", "always shown", "a click on either icon shows it"},
         {"Close to tray", "\"Close Thunderbird\""}},
        {"a value that is not a boolean is the default", {{"mail.closeToTray", "1"}}, {"while new mail waits"},
         {"Close to tray"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string t = Joined(TrayPrefsLines(ReadTrayPrefs(c.prefs)));
        for (const auto& part : c.says) EXPECT_NE(t.find(part), std::string::npos) << part << "\n" << t;
        for (const auto& part : c.saysNot) EXPECT_EQ(t.find(part), std::string::npos) << part << "\n" << t;
    }
}

using TrayPrefsTest = FakeTest;

// Read from the profile the settings select, as the unread count's profile is found; the Test answer ends with it.
TEST_F(TrayPrefsTest, TheTestAnswerReadsThemFromTheSelectedProfile) {
    auto& w = fake::world();
    const std::string profile = "C:\\P\\p.work";
    w.AddFolder(profile);
    w.AddFile(profile + "\\prefs.js", "user_pref(\"mail.closeToTray\", true);\nuser_pref(\"mail.biff.show_tray_icon\", false);\n");
    TUnreadSettings unread;
    unread.profilePath = profile;
    const std::string t = RunWindowTest({false, "thunderbird.exe", ""}, unread).text;
    const std::size_t section = t.find("\r\nThunderbird's own tray (its prefs.js):\r\n");
    ASSERT_NE(section, std::string::npos) << t;
    EXPECT_LT(t.find("Unread mail (the count on the icon):"), section);
    EXPECT_NE(t.find("Close to tray is on", section), std::string::npos) << t;
}

}  // namespace
