// The configuration program's settings routines and language listing.
#include <string>
#include <vector>

#include "Fixture.h"
#include "uSettings.h"

namespace {

using SettingsTest = FakeTest;

// 256 is 0x100, so its low byte is 0 and the flag reads as false though the number is not zero.
// Quotes round a value go and the blanks inside them stay. The 300 characters must come back
// whole, which a reader with a 255-character buffer would not manage. Missing keys give the
// caller's default.
TEST_F(SettingsTest, ReadersReadWholeTextsUntrimmedAndYesNoAsTheAgentDoes) {
    Settings("AlwaysMax=256\r\nOnStart=-5\r\nTBExe=\" tb.exe \"\r\nProfileName=" + std::string(300, 'p') + "\r\n");
    EXPECT_FALSE(ReadSettingBool("AlwaysMax", 0));  // the low 8 bits, as the agent reads it
    EXPECT_EQ(ReadSettingInt("OnStart", 0), -5);
    EXPECT_EQ(ReadSettingString("TBExe", "thunderbird.exe"), " tb.exe ");
    EXPECT_EQ(ReadSettingString("ProfileName", ""), std::string(300, 'p'));
    EXPECT_EQ(ReadSettingString("Language", "English"), "English");
    EXPECT_TRUE(ReadSettingBool("MenuWriteMail", 1));
}

TEST_F(SettingsTest, WritersReplaceAddAndLeaveOtherKeysAlone) {
    Settings("CheckInterval=250\r\nOnStart=1\r\nAddTitle=Posteingang\r\n");
    // A second section repeats OnStart, so a writer that looked for the key in the whole file
    // instead of its own section could change the 9 here.
    fake::world().AddFile("C:\\MPerch\\MPerch.ini", fake::world().FileContent("C:\\MPerch\\MPerch.ini") + "[Other]\r\nOnStart=9\r\n");
    EXPECT_TRUE(WriteSettingInt("OnStart", -1));
    EXPECT_TRUE(WriteSettingBool("ExeCheck", true));
    // An empty value is still a stored one: it has to read back as "", not as the default "x".
    EXPECT_TRUE(WriteSettingString("ThunderbirdPath", ""));
    EXPECT_EQ(ReadSettingInt("OnStart", 0), -1);
    EXPECT_TRUE(ReadSettingBool("ExeCheck", 0));
    EXPECT_EQ(ReadSettingString("ThunderbirdPath", "x"), "");
    EXPECT_EQ(ReadSettingInt("CheckInterval", 0), 250);
    EXPECT_EQ(ReadSettingString("AddTitle", ""), "Posteingang");
    const std::string content = fake::world().FileContent("C:\\MPerch\\MPerch.ini");
    EXPECT_NE(content.find("[Other]\r\nOnStart=9"), std::string::npos);
}

TEST_F(SettingsTest, FirstWriteCreatesFileAndSection) {
    EXPECT_TRUE(WriteSettingBool("Hotkey", false));
    // Comparing the whole file pins the section header, the CR LF line ends and false written as
    // 0.
    EXPECT_EQ(fake::world().FileContent("C:\\MPerch\\MPerch.ini"), "[M-Perch]\r\nHotkey=0\r\n");
}

TEST_F(SettingsTest, FailedWriteIsReported) {
    // The fake world keeps its paths in lower case, so the entry is spelt that way.
    fake::world().readOnly.push_back("c:\\mperch\\mperch.ini");
    EXPECT_FALSE(WriteSettingString("TBExe", "x.exe"));
    EXPECT_FALSE(WriteSettingInt("OnStart", 1));
}

TEST(LanguageList, EnglishFirstThenNamesBeforeTheFirstDot) {
    struct Case {
        std::vector<std::string> files, languages;
    } cases[] = {
        {{}, {"English"}},
        {{"English.ini"}, {"English"}},
        {{"Deutsch.ini", "English.ini", "Pt.BR.ini"}, {"English", "Deutsch", "Pt"}},
        {{"english.ini", "Svenska.ini"}, {"English", "english", "Svenska"}},  // the skip is case-sensitive
        {{"Zulu.ini", "Afrikaans.ini"}, {"English", "Zulu", "Afrikaans"}},   // file-system order, unsorted
    };
    // "Pt.BR.ini" is cut at its first dot to "Pt".
    for (const auto& c : cases) EXPECT_EQ(LanguageList(c.files), c.languages);
}

TEST_F(SettingsTest, AvailableLanguagesListsTheLanguageFolder) {
    auto& w = fake::world();
    w.AddFile("C:\\MPerch\\MPerch-lang\\Deutsch.ini", "");
    w.AddFile("C:\\MPerch\\MPerch-lang\\English.ini", "");
    // Neither the wrong extension nor an .ini one folder up may be listed.
    w.AddFile("C:\\MPerch\\MPerch-lang\\readme.txt", "");
    w.AddFile("C:\\MPerch\\Other.ini", "");
    // Names come back spelt as on disk, so English.ini is the English already first.
    EXPECT_EQ(AvailableLanguages(), (std::vector<std::string>{"English", "Deutsch"}));
    // A folder that is not there gives an empty list.
    EXPECT_EQ(ListFiles("C:\\MPerch\\nothing\\*.ini"), std::vector<std::string>{});
}

}  // namespace
