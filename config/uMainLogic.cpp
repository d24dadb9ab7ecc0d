/*
 * Moves the dialog's settings between the settings file and plain control values, with one table,
 * kBindings, driving both directions. LoadForm walks the table and turns each stored value into a
 * text, check or index; SaveForm walks it again and writes the values back. ListItems supplies the
 * lists for both, so an index chosen on load means the same entry on save. The small converters
 * hold the rules a control cannot express itself: delay syntax, the OnTBClose order and the folder
 * picks. SaveForm does its refusing checks first, then replaces the file, and touches the shortcut
 * last.
 */
#include "uMainLogic.h"

#include <algorithm>

#include "PlatText.h"
#include "uSettings.h"
#include "uSettingsFile.h"

// A row whose kind is a list needs its control in ListItems too, or its list is empty and no entry
// can be selected. The shortcut row has no key, so code that walks the table must not use key()
// for it.
const std::vector<TBinding> kBindings = {
    {idEditPath, SettingKey::ThunderbirdPath, BindKind::Text},
    {idCheckBoxCheckExe, SettingKey::ExeCheck, BindKind::Flag},
    {idCheckBoxMax, SettingKey::AlwaysMax, BindKind::Flag},
    {idEditExeName, SettingKey::TBExe, BindKind::Text},
    {idEditProfile, SettingKey::ProfileName, BindKind::Text},
    {idComboBoxLang, SettingKey::Language, BindKind::Pick},
    {idCheckBoxClick, SettingKey::SingeClick, BindKind::Flag},
    {idCheckBoxHide, SettingKey::NoIconShow, BindKind::Flag},
    {idCheckBoxWrite, SettingKey::MenuWriteMail, BindKind::Flag},
    {idCheckBoxAdrBook, SettingKey::MenuAddressBook, BindKind::Flag},
    {idComboBoxTrayStart, SettingKey::OnStart, BindKind::Index},
    {idEditDelay, SettingKey::TBStartDelay, BindKind::Delay},
    {idComboBoxTrayExit, SettingKey::OnMPClose, BindKind::Index},
    {idComboBoxTbExit, SettingKey::OnTBClose, BindKind::TbExit},
    {idComboBoxWinStart, SettingKey::Count, BindKind::Shortcut},
    {idCheckBoxHotkey, SettingKey::Hotkey, BindKind::Flag},
    {idComboBoxMod, SettingKey::HotkeyMod, BindKind::Modifier},
    {idComboBoxKey, SettingKey::HotkeyKey, BindKind::Key},
    {idCheckBoxUnreadShow, SettingKey::UnreadShow, BindKind::Flag},
    {idListUnreadFolders, SettingKey::UnreadFolders, BindKind::Folders},
    {idEditProfilePath, SettingKey::ProfilePath, BindKind::Text},
};

// For Index rows the position is the number stored in the file, so reordering these entries
// changes what existing files mean. Entry 0 must stay the one without a start action, because
// DelayInUse tests for an index above 0.
const std::vector<std::string> kTrayStartItems = {"Do nothing", "Launch Thunderbird", "Launch and hide Thunderbird"};
const std::vector<std::string> kTrayExitItems = {"Do nothing", "Close Thunderbird"};
// The order here differs from the stored numbers; a change must be matched in
// kTbExitIndexOfStored.
const std::vector<std::string> kTbExitItems = {"Do nothing", "Restart Thunderbird", "Restart and hide Thunderbird",
                                               "Close M-Perch"};
const std::vector<std::string> kWinStartItems = {"Do nothing", "Start M-Perch"};
// Modifier and key entries are saved as their text and parsed again on load, so each must be a
// spelling that ParseModifier or ParseKey reads.
const std::vector<std::string> kModItems = {"ALT", "CTRL", "SHIFT", "WIN"};
const std::vector<std::string> kKeyItems = [] {
    std::vector<std::string> keys;
    for (char c = 'A'; c <= 'Z'; ++c) keys.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) keys.emplace_back(1, c);
    return keys;
}();

std::vector<std::string> ListItems(int control, const std::vector<std::string>& languages) {
    switch (control) {
        case idComboBoxLang: return languages;
        case idComboBoxTrayStart: return kTrayStartItems;
        case idComboBoxTrayExit: return kTrayExitItems;
        case idComboBoxTbExit: return kTbExitItems;
        case idComboBoxWinStart: return kWinStartItems;
        case idComboBoxMod: return kModItems;
        case idComboBoxKey: return kKeyItems;
        default: return {};
    }
}

namespace {

// The list index of each stored OnTBClose number: the agent's 2 (close itself) is the list's last entry.
constexpr int kTbExitIndexOfStored[] = {0, 1, 3, 2};

}  // namespace

