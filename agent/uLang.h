// The agent's menu texts and translator credit, from MPerch-lang\<Language>.ini with built-in English behind.
#pragma once

#include <string>
#include <vector>

#include "uSettingsContract.h"

class TParams;

inline constexpr const char* kFallbackLanguage = "English";

class TLang {
public:
    std::string Language;  // the language actually used
    std::string StartTB;
    std::string HideTB;
    std::string ShowTB;
    std::string CloseTB;
    std::string WriteTB;
    std::string AddrBookTB;
    std::string AboutMP;
    std::string CloseMP;
    // The menu item that opens the configuration dialog.
    std::string SettingsMP;
    std::string TranslatedBy;
    // Balloon text when the hotkey cannot be registered; "%1" stands for the keys.
    std::string HotkeyTaken;
    // Balloon text when the shell cannot start Thunderbird's program file at all; "%1" stands for the file.
    std::string LaunchFailed;
    // Balloon text when Thunderbird's window leaves the agent's requests undone (it runs elevated).
    std::string HigherRights;
    // Balloon text when the agent runs as administrator and the desktop's shell could not start Thunderbird with
    // the user's own rights, so it was not started.
    std::string ElevatedLaunch;
    // The tooltip's second line while mail is unread; "%1" stands for the count.
    std::string Unread;
    // The balloon of the agent's first start ever: where its icon is and what it does.
    std::string FirstStart;
    // The tooltip's last line when it has no room for every account; "%1" stands for the number left out.
    std::string MoreAccounts;

    // Falls back to English.ini when the chosen file is missing, and to the built-in text key by key.
    void Load(const TParams& params);

private:
    std::string ReadString(const char* key, const char* def) const;
};

// Every text of a language file: its key, the member it fills, and the built-in English text behind it
// (empty for a text a file may leave empty).
struct TLangText {
    const char* key;
    std::string TLang::*member;
    const char* english;
};
extern const std::vector<TLangText> kLangTexts;
