// Texts in any script: UTF-8 and UTF-16 forms, settings and language files in each encoding an editor may
// save, and the bundled language files whatever the system's code page. The in-memory platform reads files
// as Windows' profile functions do: UTF-16 with its mark, else the ANSI code page, a UTF-8 mark included.
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "AgentFixture.h"
#include "PlatText.h"
#include "ProfileCases.h"
#include "uLang.h"
#include "uParams.h"
#include "uSettings.h"

namespace {

const std::string kSettingsFile = "C:\\MPerch\\MPerch.ini";
const std::string kCyrillicPath = "C:\\Users\\\xD0\x9F\xD1\x91\xD1\x82\xD1\x80\\Thunderbird\\";  // Пётр
const std::string kGreekAndCjk = "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xE6\x9D\xB1\xE4\xBA\xAC";  // Αθήνα 東京

std::string Utf16File(const std::string& utf8) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : plat::Utf8ToUtf16(utf8)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The file's text as the platform would read it after our writes: UTF-16 decoded, anything else as it is.
std::string TextOf(const std::string& bytes) {
    if (bytes.compare(0, 2, "\xFF\xFE") != 0) return bytes;
    std::u16string wide;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return plat::Utf16ToUtf8(wide);
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(PlatText, Utf8AndUtf16BothWays) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"\xC3\x9C" "ber", u"\u00DCber"},
        {"\xD0\x9F\xD1\x91\xD1\x82\xD1\x80", u"\u041F\u0451\u0442\u0440"},
        {"\xE6\x9D\xB1\xE4\xBA\xAC", u"\u6771\u4EAC"},
        {"\xF0\x9F\x93\xAB", u"\U0001F4EB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(plat::Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
        EXPECT_TRUE(plat::IsUtf8(c.utf8)) << c.utf8;
    }
    // What is no UTF-8 becomes U+FFFD byte by byte, never a read past the end.
    const struct {
        std::string bytes;
        std::u16string utf16;
    } bad[] = {
        {"\xDC" "ber", u"\uFFFDber"},                // a Windows-1252 letter
        {"\xC3", u"\uFFFD"},                         // cut short
        {"\xE6\x9D", u"\uFFFD\uFFFD"},               // cut short in a three-byte character
        {"\xC0\xAF", u"\uFFFD\uFFFD"},               // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},     // a surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(plat::IsUtf8(b.bytes));
        EXPECT_EQ(plat::Utf8ToUtf16(b.bytes), b.utf16);
    }
    EXPECT_EQ(plat::Utf16ToUtf8(u"a\xD800"), "a\xEF\xBF\xBD");  // a lone surrogate
}

TEST(PlatText, CutToUtf16UnitsKeepsWholeCharacters) {
    const std::string emoji = "\xF0\x9F\x93\xAB";
    const struct {
        std::string text;
        std::size_t units;
        std::string cut;
    } cases[] = {
        {"abc", 5, "abc"},         {"abc", 2, "ab"},
        {"abc", 0, ""},            {"a\xC3\xA4" "b", 2, "a\xC3\xA4"},
        {"\xE6\x9D\xB1\xE4\xBA\xAC", 1, "\xE6\x9D\xB1"},
        {"a" + emoji, 2, "a"},     {"a" + emoji, 3, "a" + emoji},
        {"\xC3", 1, "\xC3"},  // a broken byte counts as one unit, as its replacement would
    };
    for (const auto& c : cases) EXPECT_EQ(plat::CutToUtf16Units(c.text, c.units), c.cut) << c.text << " " << c.units;
}

