// The real Win32 side of the support routines, on real files beside the test program.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "ProfileCases.h"
#include "StandIn.h"
#include "uMisc.h"
#include "uSettings.h"

namespace {

using wintest::HereFolder;
using wintest::WriteFile;

class WinProfile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = HereFolder() + "wintest-data\\";
        CreateDirectoryA(folder_.c_str(), nullptr);
    }
    std::string folder_;
};

TEST_F(WinProfile, IntegerReadingsOfThePlatform) {
    for (const auto& c : profile_cases::kIntCases) {
        WriteFile(folder_ + "int.ini", std::string("[S]\r\nKey=") + c.line + "\r\n");
        EXPECT_EQ(static_cast<std::uint32_t>(ReadIniInt("S", "Key", "wintest-data\\int.ini", profile_cases::kDefault)),
                  c.value)
            << '"' << c.line << '"';
    }
}

TEST_F(WinProfile, StringReadingsOfThePlatform) {
    for (const auto& c : profile_cases::kStringCases) {
        WriteFile(folder_ + "str.ini", std::string("[S]\r\nKey=") + c.line + "\r\n");
        EXPECT_EQ(ReadIniString("S", "Key", "wintest-data\\str.ini", "default"), c.value) << '"' << c.line << '"';
    }
}

TEST_F(WinProfile, MissingFileSectionKeyAndLongValues) {
    DeleteFileA((folder_ + "none.ini").c_str());
    EXPECT_EQ(ReadIniString("S", "Key", "wintest-data\\none.ini", "dflt"), "dflt");
    EXPECT_EQ(ReadIniInt("S", "Key", "wintest-data\\none.ini", 65535), 65535);
    WriteFile(folder_ + "long.ini", "[S]\r\nLong=" + std::string(300, 'x') + "\r\nEmpty=\r\n");
    EXPECT_EQ(ReadIniString("S", "Long", "wintest-data\\long.ini", "").size(), 259u);
    EXPECT_EQ(ReadIniString("S", "Empty", "wintest-data\\long.ini", "dflt"), "");
    EXPECT_EQ(ReadIniString("Other", "Long", "wintest-data\\long.ini", "dflt"), "dflt");
}

TEST_F(WinProfile, SettingsRoundTripAndFailedWrite) {
    // The configuration program's routines work on MPerch.ini beside the running program.
    const std::string ini = HereFolder() + "MPerch.ini";
    DeleteFileA(ini.c_str());
    WriteFile(ini, "[M-Perch]\r\nCheckInterval=250\r\n");
    EXPECT_TRUE(WriteSettingInt("TBStartDelay", -5));
    EXPECT_TRUE(WriteSettingString("TBExe", "tb.exe"));
    EXPECT_EQ(ReadSettingInt("TBStartDelay", 0), -5);
    EXPECT_EQ(ReadSettingString("TBExe", ""), "tb.exe");
    EXPECT_EQ(ReadSettingInt("CheckInterval", 0), 250);

    SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(WriteSettingString("TBExe", "other.exe"));
    EXPECT_EQ(ReadSettingString("TBExe", ""), "tb.exe");
    SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(ini.c_str());

    // A folder where the file should be cannot be written either.
    ASSERT_TRUE(CreateDirectoryA(ini.c_str(), nullptr));
    EXPECT_FALSE(WriteSettingString("TBExe", "other.exe"));
    RemoveDirectoryA(ini.c_str());
}

TEST_F(WinProfile, FileExistsOnFileFolderAndWildcard) {
    WriteFile(folder_ + "file.ini", "");
    CreateDirectoryA((folder_ + "folder.ini").c_str(), nullptr);
    EXPECT_TRUE(FileExists(folder_ + "file.ini"));
    EXPECT_TRUE(FileExists(folder_ + "FILE.INI"));
    EXPECT_FALSE(FileExists(folder_ + "folder.ini"));
    EXPECT_FALSE(FileExists(folder_ + "missing.ini"));
    EXPECT_TRUE(FileExists(folder_ + "fi*.ini"));
    EXPECT_FALSE(FileExists(folder_ + "fo*.ini"));  // the first match is the folder
}

TEST_F(WinProfile, ListFilesReturnsFilesAndFolders) {
    const std::string lang = folder_ + "lang\\";
    CreateDirectoryA(lang.c_str(), nullptr);
    WriteFile(lang + "Deutsch.ini", "");
    WriteFile(lang + "notes.txt", "");
    CreateDirectoryA((lang + "Sub.ini").c_str(), nullptr);
    auto names = ListFiles(lang + "*.ini");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Deutsch.ini", "Sub.ini"}));
    EXPECT_TRUE(ListFiles(lang + "*.none").empty());
}

TEST(WinLocale, CompareIsCaseSensitive) {
    EXPECT_EQ(LocaleCompare("Thunderbird", "Thunderbird"), 0);
    EXPECT_NE(LocaleCompare("thunderbird", "Thunderbird"), 0);
    EXPECT_EQ(LocaleCompare("a", "b"), -1);
    EXPECT_EQ(LocaleCompare("b", "a"), 1);
    EXPECT_TRUE(EndsWith("- Thunderbird", "Inbox - Thunderbird"));
    EXPECT_FALSE(EndsWith("- Thunderbird", "Inbox - THUNDERBIRD"));
}

}  // namespace
