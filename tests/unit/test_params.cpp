/*
 * Checks how TParams::Load turns the settings file of the in-memory platform into typed fields:
 * defaults, number narrowing, hotkey parsing, trimming and the final backslash of a path. A test
 * puts text into the fake world, as key lines through Settings or as a whole file through AddFile,
 * then loads and compares fields. ParseModifier and ParseKey are also called directly, without a
 * file. The fake world is shared state, so the loops that load several files reset it before each
 * one, and the text must be in place before Load runs.
 */
#include <cstdint>
#include <string>

#include "Fixture.h"
#include "uParams.h"

namespace {

using ParamsTest = FakeTest;

// Starts from a new object each time, so no field can carry a value over from an earlier load. The
// test of a second Load needs just that carry-over and keeps its own object.
TParams Loaded() {
    TParams p;
    p.Load();
    return p;
}

// Hotkey, MenuWriteMail and UnreadShow start true, so a missing key must not be read as 0.
TEST_F(ParamsTest, DefaultsWithoutSettingsFile) {
    const TParams p = Loaded();
    EXPECT_FALSE(p.AlwaysMax);
    EXPECT_EQ(p.CheckInterval, 100);
    EXPECT_FALSE(p.ExeCheck);
    EXPECT_TRUE(p.Hotkey);
    EXPECT_EQ(p.HotkeyMod, kModWin);
    EXPECT_EQ(p.HotkeyKey, std::uint32_t('T'));
    // False although modifier and key hold usable values: the flag tells the fallback combination
    // from one given in the file.
    EXPECT_FALSE(p.HotkeyNamed);
    EXPECT_EQ(p.Language, "English");
    EXPECT_EQ(p.OnStart, 0);
    EXPECT_EQ(p.OnTBClose, 0);
    EXPECT_EQ(p.OnMPClose, 0);
    EXPECT_FALSE(p.NoIconShow);
    EXPECT_FALSE(p.SingeClick);
    EXPECT_EQ(p.TBExe, "thunderbird.exe");
    EXPECT_EQ(p.AddTitle, "");
    EXPECT_TRUE(p.MenuWriteMail);
    EXPECT_FALSE(p.MenuAddressBook);
    EXPECT_EQ(p.ThunderbirdPath, "");
    EXPECT_EQ(p.ProfileName, "");
    EXPECT_EQ(p.TBStartDelay, 0u);
    EXPECT_TRUE(p.UnreadShow);
    EXPECT_EQ(p.UnreadFolders, "");
    EXPECT_EQ(p.ProfilePath, "");
}

// Every value here differs from the default checked above, so a key that Load skipped would fail;
// a setting added later needs such a value too.
TEST_F(ParamsTest, ReadsEveryKeyFromTheSettingsFileBesideTheAgent) {
    Settings(
        "AlwaysMax=1\r\nCheckInterval=250\r\nExeCheck=1\r\nHotkey=0\r\nHotkeyMod=CTRL\r\nHotkeyKey=M\r\n"
        "Language=Deutsch\r\nOnStart=2\r\nOnTBClose=3\r\nOnMPClose=1\r\nNoIconShow=1\r\nSingeClick=1\r\n"
        "TBExe=tb.exe\r\nAddTitle=Posteingang\r\nMenuWriteMail=0\r\nMenuAddressBook=1\r\n"
        "ThunderbirdPath=D:\\TB\r\nProfileName=work\r\nTBStartDelay=5000\r\nUnreadShow=0\r\n"
        "UnreadFolders=ImapMail/mail.example.org:INBOX|Mail/Local Folders:Inbox\r\n"
        "ProfilePath=  E:\\Portable\\Data\\profile  \r\n");
    const TParams p = Loaded();
    EXPECT_TRUE(p.AlwaysMax);
    EXPECT_EQ(p.CheckInterval, 250);
    EXPECT_TRUE(p.ExeCheck);
    EXPECT_FALSE(p.Hotkey);
    EXPECT_EQ(p.HotkeyMod, kModControl);
    EXPECT_EQ(p.HotkeyKey, std::uint32_t('M'));
    EXPECT_TRUE(p.HotkeyNamed);
    EXPECT_EQ(p.Language, "Deutsch");
    EXPECT_EQ(p.OnStart, 2);
    EXPECT_EQ(p.OnTBClose, 3);
    EXPECT_EQ(p.OnMPClose, 1);
    EXPECT_TRUE(p.NoIconShow);
    EXPECT_TRUE(p.SingeClick);
    EXPECT_EQ(p.TBExe, "tb.exe");
    EXPECT_EQ(p.AddTitle, "Posteingang");
    EXPECT_FALSE(p.MenuWriteMail);
    EXPECT_TRUE(p.MenuAddressBook);
    EXPECT_EQ(p.ThunderbirdPath, "D:\\TB\\");
    EXPECT_EQ(p.ProfileName, "work");
    EXPECT_EQ(p.TBStartDelay, 5000u);
    EXPECT_FALSE(p.UnreadShow);
    EXPECT_EQ(p.UnreadFolders, "ImapMail/mail.example.org:INBOX|Mail/Local Folders:Inbox");
    // A folder, not a program folder: no backslash is added.
    EXPECT_EQ(p.ProfilePath, "E:\\Portable\\Data\\profile");
}

// Numbers keep their low 16 bits, small choices their low 8, booleans test the low 8.
TEST_F(ParamsTest, NumberConversions) {
    // 70000 is 65536 + 4464, so the delay becomes 4464; the low byte of 4464 (0x1170) is 0x70,
    // giving 112 and true. 256 shows the two widths apart: the delay keeps 256, while the byte is
    // 0 and the boolean false. Text after leading digits is ignored, and text without digits
    // counts as 0, not as the default.
    struct Case {
        const char* value;
        bool asBool;
        std::uint8_t asByte;
        std::uint32_t asDelay;
    } cases[] = {
        {"0", false, 0, 0},          {"1", true, 1, 1},          {"2", true, 2, 2},
        {"256", false, 0, 256},      {"258", true, 2, 258},      {"65535", true, 255, 65535},
        {"65536", false, 0, 0},      {"70000", true, 112, 4464}, {"-1", true, 255, 65535},
        {"abc", false, 0, 0},        {"12abc", true, 12, 12},    {"4294967297", true, 1, 1},
    };
    for (const auto& c : cases) {
        fake::Reset();
        Settings(std::string("AlwaysMax=") + c.value + "\r\nOnStart=" + c.value + "\r\nTBStartDelay=" + c.value +
                 "\r\nCheckInterval=" + c.value + "\r\nUnreadShow=" + c.value + "\r\n");
        const TParams p = Loaded();
        EXPECT_EQ(p.AlwaysMax, c.asBool) << c.value;
        EXPECT_EQ(p.UnreadShow, c.asBool) << c.value;
        EXPECT_EQ(p.OnStart, c.asByte) << c.value;
        EXPECT_EQ(p.TBStartDelay, c.asDelay) << c.value;
        EXPECT_EQ(p.CheckInterval, c.asDelay) << c.value;
    }
}

// An unknown name falls back to Win: ALTX begins with ALT but is not equal to it, and empty text
// ends the same way.
TEST(ParseModifier, WholeTextWithoutCase) {
    struct Case {
        const char* text;
        std::uint32_t flags;
    } cases[] = {{"ALT", kModAlt}, {"CTRL", kModControl}, {"SHIFT", kModShift}, {"WIN", kModWin},
                 {"alt", kModAlt}, {"Ctrl", kModControl}, {"sHIFT", kModShift}, {"ALTX", kModWin}, {"", kModWin}};
    for (const auto& c : cases) EXPECT_EQ(TParams::ParseModifier(c.text), c.flags) << c.text;
}

// The rows sit on both sides of each range edge: 0x30 to 0x3F and 0x41 to 0x5A pass unchanged,
// 0x61 to 0x7A lose 0x20 (0x71 becomes 0x51, 'Q'), and the other codes listed give 'T'.
TEST(ParseKey, BoundaryCodes) {
    struct Case {
        unsigned code, key;
    } cases[] = {{0x00, 'T'}, {0x2F, 'T'}, {0x30, 0x30}, {0x39, 0x39}, {0x3A, 0x3A}, {0x3F, 0x3F}, {0x40, 'T'},
                 {0x41, 0x41}, {0x5A, 0x5A}, {0x5B, 'T'}, {0x60, 'T'}, {0x61, 'A'}, {0x71, 'Q'}, {0x7A, 'Z'}, {0x7B, 'T'},
                 {0xC4, 'T'}, {0xE4, 'T'}, {0xFF, 'T'}};
    for (const auto& c : cases) EXPECT_EQ(TParams::ParseKey(static_cast<unsigned char>(c.code)), c.key) << c.code;
}

// Only the first character after trimming counts, so F5 means the letter F. Modifier and key fall
// back separately: CTRL with @ keeps Ctrl and takes T.
TEST_F(ParamsTest, HotkeyTexts) {
    struct Case {
        const char* mod;
        const char* key;
        std::uint32_t flags, vk;
    } cases[] = {
        {"  ALT  ", "a", kModAlt, 'A'},  {"alt", "F5", kModAlt, 'F'}, {"alt", "q", kModAlt, 'Q'}, {"SHIFT", "?", kModShift, 0x3F},
        {"CTRL", "@", kModControl, 'T'}, {"WIN", "   ", kModWin, 'T'}, {"", "", kModWin, 'T'},
        {"CTRL", " 7 ", kModControl, '7'},
    };
    for (const auto& c : cases) {
        fake::Reset();
        Settings(std::string("HotkeyMod=") + c.mod + "\r\nHotkeyKey=" + c.key + "\r\n");
        const TParams p = Loaded();
        EXPECT_EQ(p.HotkeyMod, c.flags) << c.mod;
        EXPECT_EQ(p.HotkeyKey, c.vk) << c.key;
    }
}

// Trimming comes before the backslash is added: a path of blanks ends up empty, not as a lone
// backslash, which would name the root of a drive.
TEST_F(ParamsTest, ThunderbirdPathGetsOneFinalBackslash) {
    struct Case {
        std::string stored, expected;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"  C:\\Program Files\\Mozilla Thunderbird  ", "C:\\Program Files\\Mozilla Thunderbird\\"},
        {"C:\\TB\\", "C:\\TB\\"},
        {"\\", "\\"},
    };
    for (const auto& c : cases) {
        fake::Reset();
        // Quotes keep the blanks that the platform would otherwise trim from the value itself.
        Settings("ThunderbirdPath=\"" + c.stored + "\"\r\n");
        EXPECT_EQ(Loaded().ThunderbirdPath, c.expected) << c.stored;
    }
}

