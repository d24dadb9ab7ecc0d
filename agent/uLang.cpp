/*
 * Fills the texts of TLang from the language file that the settings name. Load settles Language
 * first, because ReadString builds the file name from it, then walks kLangTexts and writes each
 * value through the row's member pointer. A new text therefore needs a member in TLang and a row
 * in the table, while Load stays as it is.
 */
#include "uLang.h"

#include "Plat.h"
#include "uMisc.h"
#include "uParams.h"

namespace {

// Gives a path relative to the agent's folder. ReadIniString puts that folder in front itself,
// whereas FileExists does not, so Load adds it there.
std::string LanguageFile(const std::string& language) {
    return std::string(kLanguageFolder) + '\\' + language + ".ini";
}

}  // namespace

std::string TLang::ReadString(const char* key, const char* def) const {
    return ReadIniString(kSettingsSection, key, LanguageFile(Language), def);
}

void TLang::Load(const TParams& params) {
    // The fallback below changes only this copy; params keeps the language the user chose.
    Language = params.Language;
    // An empty name means English even when a file named ".ini" happens to lie in the folder.
    if (Language.empty() || !FileExists(ExtractPath(plat::ModuleFileName()) + LanguageFile(Language)))
        Language = kFallbackLanguage;
    // English.ini itself is not tested for: without it, each read ends at text.english.
    for (const TLangText& text : kLangTexts) this->*text.member = ReadString(text.key, text.english);
}

// Filled during static initialisation, so Load must not be called from another file's static
// initialiser, where the table could still be empty.
const std::vector<TLangText> kLangTexts = {
    {"StartTB", &TLang::StartTB, "Start Thunderbird"},
    {"HideTB", &TLang::HideTB, "Hide Thunderbird"},
    {"ShowTB", &TLang::ShowTB, "Show Thunderbird"},
    {"CloseTB", &TLang::CloseTB, "Close Thunderbird"},
    {"WriteTB", &TLang::WriteTB, "Write Mail"},
    {"AddrBookTB", &TLang::AddrBookTB, "Open Address Book"},
    {"AboutMP", &TLang::AboutMP, "About M-Perch"},
    {"CloseMP", &TLang::CloseMP, "Close M-Perch"},
    {"SettingsMP", &TLang::SettingsMP, "Settings\xE2\x80\xA6"},  // the ellipsis U+2026 in UTF-8
    {"TranslatedBy", &TLang::TranslatedBy, ""},
    {"HotkeyTaken", &TLang::HotkeyTaken,
     "The hotkey %1 is taken by Windows or another program. Choose other keys in the configuration dialog "
     "(MPerch-Config)."},
    {"LaunchFailed", &TLang::LaunchFailed,
     "Thunderbird could not be started: Windows cannot run %1. Choose Thunderbird's folder in the configuration "
     "dialog (MPerch-Config)."},
    {"HigherRights", &TLang::HigherRights,
     "Thunderbird runs with higher rights than M-Perch (as administrator), so M-Perch cannot hide or show it. "
     "Start Thunderbird without administrator rights."},
    {"ElevatedLaunch", &TLang::ElevatedLaunch,
     "M-Perch runs as administrator and could not start Thunderbird with your own rights, so it did not start it. "
     "Close M-Perch and start it without administrator rights."},
    {"Unread", &TLang::Unread, "%1 unread"},
    {"FirstStart", &TLang::FirstStart,
     "M-Perch is here: double-click this icon to hide and show Thunderbird, right-click it for the menu. To keep it "
     "in view, drag it from the hidden icons (^) onto the taskbar."},
    {"MoreAccounts", &TLang::MoreAccounts, "%1 more"},
};
