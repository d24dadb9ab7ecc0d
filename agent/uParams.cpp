#include "uParams.h"

#include "uMisc.h"

std::uint16_t TParams::ReadInt(const char* key, std::uint16_t def) {
    return static_cast<std::uint16_t>(ReadIniInt(kSettingsSection, key, kSettingsFile, def));
}

bool TParams::ReadBool(const char* key, std::uint16_t def) {
    return ByteToBool(static_cast<std::uint8_t>(ReadInt(key, def)));
}

std::string TParams::ReadText(const char* key, const char* def, std::size_t bufferSize) {
    return TrimText(ReadIniString(kSettingsSection, key, kSettingsFile, def, bufferSize));
}

std::uint32_t TParams::ParseModifier(const std::string& text) {
    if (text == "ALT") return kModAlt;
    if (text == "CTRL") return kModControl;
    if (text == "SHIFT") return kModShift;
    return kModWin;
}

std::uint32_t TParams::ParseKey(unsigned char c) {
    if ((c >= 0x30 && c <= 0x3F) || (c >= 0x41 && c <= 0x5A)) return c;
    return 'T';
}

void TParams::Load() {
    AlwaysMax = ReadBool("AlwaysMax", 0);
    CheckInterval = ReadInt("CheckInterval", 100);
    ExeCheck = ReadBool("ExeCheck", 0);
    Hotkey = ReadBool("Hotkey", 1);
    HotkeyMod = ParseModifier(ReadText("HotkeyMod", "WIN"));
    std::string key = ReadText("HotkeyKey", "T");
    if (key.empty()) key = "T";
    HotkeyKey = ParseKey(static_cast<unsigned char>(key.front()));
    HotkeyNamed = !ReadText("HotkeyMod", "").empty() || !ReadText("HotkeyKey", "").empty();
    Language = ReadText("Language", "English");
    OnStart = static_cast<std::uint8_t>(ReadInt("OnStart", 0));
    OnTBClose = static_cast<std::uint8_t>(ReadInt("OnTBClose", 0));
    OnMPClose = static_cast<std::uint8_t>(ReadInt("OnMPClose", 0));
    NoIconShow = ReadBool("NoIconShow", 0);
    SingeClick = ReadBool("SingeClick", 0);
    TBExe = ReadText("TBExe", "thunderbird.exe");
    AddTitle = ReadText("AddTitle", "");
    MenuWriteMail = ReadBool("MenuWriteMail", 1);
    MenuAddressBook = ReadBool("MenuAddressBook", 0);
    ThunderbirdPath = ReadText("ThunderbirdPath", "");
    if (!ThunderbirdPath.empty() && ThunderbirdPath.back() != '\\') ThunderbirdPath += '\\';
    ProfileName = ReadText("ProfileName", "");
    TBStartDelay = ReadInt("TBStartDelay", 0);
    UnreadShow = ReadBool("UnreadShow", 1);
    UnreadFolders = ReadText("UnreadFolders", "", kLongTextBuffer);
    ProfilePath = ReadText("ProfilePath", "");
}