TEST_F(ParamsTest, TextsAreTrimmedAndReadWhole) {
    // The tab and the blank inside the quotes survive the platform's own trimming, so Load has to
    // remove them.
    Settings("ProfileName=" + std::string(300, 'p') + "\r\nTBExe=\"\ttb.exe \"\r\nLanguage=\r\nUnreadFolders=" +
             std::string(40000, 'f') + "\r\n");
    const TParams p = Loaded();
    EXPECT_EQ(p.ProfileName, std::string(300, 'p'));
    // As long as the ini functions hand back: a list of many folders is longer than a path.
    EXPECT_EQ(p.UnreadFolders, std::string(32766, 'f'));
    EXPECT_EQ(p.TBExe, "tb.exe");
    EXPECT_EQ(p.Language, "");  // present but empty: not the default
}

// The settings file is outside input: whatever it holds, loading gives defaults or conversions.
TEST_F(ParamsTest, GarbageSettingsFilesGiveDefaults) {
    std::string binary;
    // 131 is odd, so each run of 256 steps yields every byte value once, NUL and line breaks
    // included; the content is the same on every run.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 131 + 7) & 0xFF);
    const std::string files[] = {
        "",
        binary,
        "[M-Perch\r\nHotkey=0\r\n",                        // broken header: no section of that name
        "[Other]\r\nHotkey=0\r\nLanguage=Deutsch\r\n",     // keys in another section
        "[M-Perch]\r\n=1\r\nHotkey\r\n;Hotkey=0\r\n",      // no key name, no '=', a comment
        "[M-Perch]\r\nHotkey=" + std::string(100000, '9') + "\r\n",
        std::string("[M-Perch]\r\nLanguage=\0Deutsch\r\n", 30),
    };
    // None of these files holds a usable CheckInterval, TBExe or HotkeyMod, so those must be
    // defaults. Language is only held to the buffer's limit.
    for (const auto& content : files) {
        fake::Reset();
        fake::world().AddFile("C:\\MPerch\\MPerch.ini", content);
        const TParams p = Loaded();
        EXPECT_EQ(p.CheckInterval, 100);
        EXPECT_EQ(p.TBExe, "thunderbird.exe");
        EXPECT_EQ(p.HotkeyMod, kModWin);
        EXPECT_LE(p.Language.size(), kLongTextBuffer - 1);
    }
}

