// The bundled language files, read by the real profile reader as the agent reads them.
#include <gtest/gtest.h>

#include <string>

#include "StandIn.h"
#include "uLang.h"
#include "uMisc.h"
#include "uParams.h"
#include "uSettings.h"

namespace {

const char* const kKeys[] = {"StartTB", "HideTB", "ShowTB", "CloseTB", "WriteTB", "AddrBookTB", "AboutMP", "CloseMP"};

// Bytes that Windows-1252 leaves undefined; a file holding one is not in that code page.
bool IsWindows1252(const std::string& bytes) {
    for (unsigned char c : bytes)
        if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D || c == 0) return false;
    return true;
}

TEST(WinLanguages, EveryBundledFileHasAllTextsInWindows1252) {
    std::vector<std::string> files = ListFiles(wintest::HereFolder() + "MPerch-lang\\*.ini");
    ASSERT_GE(files.size(), 8u);
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        const std::string relative = "MPerch-lang\\" + file;
        EXPECT_TRUE(IsWindows1252(wintest::ReadFile(wintest::HereFolder() + relative)));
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
    }
}

}  // namespace
