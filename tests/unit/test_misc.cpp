/*
 * Checks the small text, path and ini helpers that the rest of the program builds on. Pure
 * functions are run through tables of input and expected output, while the file and ini readers
 * work on files placed in the fake world. The last test takes its lines and expected values from
 * ProfileCases.h, the same readings the Wine tests pin, so a change to a reader must keep agreeing
 * with that table.
 */
#include <string>

#include "Fixture.h"
#include "uMisc.h"
#include "uParams.h"

namespace {

using MiscTest = FakeTest;

// Codes up to the blank go from both ends and inner blanks stay. The row with a leading zero byte
// passes its length, 4, because a plain literal would end at that zero and test an empty text.
TEST(TrimText, StripsControlCharactersAndBlanksOnly) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {" \t \r\n", ""},
        {"  abc  ", "abc"},
        {std::string("\0\x01x\x1f", 4), "x"},
        {"\xA0x\xFF", "\xA0x\xFF"},  // codes above 127 stay
        {" a b ", "a b"},
    };
    for (const auto& c : cases) EXPECT_EQ(TrimText(c.in), c.out) << c.in;
}

// The order is Ctrl, Alt, Shift, Win, however the flags were combined, and kModNoRepeat adds no
// text. Function keys run from 0x70 to 0x87, so 0x7B is 0x7B - 0x70 + 1 = F12. A key without a
// name is shown by its code in hex.
TEST(HotkeyText, ModifiersInFixedOrderThenTheKey) {
    struct Case {
        std::uint32_t modifiers, key;
        const char* text;
    } cases[] = {
        {kModWin, 'T', "Win+T"},
        {kModControl | kModAlt, 0x7B, "Ctrl+Alt+F12"},
        {kModWin | kModShift | kModAlt | kModControl, '0', "Ctrl+Alt+Shift+Win+0"},
        {kModWin | kModNoRepeat, 0x70, "Win+F1"},
        {kModAlt, 0x87, "Alt+F24"},
        {kModShift, ':', "Shift+:"},
        {0, 'Z', "Z"},
        {kModControl, 0xBA, "Ctrl+key 0xBA"},
    };
    for (const auto& c : cases) EXPECT_EQ(HotkeyText(c.modifiers, c.key), c.text) << c.text;
}

// A text without %1 gets the value appended in parentheses, so the user still sees it. Other
// percent signs are plain characters: %s and %n come out as they went in.
TEST(FillIn, ReplacesEveryPlaceholderAndNeverFormats) {
    EXPECT_EQ(FillIn("Keys %1 taken", "Win+T"), "Keys Win+T taken");
    EXPECT_EQ(FillIn("%1 / %1", "A"), "A / A");
    EXPECT_EQ(FillIn("Taken", "Win+T"), "Taken (Win+T)");
    EXPECT_EQ(FillIn("%s %d %n %", "Win+T"), "%s %d %n % (Win+T)");
    EXPECT_EQ(FillIn("100% %1", "x"), "100% x");
}

TEST(ExtractPath, KeepsUpToTheLastBackslash) {
    EXPECT_EQ(ExtractPath("C:\\Program Files\\M\\MPerch.exe"), "C:\\Program Files\\M\\");
    EXPECT_EQ(ExtractPath("C:\\"), "C:\\");
    // Without a backslash the whole text comes back, not an empty path.
    EXPECT_EQ(ExtractPath("MPerch.exe"), "MPerch.exe");
    EXPECT_EQ(ExtractPath(""), "");
}

TEST(ByteToBool, AnyBitSet) {
    EXPECT_FALSE(ByteToBool(0));
    EXPECT_TRUE(ByteToBool(1));
    // The highest bit alone counts as true, so testing only the lowest bit would fail here.
    EXPECT_TRUE(ByteToBool(0x80));
}