// The section name matches without case, so [m-perch] is the one used and the later [M-Perch] is
// not consulted. The same holds for keys: tbexe repeats TBExe and loses.
TEST_F(ParamsTest, FirstSectionAndFirstKeyWin) {
    fake::world().AddFile("C:\\MPerch\\MPerch.ini",
                          "[m-perch]\r\nTBExe=first.exe\r\ntbexe=second.exe\r\n[M-Perch]\r\nTBExe=third.exe\r\n");
    EXPECT_EQ(Loaded().TBExe, "first.exe");
}

// The agent reads its settings again while it runs (after a save, or when the file changes): a second Load gives
// what the file holds now, keys gone included.
TEST_F(ParamsTest, LoadingAgainReplacesEveryField) {
    Settings("Hotkey=0\r\nHotkeyMod=CTRL\r\nHotkeyKey=M\r\nTBExe=tb.exe\r\nUnreadFolders=a|b\r\nThunderbirdPath=D:\\TB\r\n");
    TParams p;
    p.Load();
    EXPECT_EQ(p.HotkeyMod, kModControl);
    EXPECT_TRUE(p.HotkeyNamed);
    // Replaces the whole file with one that has only OnStart, so the fields set by the first Load
    // must return to their defaults.
    fake::world().AddFile("C:\\MPerch\\MPerch.ini", "[M-Perch]\r\nOnStart=1\r\n");
    p.Load();
    EXPECT_TRUE(p.Hotkey);
    EXPECT_EQ(p.HotkeyMod, kModWin);
    EXPECT_EQ(p.HotkeyKey, std::uint32_t('T'));
    EXPECT_FALSE(p.HotkeyNamed);
    EXPECT_EQ(p.TBExe, "thunderbird.exe");
    EXPECT_EQ(p.UnreadFolders, "");
    EXPECT_EQ(p.ThunderbirdPath, "");
    EXPECT_EQ(p.OnStart, 1);
}

}  // namespace
