// The agent's settings record, read once from MPerch.ini beside the agent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr const char* kSettingsSection = "M-Perch";
inline constexpr const char* kSettingsFile = "MPerch.ini";
// A list of folders outgrows a path's 259 characters; this is the longest value the ini functions hand back whole.
inline constexpr std::size_t kLongTextBuffer = 32767;

// Hotkey modifier flags as RegisterHotKey takes them.
inline constexpr std::uint32_t kModAlt = 1, kModControl = 2, kModShift = 4, kModWin = 8;
// Windows 7 and later: a held key gives one WM_HOTKEY, not one per auto-repeat.
inline constexpr std::uint32_t kModNoRepeat = 0x4000;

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

    // Every field from the settings file; a missing file, section or key gives that key's default.
    void Load();

    // The whole text, letter case included: "ALT", "CTRL", "SHIFT"; anything else is the Windows key.
    static std::uint32_t ParseModifier(const std::string& text);
    // Digits, upper-case letters and the six signs between them pass as their own code; anything else is 'T'.
    static std::uint32_t ParseKey(unsigned char c);

private:
    static std::uint16_t ReadInt(const char* key, std::uint16_t def);
    static bool ReadBool(const char* key, std::uint16_t def);
    static std::string ReadText(const char* key, const char* def, std::size_t bufferSize = 260);
};