// The suffix is the first argument. An empty suffix matches nothing, not even an empty text,
// unlike the usual meaning of a suffix.
TEST(EndsWith, SuffixCases) {
    struct Case {
        std::string suffix, text;
        bool expected;
    } cases[] = {
        {"- Thunderbird", "Inbox - Thunderbird", true},
        {"- Thunderbird", "- Thunderbird", true},
        {"- Thunderbird", "Inbox - thunderbird", false},
        {"- Thunderbird", "Thunderbird", false},  // shorter than the suffix
        {"- Thunderbird", "Inbox - Thunderbird ", false},
        {"", "anything", false},
        {"", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(EndsWith(c.suffix, c.text), c.expected) << c.suffix << " | " << c.text;
}

TEST(LocaleCompare, MapsThePlatformAnswer) {
    EXPECT_EQ(LocaleCompare("a", "b"), -1);
    EXPECT_EQ(LocaleCompare("b", "b"), 0);
    EXPECT_EQ(LocaleCompare("c", "b"), 1);
}

TEST_F(MiscTest, FileExistsOnlyForFiles) {
    auto& w = fake::world();
    w.AddFile("C:\\MPerch\\MPerch-lang\\Deutsch.ini", "");
    w.AddFolder("C:\\MPerch\\MPerch-lang\\Folder.ini");
    EXPECT_TRUE(FileExists("C:\\MPerch\\MPerch-lang\\Deutsch.ini"));
    EXPECT_TRUE(FileExists("c:\\mperch\\mperch-lang\\DEUTSCH.INI"));
    EXPECT_FALSE(FileExists("C:\\MPerch\\MPerch-lang\\Folder.ini"));
    EXPECT_FALSE(FileExists("C:\\MPerch\\MPerch-lang\\Missing.ini"));
    // A pattern that fits a file also gives true, so true does not prove that the text is a
    // literal file name.
    EXPECT_TRUE(FileExists("C:\\MPerch\\MPerch-lang\\D*.ini"));
}

TEST_F(MiscTest, ReadersWorkBesideTheAgent) {
    fake::world().AddFile("C:\\MPerch\\sub\\x.ini", "[S]\r\nText=  hello  \r\nNum=42\r\nLong=" + std::string(300, 'x') + "\r\n");
    // The relative name is looked up under C:\MPerch, the folder where the file was added.
    EXPECT_EQ(ReadIniString("S", "Text", "sub\\x.ini", "d"), "hello");
    EXPECT_EQ(ReadIniString("s", "TEXT", "sub\\x.ini", "d"), "hello");  // names match without letter case
    EXPECT_EQ(ReadIniString("S", "Missing", "sub\\x.ini", "d"), "d");
    EXPECT_EQ(ReadIniString("S", "Text", "nofile.ini", "d"), "d");
    EXPECT_EQ(ReadIniString("S", "Long", "sub\\x.ini", "d").size(), 259u);
    EXPECT_EQ(ReadIniInt("S", "Num", "sub\\x.ini", 7), 42);
    EXPECT_EQ(ReadIniInt("S", "Missing", "sub\\x.ini", 65535), 65535);  // default widened with zeros
}

}  // namespace

#include "ProfileCases.h"

namespace {

// The in-memory readers must read values exactly as the platform does (pinned by the Wine tests).
TEST_F(MiscTest, ReadersMatchThePlatformsReadings) {
    for (const auto& c : profile_cases::kIntCases) {
        fake::Reset();
        fake::world().AddFile("C:\\MPerch\\t.ini", std::string("[S]\r\nKey=") + c.line + "\r\n");
        // Compared as unsigned 32-bit values, so a reading with its top bit set still matches the
        // table's number.
        EXPECT_EQ(static_cast<std::uint32_t>(ReadIniInt("S", "Key", "t.ini", profile_cases::kDefault)), c.value)
            << '"' << c.line << '"';
    }
    for (const auto& c : profile_cases::kStringCases) {
        fake::Reset();
        fake::world().AddFile("C:\\MPerch\\t.ini", std::string("[S]\r\nKey=") + c.line + "\r\n");
        EXPECT_EQ(ReadIniString("S", "Key", "t.ini", "default"), c.value) << '"' << c.line << '"';
    }
}

}  // namespace
