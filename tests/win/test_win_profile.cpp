// The real Win32 side of the support routines, on real files beside the test program.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "PlatWinText.h"
#include "ProfileCases.h"
#include "StandIn.h"
#include "uMisc.h"
#include "uSettings.h"

namespace {

using wintest::HereFolder;
using wintest::WriteFile;

// Gives each test a data folder beside the program. It stays between runs, so the tests write or
// delete the files they depend on first.
class WinProfile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = HereFolder() + "wintest-data\\";
        // Fails harmlessly when the folder is already there, so the result is not looked at.
        CreateDirectoryA(folder_.c_str(), nullptr);
    }
    std::string folder_;
};

TEST_F(WinProfile, IntegerReadingsOfThePlatform) {
    for (const auto& c : profile_cases::kIntCases) {
        WriteFile(folder_ + "int.ini", std::string("[S]\r\nKey=") + c.line + "\r\n");
        // The file is written by full path but read by a relative one, so this also relies on
        // relative names being resolved from the program's folder. The cast compares negative
        // readings by their bits: -1 equals 4294967295.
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
    // Removes a leftover, so the two defaults below really come from a missing file.
    DeleteFileA((folder_ + "none.ini").c_str());
    EXPECT_EQ(ReadIniString("S", "Key", "wintest-data\\none.ini", "dflt"), "dflt");
    EXPECT_EQ(ReadIniInt("S", "Key", "wintest-data\\none.ini", 65535), 65535);
    WriteFile(folder_ + "long.ini", "[S]\r\nLong=" + std::string(300, 'x') + "\r\nEmpty=\r\n");
    // Long values are cut, not refused: of the 300 characters written, 259 come back.
    EXPECT_EQ(ReadIniString("S", "Long", "wintest-data\\long.ini", "").size(), 259u);
    // A key that is present without a value gives an empty string; the default is for a missing
    // key, section or file.
    EXPECT_EQ(ReadIniString("S", "Empty", "wintest-data\\long.ini", "dflt"), "");
    EXPECT_EQ(ReadIniString("Other", "Long", "wintest-data\\long.ini", "dflt"), "dflt");
}

TEST_F(WinProfile, SettingsRoundTripAndFailedWrite) {
    // The configuration program's routines work on MPerch.ini beside the running program.
    const std::string ini = HereFolder() + "MPerch.ini";
    DeleteFileA(ini.c_str());
    // CheckInterval is never written again; reading 250 at the end shows that writing other keys
    // leaves it alone.
    WriteFile(ini, "[M-Perch]\r\nCheckInterval=250\r\n");
    EXPECT_TRUE(WriteSettingInt("TBStartDelay", -5));
    EXPECT_TRUE(WriteSettingString("TBExe", "tb.exe"));
    EXPECT_EQ(ReadSettingInt("TBStartDelay", 0), -5);
    EXPECT_EQ(ReadSettingString("TBExe", ""), "tb.exe");
    EXPECT_EQ(ReadSettingInt("CheckInterval", 0), 250);

    // A refused write must return false and leave the earlier value readable.
    SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(WriteSettingString("TBExe", "other.exe"));
    EXPECT_EQ(ReadSettingString("TBExe", ""), "tb.exe");
    // DeleteFileA refuses read-only files, so the attribute has to go first; otherwise the folder
    // below could not take the file's name.
    SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(ini.c_str());

    // A folder where the file should be cannot be written either.
    ASSERT_TRUE(CreateDirectoryA(ini.c_str(), nullptr));
    EXPECT_FALSE(WriteSettingString("TBExe", "other.exe"));
    // Frees the name again, since another test writes its own MPerch.ini there.
    RemoveDirectoryA(ini.c_str());
}

// The file's text: UTF-16 with its mark decoded, anything else as it is.
std::string TextOf(const std::string& bytes) {
    if (bytes.compare(0, 2, "\xFF\xFE") != 0) return bytes;
    // Skips the two bytes of the mark and counts in 16-bit units: 22 bytes give (22 - 2) / 2 = 10
    // characters.
    const std::wstring wide(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    return plat::Narrow(wide);
}

// Our reader of UTF-8 files agrees with the platform's readers on every value of the table above.
TEST_F(WinProfile, Utf8FilesReadAsThePlatformReadsAnsiFiles) {
    for (const char* mark : {"\xEF\xBB\xBF", ""}) {
        SCOPED_TRACE(*mark ? "with a mark" : "without a mark");
        // The comment line holds a two-byte UTF-8 character, so even a file without a mark has
        // something beyond ASCII to be recognised by.
        const std::string head = std::string(mark) + "[S]\r\n; \xC3\xBC\r\n";
        for (const auto& c : profile_cases::kIntCases) {
            WriteFile(folder_ + "int8.ini", head + "Key=" + c.line + "\r\n");
            EXPECT_EQ(static_cast<std::uint32_t>(ReadIniInt("S", "Key", "wintest-data\\int8.ini", profile_cases::kDefault)),
                      c.value)
                << '"' << c.line << '"';
        }
        for (const auto& c : profile_cases::kStringCases) {
            WriteFile(folder_ + "str8.ini", head + "Key=" + c.line + "\r\n");
            EXPECT_EQ(ReadIniString("S", "Key", "wintest-data\\str8.ini", "default"), c.value) << '"' << c.line << '"';
        }
    }
}

// The settings file as an editor may have saved it: read right, and saved back in its one section with
// nothing turned into "?"; an ANSI file that can hold what is written stays ANSI.
TEST_F(WinProfile, SettingsInEveryEncodingAreSavedBackInOneSection) {
    const std::string ini = HereFolder() + "MPerch.ini";
    const std::string cyrillic = "C:\\\xD0\x9F\xD1\x91\xD1\x82\xD1\x80\\TB\\";  // C:\Пётр\TB\ .
    // The Greek profile name does not exist in Windows-1252, so a detour through that code page
    // would spoil it. The comment before the section and the section after it show whether a save
    // keeps what it does not own.
    const std::string body = "; \xE2\x80\x93 kept\r\n[M-Perch]\r\nProfileName=\xCE\x91\xCE\xB8\r\nOnStart=1\r\n[Other]\r\nKey=x\r\n";
    // The UTF-16 case below copies this buffer as bytes with an explicit length, two per unit,
    // because each ASCII character brings a zero byte that would end a plain C string.
    std::wstring wideBody = plat::Wide(body);
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + body},
        {"UTF-8 without a mark", body},
        {"UTF-16", "\xFF\xFE" + std::string(reinterpret_cast<const char*>(wideBody.data()), wideBody.size() * 2)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        DeleteFileA(ini.c_str());
        WriteFile(ini, f.bytes);
        EXPECT_EQ(ReadSettingString("ProfileName", ""), "\xCE\x91\xCE\xB8");
        EXPECT_EQ(ReadSettingInt("OnStart", 0), 1);
        // This key is new to the file while OnStart below already exists, so both adding and
        // replacing are tried.
        EXPECT_TRUE(WriteSettingString("ThunderbirdPath", cyrillic));
        EXPECT_TRUE(WriteSettingInt("OnStart", 2));
        EXPECT_EQ(ReadSettingString("ThunderbirdPath", ""), cyrillic);
        EXPECT_EQ(ReadSettingInt("OnStart", 0), 2);
        EXPECT_EQ(ReadSettingString("ProfileName", ""), "\xCE\x91\xCE\xB8");
        // Decoded first, so the searches below work whichever encoding the save chose.
        const std::string text = TextOf(wintest::ReadFile(ini));
        // The first and the last match are the same place only when the section was not added a
        // second time.
        EXPECT_EQ(text.find("[M-Perch]"), text.rfind("[M-Perch]")) << text;
        EXPECT_NE(text.find("\xE2\x80\x93 kept"), std::string::npos) << text;
        EXPECT_NE(text.find("[Other]"), std::string::npos) << text;
    }

    DeleteFileA(ini.c_str());
    // The single byte FC followed by "r" is not valid UTF-8, so this file can only be read as
    // ANSI; the reading below still comes back as UTF-8.
    WriteFile(ini, "[M-Perch]\r\nProfileName=J\xFCrgen\r\n");  // Windows-1252, the prefix's code page
    EXPECT_EQ(ReadSettingString("ProfileName", ""), "J\xC3\xBCrgen");
    EXPECT_TRUE(WriteSettingString("TBExe", "tb.exe"));
    // Plain ASCII fits the code page, so the file must still start with the section's nine single
    // bytes and no mark.
    EXPECT_EQ(wintest::ReadFile(ini).substr(0, 9), "[M-Perch]");
    EXPECT_TRUE(WriteSettingString("ThunderbirdPath", cyrillic));
    // Cyrillic does not fit Windows-1252, so this write turns the whole file into UTF-16; the
    // readings after it show that the earlier values were converted too.
    EXPECT_EQ(wintest::ReadFile(ini).substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(ReadSettingString("ThunderbirdPath", ""), cyrillic);
    EXPECT_EQ(ReadSettingString("ProfileName", ""), "J\xC3\xBCrgen");
    EXPECT_EQ(ReadSettingString("TBExe", ""), "tb.exe");
    DeleteFileA(ini.c_str());
}

// A pattern is judged by its first match, and a folder does not count as a file.
TEST_F(WinProfile, FileExistsOnFileFolderAndWildcard) {
    // An empty file still counts as existing.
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
    // Unlike FileExists, the list keeps folders that match. Names come without their path.
    auto names = ListFiles(lang + "*.ini");
    // The order of a directory search is not guaranteed, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Deutsch.ini", "Sub.ini"}));
    EXPECT_TRUE(ListFiles(lang + "*.none").empty());
}

TEST(WinLocale, CompareIsCaseSensitive) {
    EXPECT_EQ(LocaleCompare("Thunderbird", "Thunderbird"), 0);
    EXPECT_NE(LocaleCompare("thunderbird", "Thunderbird"), 0);
    // The result is exactly -1, 0 or 1, not just a negative or positive number.
    EXPECT_EQ(LocaleCompare("a", "b"), -1);
    EXPECT_EQ(LocaleCompare("b", "a"), 1);
    // The ending comes first and the text second; letter case must match here too.
    EXPECT_TRUE(EndsWith("- Thunderbird", "Inbox - Thunderbird"));
    EXPECT_FALSE(EndsWith("- Thunderbird", "Inbox - THUNDERBIRD"));
}

}  // namespace