// Writes `value` only on success. For " -$1F" the blank is skipped, the sign noted, "$" selects
// base 16, and 1 * 16 + 15 gives 31, stored as -31.
bool ConvertDelay(const std::string& text, std::int32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    // The index moves past either sign, but only a minus makes the number negative.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    }
    // Catches empty text as well as a sign or prefix with no digits after it, such as "0x". A lone
    // "0" gets past, since the prefix test needs a second character.
    if (i == text.size()) return false;
    // The magnitude may reach 2^31 only for a negative number.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        // The base test refuses letters in a decimal number: "1A" fails because A is 10.
        if (digit < 0 || digit >= base) return false;
        magnitude = magnitude * base + digit;
        // Checking after every digit keeps the 64-bit magnitude small, so even a very long run of
        // digits cannot overflow it.
        if (magnitude > limit) return false;
    }
    // Negating in 64 bits lets 2147483648 become the lowest 32-bit value without overflow.
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

int TbExitIndexFromStored(std::int32_t stored) {
    if (stored < 0 || stored > 3) return -1;
    return kTbExitIndexOfStored[stored];
}

std::int32_t TbExitStoredFromIndex(int index) {
    // Searches the same table backwards, so the two directions cannot drift apart: index 3 gives 2
    // and index 2 gives 3. No selection (-1) matches nothing and gives -1.
    for (std::int32_t stored = 0; stored < 4; ++stored)
        if (kTbExitIndexOfStored[stored] == index) return stored;
    return -1;
}

bool HeldByOwnAgent(bool agentIsOwn, const THotkeySetting& saved, std::uint32_t modifiers, std::uint32_t key) {
    return agentIsOwn && saved.on && saved.modifiers == modifiers && saved.key == key;
}

// The result is 0 even for an empty list, so it does not prove that an entry exists.
int SelectByText(const std::vector<std::string>& items, const std::string& text, const std::string& fallback) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (plat::EqualNoCase(items[i], text)) return static_cast<int>(i);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == fallback) return static_cast<int>(i);
    return 0;
}

TFormValues LoadForm(const std::vector<std::string>& languages, bool shortcutExists) {
    const TSettingsReader file(SettingsPath());
    // Read once as a whole, because the modifier row and the key row are both compared with it.
    const THotkeySetting hotkey = file.Hotkey();
    TFormValues values;
    for (const auto& b : kBindings) {
        TControlValue& v = values[b.control];
        const std::vector<std::string> items = ListItems(b.control, languages);
        // The entry the agent's reading of the value gives, else the default's.
        const auto entryFor = [&](auto&& reads) {
            for (std::size_t i = 0; i < items.size(); ++i)
                if (reads(items[i])) return static_cast<int>(i);
            return SelectByText(items, Setting(b.setting).text, Setting(b.setting).text);
        };
        switch (b.kind) {
            case BindKind::Text:
            case BindKind::Folders: v.text = file.Text(b.setting); break;
            case BindKind::Flag: v.checked = file.Flag(b.setting); break;
            case BindKind::Index: {
                const std::uint8_t stored = file.Choice(b.setting);
                // With three OnStart entries, a stored 2 selects the last one and a stored 3
                // selects none.
                v.index = stored < items.size() ? stored : -1;
                break;
            }
            case BindKind::TbExit: {
                const int index = TbExitIndexFromStored(file.Choice(b.setting));
                v.index = index >= 0 ? index : 0;
                break;
            }
            case BindKind::Delay: v.text = std::to_string(file.Number(b.setting)); break;
            case BindKind::Pick:
                v.index = SelectByText(items, file.Text(b.setting), Setting(b.setting).text);
                break;
            case BindKind::Modifier:
                v.index = entryFor([&](const std::string& item) { return ParseModifier(item) == hotkey.modifiers; });
                break;
            case BindKind::Key:
                v.index = entryFor([&](const std::string& item) {
                    // front() needs a non-empty entry, which kKeyItems guarantees with its
                    // one-character strings.
                    return ParseKey(static_cast<unsigned char>(item.front())) == hotkey.key;
                });
                break;
            case BindKind::Shortcut: v.index = shortcutExists ? kWinStartShortcut : 0; break;
        }
    }
    return values;
}

namespace {


bool Holds(const std::vector<std::string>& entries, const std::string& entry) {
    for (const auto& e : entries)
        if (plat::EqualNoCase(e, entry)) return true;
    return false;
}

}  // namespace

// The flags run parallel to `offered`, which lets FoldersValue match them by index. Offered Inbox
// and Work with "work|Old" stored gives false, true.
std::vector<bool> PickedFolders(const std::vector<std::string>& offered, const std::string& stored) {
    const std::vector<std::string> entries = SplitList(stored);
    std::vector<bool> picked;
    for (const auto& entry : offered) picked.push_back(Holds(entries, entry));
    return picked;
}

