// The agent's settings record, read from MPerch.ini beside the agent by the rules both programs share.
#pragma once

#include <cstdint>
#include <string>

#include "uSettingsContract.h"

class TParams {
public:
    bool AlwaysMax = false;
    std::uint16_t CheckInterval = 0;
    bool ExeCheck = false;
    bool Hotkey = false;
    std::uint32_t HotkeyMod = 0;
    std::uint32_t HotkeyKey = 0;
    // The settings file names the hotkey (HotkeyMod or HotkeyKey): the default one is taken on every Windows.
    bool HotkeyNamed = false;
    std::string Language;
    std::uint8_t OnStart = 0;
    std::uint8_t OnTBClose = 0;
    std::uint8_t OnMPClose = 0;
    bool NoIconShow = false;
    bool SingeClick = false;
    std::string TBExe;
    std::string AddTitle;
    bool MenuWriteMail = false;
    bool MenuAddressBook = false;
    std::string ThunderbirdPath;
    std::string ProfileName;
    std::uint32_t TBStartDelay = 0;
    // The unread count on the icon: badge and tooltip lines, on unless turned off.
    bool UnreadShow = true;
    // The folders counted, as the dialog stores them; empty counts the Inbox of every account.
    std::string UnreadFolders;
    // A profile folder of the user's choice; empty lets the count source find the profile itself.
    std::string ProfilePath;

    // Every field from the settings file; a missing file, section or key gives that key's default. Called
    // again at any time, it replaces every field with what the file holds now.
    void Load();

    // The settings file's rules, under the names the agent has always used.
    static std::uint32_t ParseModifier(const std::string& text) { return ::ParseModifier(text); }
    static std::uint32_t ParseKey(unsigned char c) { return ::ParseKey(c); }
};
