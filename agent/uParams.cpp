/*
 * Reads the settings file into TParams through a table that pairs a key with the member it fills.
 * The type of that member pointer selects the reader's call, so Load needs no code per setting.
 * The hotkey is handled apart from the table, and a last step completes ThunderbirdPath.
 */
#include "uParams.h"

#include "Plat.h"
#include "uMisc.h"

namespace {

// Where each key of the settings file lands; the hotkey's three keys are read together.
struct TParamField {
    // Rows are filled by position, and one of the five pointers is set in each. A number32 row
    // therefore passes three nulls first, a text row four.
    SettingKey key;
    bool TParams::*flag = nullptr;
    std::uint8_t TParams::*choice = nullptr;
    std::uint16_t TParams::*number16 = nullptr;
    std::uint32_t TParams::*number32 = nullptr;
    std::string TParams::*text = nullptr;
};

// A setting without a row here would keep its initial value from TParams, since Load does not
// report it.
const TParamField kParamFields[] = {
    {SettingKey::AlwaysMax, &TParams::AlwaysMax},
    {SettingKey::CheckInterval, nullptr, nullptr, &TParams::CheckInterval},
    {SettingKey::ExeCheck, &TParams::ExeCheck},
    {SettingKey::Language, nullptr, nullptr, nullptr, nullptr, &TParams::Language},
    {SettingKey::OnStart, nullptr, &TParams::OnStart},
    {SettingKey::OnTBClose, nullptr, &TParams::OnTBClose},
    {SettingKey::OnMPClose, nullptr, &TParams::OnMPClose},
    {SettingKey::NoIconShow, &TParams::NoIconShow},
    {SettingKey::SingeClick, &TParams::SingeClick},
    {SettingKey::TBExe, nullptr, nullptr, nullptr, nullptr, &TParams::TBExe},
    {SettingKey::AddTitle, nullptr, nullptr, nullptr, nullptr, &TParams::AddTitle},
    {SettingKey::MenuWriteMail, &TParams::MenuWriteMail},
    {SettingKey::MenuAddressBook, &TParams::MenuAddressBook},
    {SettingKey::ThunderbirdPath, nullptr, nullptr, nullptr, nullptr, &TParams::ThunderbirdPath},
    {SettingKey::ProfileName, nullptr, nullptr, nullptr, nullptr, &TParams::ProfileName},
    {SettingKey::TBStartDelay, nullptr, nullptr, nullptr, &TParams::TBStartDelay},
    {SettingKey::UnreadShow, &TParams::UnreadShow},
    {SettingKey::UnreadFolders, nullptr, nullptr, nullptr, nullptr, &TParams::UnreadFolders},
    {SettingKey::ProfilePath, nullptr, nullptr, nullptr, nullptr, &TParams::ProfilePath},
};

}  // namespace

// Overwrites the fields in place, so code that holds a reference to this object sees the new
// values.
void TParams::Load() {
    const TSettingsReader file(ExtractPath(plat::ModuleFileName()) + kSettingsFile);
    for (const TParamField& field : kParamFields) {
        if (field.flag) this->*field.flag = file.Flag(field.key);
        if (field.choice) this->*field.choice = file.Choice(field.key);
        // The assignment keeps 16 bits, so a setting stored here must not exceed 65535; 65536
        // would arrive as 0. Larger ranges belong in number32.
        if (field.number16) this->*field.number16 = file.Number(field.key);
        if (field.number32) this->*field.number32 = file.Number(field.key);
        if (field.text) this->*field.text = file.Text(field.key);
    }
    // One call yields all four values, so the on flag, the modifiers and the key come from the
    // same reading.
    const THotkeySetting hotkey = file.Hotkey();
    Hotkey = hotkey.on;
    HotkeyMod = hotkey.modifiers;
    HotkeyKey = hotkey.key;
    HotkeyNamed = hotkey.named;
    // A program folder: the program's name is appended to it.
    if (!ThunderbirdPath.empty() && ThunderbirdPath.back() != '\\') ThunderbirdPath += '\\';
}