TEST(PlatText, TheEncodingOfAFile) {
    using plat::FileEncoding;
    const struct {
        std::string bytes;
        FileEncoding encoding;
    } cases[] = {
        {"", FileEncoding::Ansi},
        {"[M-Perch]\r\nLanguage=German\r\n", FileEncoding::Ansi},
        {"[M-Perch]\r\nAboutMP=\xDC" "ber M-Perch\r\n", FileEncoding::Ansi},           // Windows-1252
        {"[M-Perch]\r\nAboutMP=\xCE \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE5\r\n", FileEncoding::Ansi},  // Windows-1251
        {"[M-Perch]\r\nAboutMP=\xC3\x9C" "ber M-Perch\r\n", FileEncoding::Utf8},
        {"\xEF\xBB\xBF[M-Perch]\r\n", FileEncoding::Utf8Bom},
        {"\xEF\xBB\xBF[M-Perch]\r\nAboutMP=\xDC" "ber\r\n", FileEncoding::Utf8Bom},  // the mark decides
        {Utf16File("[M-Perch]\r\n"), FileEncoding::Utf16},
        {"\xFE\xFF\0[", FileEncoding::Utf16},
    };
    for (const auto& c : cases) EXPECT_EQ(c.encoding, plat::DetectEncoding(c.bytes)) << c.bytes;
}

using EncodingTest = FakeTest;

// Our reader of UTF-8 files takes every value as the platform's readers take it.
TEST_F(EncodingTest, Utf8FilesReadAsThePlatformReads) {
    for (const char* mark : {"\xEF\xBB\xBF", ""}) {
        SCOPED_TRACE(*mark ? "with a mark" : "without a mark");
        // A non-ASCII comment makes the file UTF-8 without a mark as well; the mark leads the section's line.
        const std::string head = std::string(mark) + "[m-perch]\r\n; \xC3\xBC\r\n";
        const std::string tail = "[Other]\r\nKey=other\r\n";
        for (const auto& c : profile_cases::kIntCases) {
            fake::world().AddFile(kSettingsFile, head + "  KEY = " + c.line + "\r\n" + tail);
            EXPECT_EQ(static_cast<std::uint32_t>(ReadSettingInt("Key", profile_cases::kDefault)), c.value) << c.line;
        }
        for (const auto& c : profile_cases::kStringCases) {
            fake::world().AddFile(kSettingsFile, head + "Key=" + c.line + "\r\nKey=second\r\n" + tail);
            EXPECT_EQ(ReadSettingString("Key", "default"), c.value) << c.line;
        }
        fake::world().AddFile(kSettingsFile, head + "Long=" + std::string(300, 'x') + "\r\nCyr=" + std::string(300, 'x') +
                                        "\xD0\x96\r\n" + tail + "[M-Perch]\r\nMissing=second section\r\n");
        // The platform's buffer cuts; the dialog reads with the longest one, so its texts come whole.
        EXPECT_EQ(plat::ProfileString("M-Perch", "Long", "", kSettingsFile).size(), 259u);
        EXPECT_EQ(plat::ProfileString("M-Perch", "Cyr", "", kSettingsFile), std::string(259, 'x'));
        EXPECT_EQ(ReadSettingString("Long", ""), std::string(300, 'x'));
        EXPECT_EQ(ReadSettingString("Cyr", ""), std::string(300, 'x') + "\xD0\x96");
        EXPECT_EQ(ReadSettingString("Missing", "dflt"), "dflt");
        EXPECT_EQ(ReadSettingInt("Missing", -3), -3);
        EXPECT_EQ(plat::ProfileString("Other", "Key", "", kSettingsFile), "other");
        EXPECT_EQ(plat::ProfileString("M-Perch", "Key", "none", kSettingsFile), "none");  // in the other section only
    }
}

