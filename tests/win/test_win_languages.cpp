// The bundled language files, read by the real profile reader as the agent reads them.
#include <gtest/gtest.h>

#include <string>

#include "StandIn.h"
#include "uLang.h"
#include "uMisc.h"
#include "uParams.h"
#include "uSettings.h"

namespace {

const char* const kKeys[] = {"StartTB", "HideTB",  "ShowTB",  "CloseTB",     "WriteTB",
                             "AddrBookTB", "AboutMP", "CloseMP", "HotkeyTaken", "LaunchFailed",
                             "HigherRights", "ElevatedLaunch", "Unread"};

TEST(WinLanguages, EveryBundledFileHasAllTextsInUtf16) {
    std::vector<std::string> files = ListFiles(wintest::HereFolder() + "MPerch-lang\\*.ini");
    ASSERT_GE(files.size(), 8u);
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        const std::string relative = "MPerch-lang\\" + file;
        // UTF-16 with its mark: the platform reads it so whatever the system's code page.
        EXPECT_EQ(wintest::ReadFile(wintest::HereFolder() + relative).substr(0, 2), "\xFF\xFE");
        for (const char* key : kKeys) {
            const std::string text = ReadIniString("M-Perch", key, relative, "\x01");
            EXPECT_NE(text, "\x01") << key << " is missing";
            EXPECT_FALSE(text.empty()) << key << " is empty";
        }
        EXPECT_NE(ReadIniString("M-Perch", "TranslatedBy", relative, "\x01"), "\x01") << "TranslatedBy is missing";
        // The language list offers it under its name, and the agent then uses that file.
        const std::string language = file.substr(0, file.find('.'));
        EXPECT_EQ(LanguageList({file}).back(), language);
        TParams params;
        params.Language = language;
        TLang lang;
        lang.Load(params);
        EXPECT_EQ(lang.Language, language);
        EXPECT_EQ(lang.StartTB, ReadIniString("M-Perch", "StartTB", relative, ""));
        EXPECT_NE(lang.HotkeyTaken.find("%1"), std::string::npos) << lang.HotkeyTaken;
        EXPECT_NE(lang.LaunchFailed.find("%1"), std::string::npos) << lang.LaunchFailed;
    }
    // Texts come back as UTF-8, read by the platform's own reader.
    TParams params;
    params.Language = "German";
    TLang german;
    german.Load(params);
    EXPECT_EQ(german.AboutMP, "\xC3\x9C" "ber M-Perch");
    EXPECT_EQ(german.AddrBookTB, "Adressbuch \xC3\xB6" "ffnen");
}

}  // namespace
