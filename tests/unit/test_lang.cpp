/*
 * Checks how the menu texts are chosen for a language: from its own ini file, from English.ini or
 * from the built-in English. The tests put files into the fake world's language folder, load a
 * TLang through LoadFor and compare its fields. The fake world is shared state, so a test that
 * needs a second set of files resets it before adding them.
 */
#include <string>

#include "Fixture.h"
#include "uLang.h"
#include "uParams.h"

namespace {

using LangTest = FakeTest;

constexpr const char* kLangFolder = "C:\\MPerch\\MPerch-lang\\";

void LangFile(const std::string& name, const std::string& body) {
    fake::world().AddFile(std::string(kLangFolder) + name, "[M-Perch]\r\n" + body);
}

// Sets only the language name and leaves the other parameters as constructed, so no settings file
// is involved; the files added before this call decide the result.
TLang LoadFor(const std::string& language) {
    TParams params;
    params.Language = language;
    TLang lang;
    lang.Load(params);
    return lang;
}

const std::string kAllKeys =
    "StartTB=Thunderbird starten\r\nHideTB=Thunderbird verbergen\r\nShowTB=Thunderbird zeigen\r\n"
    "CloseTB=Thunderbird beenden\r\nWriteTB=Neue Nachricht\r\nAddrBookTB=Adressbuch\r\n"
    "AboutMP=Über M-Perch\r\nCloseMP=M-Perch beenden\r\nTranslatedBy=Jemand\r\n";

TEST_F(LangTest, BuiltInEnglishWithoutAnyLanguageFolder) {
    const TLang lang = LoadFor("Deutsch");
    EXPECT_EQ(lang.Language, "English");
    EXPECT_EQ(lang.StartTB, "Start Thunderbird");
    EXPECT_EQ(lang.HideTB, "Hide Thunderbird");
    EXPECT_EQ(lang.ShowTB, "Show Thunderbird");
    EXPECT_EQ(lang.CloseTB, "Close Thunderbird");
    EXPECT_EQ(lang.WriteTB, "Write Mail");
    EXPECT_EQ(lang.AddrBookTB, "Open Address Book");
    EXPECT_EQ(lang.AboutMP, "About M-Perch");
    EXPECT_EQ(lang.CloseMP, "Close M-Perch");
    EXPECT_EQ(lang.TranslatedBy, "");
}

TEST_F(LangTest, ChosenFileWinsKeyByKey) {
    LangFile("Deutsch.ini", kAllKeys);
    const TLang all = LoadFor("Deutsch");
    EXPECT_EQ(all.Language, "Deutsch");
    EXPECT_EQ(all.AboutMP, "Über M-Perch");
    EXPECT_EQ(all.TranslatedBy, "Jemand");

    // Without the reset the complete file would still be there; the new one has two keys, so
    // AboutMP has to come from the built-in texts.
    fake::Reset();
    LangFile("Deutsch.ini", "StartTB=Thunderbird starten\r\nHideTB=\r\n");
    const TLang partial = LoadFor("Deutsch");
    EXPECT_EQ(partial.StartTB, "Thunderbird starten");
    EXPECT_EQ(partial.HideTB, "");  // present but empty: the built-in text does not apply
    EXPECT_EQ(partial.AboutMP, "About M-Perch");
}

// The chain: the chosen file, else English.ini, else the built-in texts, key by key at each step.
TEST_F(LangTest, FallbackChain) {
    // language_used is the name TLang reports after loading, which differs from the one asked for
    // when the fallback is taken.
    struct Case {
        const char* language;
        bool englishIni;
        const char* language_used;
        const char* startText;
    } cases[] = {
        {"Deutsch", false, "English", "Start Thunderbird"},
        {"Deutsch", true, "English", "Start (English.ini)"},
        {"", true, "English", "Start (English.ini)"},  // even with a file named ".ini" there
        {"English", true, "English", "Start (English.ini)"},
        {"Folder", true, "English", "Start (English.ini)"},  // a folder named Folder.ini is no file
        {"Pt", true, "English", "Start (English.ini)"},  // Pt.BR.ini is listed as Pt, but no Pt.ini exists
    };
    for (const auto& c : cases) {
        fake::Reset();
        fake::world().AddFolder(std::string(kLangFolder) + "Folder.ini");
        // An empty language name plus the extension would give exactly this file name; its text
        // must not turn up in StartTB.
        LangFile(".ini", "StartTB=Start (.ini)\r\n");
        fake::world().AddFile(std::string(kLangFolder) + "Pt.BR.ini", "[M-Perch]\r\nStartTB=Iniciar\r\n");
        if (c.englishIni) LangFile("English.ini", "StartTB=Start (English.ini)\r\n");
        const TLang lang = LoadFor(c.language);
        EXPECT_EQ(lang.Language, c.language_used) << c.language;
        EXPECT_EQ(lang.StartTB, c.startText) << c.language;
        // None of the files added here has HideTB, so the built-in text applies even when
        // English.ini supplied StartTB.
        EXPECT_EQ(lang.HideTB, "Hide Thunderbird") << c.language;
    }
}

TEST_F(LangTest, LongTextsAreCutAndBinaryFilesAreHarmless) {
    LangFile("Long.ini", "StartTB=" + std::string(300, 's') + "\r\n");
    // 300 characters go in and 259 come out.
    EXPECT_EQ(LoadFor("Long").StartTB, std::string(259, 's'));

    std::string binary = "[M-Perch]\r\n";
    // 97 is odd, so any 256 successive steps give every byte value once: the 2048 bytes hold
    // zeros, line ends, brackets and equals signs eight times each.
    for (int i = 0; i < 2048; ++i) binary += static_cast<char>((i * 97 + 13) & 0xFF);
    fake::world().AddFile(std::string(kLangFolder) + "Bin.ini", binary);
    const TLang lang = LoadFor("Bin");
    // The file's existence is enough for the language to count as chosen, whatever it contains.
    EXPECT_EQ(lang.Language, "Bin");
    EXPECT_LE(lang.StartTB.size(), 259u);
}

}  // namespace
