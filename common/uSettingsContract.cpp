/*
 * Turns what the settings file stores into typed values, and carries the hotkey's state between
 * the programs as one integer. TSettingsReader keeps only the path and asks the platform layer
 * anew on each call. Texts pass through TrimText, and HotkeyFromStored falls back on kSettingDefs
 * for blank ones. PackHotkeyAnswer and UnpackHotkeyAnswer must keep the same bit layout.
 */
#include "uSettingsContract.h"

#include "Plat.h"
#include "PlatText.h"

std::uint32_t ParseModifier(std::string_view text) {
    if (plat::EqualNoCase(text, "ALT")) return kModAlt;
    if (plat::EqualNoCase(text, "CTRL")) return kModControl;
    if (plat::EqualNoCase(text, "SHIFT")) return kModShift;
    return kModWin;
}

std::uint32_t ParseKey(unsigned char c) {
    // Folding first lets the range test cover upper case alone: 'q' (0x71) becomes 0x51 and
    // passes.
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    if ((c >= 0x30 && c <= 0x3F) || (c >= 0x41 && c <= 0x5A)) return c;
    return 'T';
}

THotkeySetting HotkeyFromStored(std::uint32_t onRaw, std::string_view mod, std::string_view key) {
    THotkeySetting hotkey;
    hotkey.on = FlagValue(onRaw);
    const std::string modText = TrimText(mod), keyText = TrimText(key);
    hotkey.modifiers = ParseModifier(modText.empty() ? Setting(SettingKey::HotkeyMod).text : modText);
    const std::string keyOrDefault = keyText.empty() ? Setting(SettingKey::HotkeyKey).text : keyText;
    // front() needs a non-empty string, which the default "T" ensures when the stored text is
    // blank. Only the first character counts: "F5" gives 'F'.
    hotkey.key = ParseKey(static_cast<unsigned char>(keyOrDefault.front()));
    hotkey.named = !modText.empty() || !keyText.empty();
    return hotkey;
}

// The masks keep each field in its own byte; kModNoRepeat (0x4000) left in the modifiers would
// otherwise spill into the key's bits. Ctrl+T held packs to 0x540201.
std::uintptr_t PackHotkeyAnswer(const THotkeyAnswer& answer) {
    return static_cast<std::uintptr_t>(answer.state) | (static_cast<std::uintptr_t>(answer.modifiers & 0xFF) << 8) |
           (static_cast<std::uintptr_t>(answer.key & 0xFF) << 16);
}

THotkeyAnswer UnpackHotkeyAnswer(std::uintptr_t value) {
    THotkeyAnswer answer;
    const auto state = static_cast<std::uint8_t>(value & 0xFF);
    // A state byte other than 1 or 2 reads as Off, so a zero answer does too.
    answer.state = state == 1 ? HotkeyState::Held : state == 2 ? HotkeyState::Refused : HotkeyState::Off;
    answer.modifiers = static_cast<std::uint32_t>((value >> 8) & 0xFF);
    answer.key = static_cast<std::uint32_t>((value >> 16) & 0xFF);
    return answer;
}

std::string TrimText(std::string_view text) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast, UTF-8 letters at
    // either end would count as blank.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::vector<std::string> SplitList(std::string_view list) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    // After a trailing bar start equals the size, where substr still gives a valid empty piece.
    // "a| |b|" yields a and b, then start passes the size and the loop ends.
    while (start <= list.size()) {
        std::size_t bar = list.find('|', start);
        if (bar == std::string_view::npos) bar = list.size();
        std::string entry = TrimText(list.substr(start, bar - start));
        if (!entry.empty()) entries.push_back(std::move(entry));
        start = bar + 1;
    }
    return entries;
}

std::string JoinList(const std::vector<std::string>& entries) {
    std::string list;
    for (const auto& entry : entries) list += (list.empty() ? "" : "|") + entry;
    return list;
}

std::uint32_t TSettingsReader::Raw(SettingKey key) const {
    const TSettingDef& def = Setting(key);
    return plat::ProfileInt(kSettingsSection, def.name, def.number, path_);
}

bool TSettingsReader::Flag(SettingKey key) const { return FlagValue(Raw(key)); }
std::uint8_t TSettingsReader::Choice(SettingKey key) const { return ChoiceValue(Raw(key)); }
std::uint16_t TSettingsReader::Number(SettingKey key) const { return NumberValue(Raw(key)); }

std::string TSettingsReader::Stored(SettingKey key, const std::string& def) const {
    return plat::ProfileString(kSettingsSection, Setting(key).name, def, path_, kLongTextBuffer);
}

std::string TSettingsReader::Text(SettingKey key) const { return TrimText(Stored(key, Setting(key).text)); }

// The first reads put the defaults in place of missing keys, which makes named true even when the
// file has neither; the reads with an empty default settle it.
THotkeySetting TSettingsReader::Hotkey() const {
    THotkeySetting hotkey = HotkeyFromStored(Raw(SettingKey::Hotkey), Stored(SettingKey::HotkeyMod, Setting(SettingKey::HotkeyMod).text),
                                             Stored(SettingKey::HotkeyKey, Setting(SettingKey::HotkeyKey).text));
    // Named only by what the file holds, not by the defaults.
    hotkey.named = !TrimText(Stored(SettingKey::HotkeyMod, "")).empty() || !TrimText(Stored(SettingKey::HotkeyKey, "")).empty();
    return hotkey;
}