// A settings file as an editor may save it: each is read right by the agent and the dialog, and a save
// changes its keys in the one section, leaving every other line as it was.
TEST_F(EncodingTest, SettingsFilesInEveryEncodingAreReadAndSavedBackInOneSection) {
    const std::string body = "; notes \xE2\x80\x93 kept\r\n[M-Perch]\r\nThunderbirdPath=" + kCyrillicPath +
                             "\r\nOnStart=1\r\nAddTitle=" + kGreekAndCjk + "\r\nLanguage=German\r\n[Other]\r\nKey=x\r\n";
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + body},
        {"UTF-8 without a mark", body},
        {"UTF-16 with its mark", Utf16File(body)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        fake::Reset();
        fake::world().AddFile(kSettingsFile, f.bytes);
        TParams p;
        p.Load();
        EXPECT_EQ(p.ThunderbirdPath, kCyrillicPath);
        EXPECT_EQ(p.OnStart, 1);
        EXPECT_EQ(p.AddTitle, kGreekAndCjk);
        EXPECT_EQ(p.Language, "German");
        EXPECT_EQ(ReadSettingString("ThunderbirdPath", ""), kCyrillicPath);

        const std::string other = "D:\\\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1\\";
        EXPECT_TRUE(WriteSettingString("ThunderbirdPath", other));
        EXPECT_TRUE(WriteSettingInt("OnStart", 2));
        EXPECT_TRUE(WriteSettingString("ProfileName", "\xE6\x9D\xB1"));
        const std::string text = TextOf(fake::world().FileContent(kSettingsFile));
        EXPECT_EQ(Count(text, "[M-Perch]"), 1) << text;
        EXPECT_NE(text.find("; notes \xE2\x80\x93 kept\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("[Other]\r\nKey=x"), std::string::npos) << text;
        p.Load();
        EXPECT_EQ(p.ThunderbirdPath, other);
        EXPECT_EQ(p.OnStart, 2);
        EXPECT_EQ(p.ProfileName, "\xE6\x9D\xB1");
        EXPECT_EQ(p.AddTitle, kGreekAndCjk);
        EXPECT_EQ(ReadSettingInt("OnStart", 0), 2);
    }
}

// A file in the ANSI code page stays so while what is written fits it; a value it cannot hold turns the file
// into UTF-16 (same text) instead of into "?".
TEST_F(EncodingTest, AnAnsiFileStaysAnsiUntilAValueDoesNotFit) {
    const std::string ansi = "[M-Perch]\r\nThunderbirdPath=C:\\M\xFC" "ller\\\r\nOnStart=1\r\n";
    fake::world().AddFile(kSettingsFile, ansi);
    EXPECT_EQ(ReadSettingString("ThunderbirdPath", ""), "C:\\M\xC3\xBCller\\");
    EXPECT_TRUE(WriteSettingString("TBExe", "tb.exe"));
    EXPECT_TRUE(WriteSettingString("ProfileName", "J\xC3\xBCrgen"));
    EXPECT_EQ(fake::world().FileContent(kSettingsFile), ansi + "TBExe=tb.exe\r\nProfileName=J\xFCrgen\r\n");

    EXPECT_TRUE(WriteSettingString("ThunderbirdPath", kCyrillicPath));
    const std::string bytes = fake::world().FileContent(kSettingsFile);
    EXPECT_EQ(plat::DetectEncoding(bytes), plat::FileEncoding::Utf16);
    EXPECT_EQ(TextOf(bytes), "[M-Perch]\r\nThunderbirdPath=" + kCyrillicPath +
                                 "\r\nOnStart=1\r\nTBExe=tb.exe\r\nProfileName=J\xC3\xBCrgen\r\n");
    EXPECT_EQ(ReadSettingString("ProfileName", ""), "J\xC3\xBCrgen");

    // The first save, into no file at all.
    fake::Reset();
    EXPECT_TRUE(WriteSettingString("ThunderbirdPath", kCyrillicPath));
    EXPECT_EQ(TextOf(fake::world().FileContent(kSettingsFile)), "[M-Perch]\r\nThunderbirdPath=" + kCyrillicPath + "\r\n");
    TParams p;
    p.Load();
    EXPECT_EQ(p.ThunderbirdPath, kCyrillicPath);

    // A read-only file is left as it is, whatever its encoding.
    for (const std::string& before : {std::string("\xEF\xBB\xBF" "[M-Perch]\r\nOnStart=1\r\n"), ansi}) {
        fake::Reset();
        fake::world().AddFile(kSettingsFile, before);
        fake::world().readOnly.push_back("c:\\mperch\\mperch.ini");
        EXPECT_FALSE(WriteSettingString("ThunderbirdPath", kCyrillicPath));
        EXPECT_EQ(fake::world().FileContent(kSettingsFile), before);
    }
}

std::string BundledFile(const std::string& language) {
    std::ifstream in(std::string(MPERCH_LANG_DIR) + "/" + language + ".ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const char* const kBundled[] = {"Danish",  "Dutch",   "Finnish",   "French",   "German",  "Italian",
                                "Norwegian", "Portuguese", "Spanish", "Swedish",
                                // Made for this project, each with its credit.
                                "Russian", "Polish", "Czech", "Ukrainian", "Japanese", "Chinese (Simplified)", "Turkish",
                                "Greek"};
constexpr const char* kProjectCredit = "the Mailperch team, made for Mailperch";

// The texts of a bundled file as written in it (UTF-8, key to value), read here without the platform.
std::map<std::string, std::string> TextsInFile(const std::string& bytes) {
    std::u16string wide;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    std::istringstream lines(plat::Utf16ToUtf8(wide));
    std::map<std::string, std::string> texts;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto equals = line.find('=');
        if (line.empty() || line[0] == ';' || equals == std::string::npos) continue;
        texts[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return texts;
}

using BundledLanguages = AgentTest;

// Each bundled file says its encoding with a UTF-16 mark, so its texts are right on a Western, Cyrillic or
// UTF-8 system alike, and it holds every text, whole (none longer than the agent reads), translated, the
// balloons and the tooltip's lines with the place of their value.
TEST_F(BundledLanguages, EveryTextReadsTheSameWhateverTheCodePage) {
    for (const char* language : kBundled) {
        const std::string bytes = BundledFile(language);
        ASSERT_EQ(plat::DetectEncoding(bytes), plat::FileEncoding::Utf16) << language;
        const std::map<std::string, std::string> written = TextsInFile(bytes);
        std::map<int, TLang> byCodePage;
        for (int codePage : {1252, 1251, 65001}) {
            fake::world().ansiCodePage = codePage;
            fake::world().AddFile("C:\\MPerch\\MPerch-lang\\" + std::string(language) + ".ini", bytes);
            params().Language = language;
            TLang& lang = byCodePage[codePage];
            lang.Load(params());
            SCOPED_TRACE(testing::Message() << language << " in code page " << codePage);
            EXPECT_EQ(lang.Language, language);
            for (const TLangText& text : kLangTexts) {
                const auto in = written.find(text.key);
                ASSERT_NE(in, written.end()) << text.key << " is missing";
                EXPECT_EQ(lang.*text.member, in->second) << text.key;
                EXPECT_TRUE(plat::IsUtf8(lang.*text.member)) << text.key;
                if (!*text.english) continue;
                EXPECT_FALSE((lang.*text.member).empty()) << text.key;
                // "Start Thunderbird" is Danish and Norwegian too.
                if (std::string(text.key) != "StartTB") {
                    EXPECT_NE(lang.*text.member, text.english) << text.key << " is still English";
                }
            }
            for (const std::string* text : {&lang.HotkeyTaken, &lang.LaunchFailed, &lang.Unread, &lang.MoreAccounts})
                EXPECT_NE(text->find("%1"), std::string::npos) << *text;
            EXPECT_NE(lang.FirstStart.find("(^)"), std::string::npos) << lang.FirstStart;
            EXPECT_EQ(lang.HotkeyTaken.find("The hotkey"), std::string::npos) << "still English";
            EXPECT_EQ(lang.LaunchFailed.find("could not be started"), std::string::npos) << "still English";
            EXPECT_EQ(lang.HigherRights.find("higher rights"), std::string::npos) << "still English";
            EXPECT_EQ(lang.ElevatedLaunch.find("runs as administrator"), std::string::npos) << "still English";
            EXPECT_EQ(lang.FirstStart.find("double-click"), std::string::npos) << "still English";
        }
        EXPECT_EQ(byCodePage[1252].AboutMP, byCodePage[1251].AboutMP);
        EXPECT_EQ(byCodePage[1252].AddrBookTB, byCodePage[65001].AddrBookTB);
        EXPECT_EQ(byCodePage[1252].HotkeyTaken, byCodePage[1251].HotkeyTaken);
        EXPECT_EQ(byCodePage[1252].FirstStart, byCodePage[65001].FirstStart);
    }
}

// The agent's menu and about box in each bundled language: every command in the file's words, and the
// credit of the languages made for this project.
TEST_F(BundledLanguages, TheMenuAndTheAboutBoxSpeakTheLanguage) {
    fake::world().ansiCodePage = 1252;
    for (std::size_t i = 0; i < std::size(kBundled); ++i) {
        const std::string language = kBundled[i];
        SCOPED_TRACE(language);
        fake::world().AddFile("C:\\MPerch\\MPerch-lang\\" + language + ".ini", BundledFile(language));
        const std::map<std::string, std::string> written = TextsInFile(BundledFile(language));
        params().Language = language;
        params().MenuWriteMail = true;
        params().MenuAddressBook = true;
        agent.Lang->Load(params());
        std::vector<std::string> shown;
        for (std::uint8_t state : {stNotRunning, stShown, stHidden}) {
            tb().State = state;
            ClearCalls();
            agent.Menu->Popup();
            for (const std::string& call : Calls({"AppendMenu"})) {
                std::size_t text = 0;  // after "AppendMenu", the flags and the command
                for (int field = 0; field < 3; ++field) text = call.find(' ', text) + 1;
                shown.push_back(call.substr(text));
            }
        }
        for (const char* key : {"StartTB", "HideTB", "ShowTB", "CloseTB", "WriteTB", "AddrBookTB", "AboutMP", "CloseMP",
                                "SettingsMP"})
            EXPECT_NE(std::find(shown.begin(), shown.end(), written.at(key)), shown.end())
                << key << " " << written.at(key) << " in " << ::testing::PrintToString(shown);
        ClearCalls();
        agent.Menu->ShowAbout();
        const std::string credit = i >= 10 ? std::string(kProjectCredit) : written.at("TranslatedBy");
        EXPECT_EQ(agent.Lang->TranslatedBy, credit);
        const std::vector<std::string> about = Calls({"MessageBox"});
        ASSERT_EQ(about.size(), 1u);
        EXPECT_EQ(about[0].find("Translation by " + credit) != std::string::npos, !credit.empty()) << about[0];
    }
}

// The menu the agent builds from the German file on a Cyrillic system: "Über", not "Ьber".
TEST_F(BundledLanguages, TheGermanMenuOnACyrillicSystem) {
    fake::world().ansiCodePage = 1251;
    fake::world().AddFile("C:\\MPerch\\MPerch-lang\\German.ini", BundledFile("German"));
    params().Language = "German";
    agent.Lang->Load(params());
    tb().State = stShown;
    params().MenuAddressBook = true;
    ClearCalls();
    agent.Menu->Popup();
    const auto items = Calls({"AppendMenu"});
    EXPECT_NE(std::find(items.begin(), items.end(), "AppendMenu 0 7 \xC3\x9C" "ber M-Perch"), items.end())
        << ::testing::PrintToString(items);
    EXPECT_NE(std::find(items.begin(), items.end(), "AppendMenu 0 6 Adressbuch \xC3\xB6" "ffnen"), items.end());
}

// A user's own translation without a mark is read in the system's code page, or as UTF-8 when it is that.
TEST_F(BundledLanguages, AUsersOwnTranslationInTheCodePageOrInUtf8) {
    const std::string russianUtf8 = "\xD0\x9E \xD0\xBF\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBC\xD0\xB5";
    const struct {
        const char* name;
        int codePage;
        std::string aboutBytes, about;
    } cases[] = {
        {"Windows-1251 on a Cyrillic system", 1251, "\xCE \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE5", russianUtf8},
        {"Windows-1252 on a Western system", 1252, "\xDC" "ber M-Perch", "\xC3\x9C" "ber M-Perch"},
        {"UTF-8 on a Western system", 1252, russianUtf8, russianUtf8},
        {"UTF-8 on a Cyrillic system", 1251, "\xC3\x9C" "ber M-Perch", "\xC3\x9C" "ber M-Perch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::world().ansiCodePage = c.codePage;
        fake::world().AddFile("C:\\MPerch\\MPerch-lang\\Mine.ini", "[M-Perch]\r\nAboutMP=" + c.aboutBytes + "\r\n");
        params().Language = "Mine";
        TLang lang;
        lang.Load(params());
        EXPECT_EQ(lang.Language, "Mine");
        EXPECT_EQ(lang.AboutMP, c.about);
        EXPECT_EQ(lang.CloseMP, "Close M-Perch");
    }
}

}  // namespace