// With those picks unchanged the result is Work, then Old: an offered folder takes the offered
// spelling. Clearing Work leaves just Old.
std::string FoldersValue(const std::vector<std::string>& offered, const std::vector<bool>& picked,
                         const std::string& stored) {
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < offered.size() && i < picked.size(); ++i)
        if (picked[i] && !Holds(entries, offered[i])) entries.push_back(offered[i]);
    // An offered entry that is no longer picked must be skipped here, or clearing it in the list
    // would have no effect.
    for (const auto& entry : SplitList(stored))
        if (!Holds(offered, entry) && !Holds(entries, entry)) entries.push_back(entry);
    return JoinList(entries);
}

bool DelayInUse(const TFormValues& values) {
    const auto found = values.find(idComboBoxTrayStart);
    return found != values.end() && found->second.index > 0;
}

SaveOutcome SaveForm(const TFormValues& values, const std::vector<std::string>& languages,
                     const std::function<bool(bool wantShortcut)>& shortcutStep, TSettingsFile* file, bool overwrite) {
    // A control absent from the map counts as empty, unchecked and unselected.
    const auto value = [&](int control) {
        const auto found = values.find(control);
        return found == values.end() ? TControlValue{} : found->second;
    };
    const bool delayInUse = DelayInUse(values);
    std::int32_t delay = 0;
    if (delayInUse) {
        if (!ConvertDelay(value(idEditDelay).text, delay)) return SaveOutcome::BadDelay;
        // "$10000" converts to 65536 and is refused here, while "12s" already failed as BadDelay.
        if (delay < 0 || delay > kDelayMax) return SaveOutcome::DelayOutOfRange;
    }
    TSettingsFile unloaded(SettingsPath());
    if (!file) file = &unloaded;
    else if (!overwrite && file->ChangedSinceLoad()) return SaveOutcome::ChangedOnDisk;

    const auto fill = [&](const std::string& path) {
        const auto write = [&](const char* key, const std::string& text) { return WriteSettingStringTo(path, key, text); };
        const auto number = [](std::int32_t n) { return std::to_string(n); };
        for (const auto& b : kBindings) {
            const TControlValue v = value(b.control);
            const char* key = b.key();
            bool written = true;
            switch (b.kind) {
                case BindKind::Text:
                case BindKind::Folders: written = write(key, v.text); break;
                case BindKind::Flag: written = write(key, v.checked ? "1" : "0"); break;
                case BindKind::Index: written = write(key, number(v.index < 0 ? -1 : v.index)); break;
                case BindKind::TbExit: written = write(key, number(TbExitStoredFromIndex(v.index))); break;
                // A delay in use is saved in decimal, whatever was typed: "$1F" becomes 31. The
                // unused one is read from the same path being filled, so this relies on Replace
                // handing over a file that still has the old text.
                case BindKind::Delay:
                    // The user cannot edit an unused delay, so its stored text goes back as it was.
                    written = write(key, delayInUse ? number(delay)
                                                    : ReadSettingStringFrom(path, key, number(Setting(b.setting).number)));
                    break;
                case BindKind::Pick:
                case BindKind::Modifier:
                case BindKind::Key: {
                    const auto items = ListItems(b.control, languages);
                    const bool selected = v.index >= 0 && v.index < static_cast<int>(items.size());
                    // No selection writes an empty text.
                    written = write(key, selected ? items[static_cast<std::size_t>(v.index)] : "");
                    break;
                }
                case BindKind::Shortcut: break;
            }
            // The first failed write ends the filling, and the false result makes Replace report
            // failure.
            if (!written) return false;
        }
        return true;
    };
    // A failed write leaves the settings file as it was, and the shortcut too.
    if (!file->Replace(fill)) return SaveOutcome::WriteFailed;
    // An empty `shortcutStep` is skipped, and the save then counts as complete.
    if (shortcutStep && !shortcutStep(value(idComboBoxWinStart).index == kWinStartShortcut))
        return SaveOutcome::ShortcutFailed;
    return SaveOutcome::Saved;
}

// Acts only on a difference between wish and state, so saving again with the same choice leaves
// the shortcut alone.
ShortcutAction DecideShortcut(bool folderKnown, bool wantShortcut, bool shortcutExists) {
    if (!folderKnown) return ShortcutAction::None;
    if (wantShortcut && !shortcutExists) return ShortcutAction::Create;
    if (!wantShortcut && shortcutExists) return ShortcutAction::Delete;
    return ShortcutAction::None;
}
