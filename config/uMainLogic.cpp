/*
 * Translates between stored settings and the values of the configuration controls, with no window
 * calls of its own. One table, kBindings, drives both directions: LoadForm walks it to build a
 * TFormValues map, and SaveForm walks it again to turn such a map back into settings.
 * PickedFolders and FoldersValue do the same for the bar-separated folder setting, as ticks over a
 * list of offered folders. SaveForm goes from checks to writing to the shortcut step, so a refused
 * delay or a changed file stops it before anything is written.
 */
#include "uMainLogic.h"

#include <algorithm>

#include "uSettings.h"
#include "uSettingsFile.h"

// Each row gives the control, the settings key, the kind, the number default and the text default.
// Text, Folders and Pick rows need a non-null text default, because it is passed on as a string;
// the other kinds use the number. The same key serves reading and writing, so respelling one here
// would orphan the values users have already saved. The Shortcut row has no key because it is
// never read from or written to the settings.
const std::vector<TBinding> kBindings = {
    {idEditPath, "ThunderbirdPath", BindKind::Text, 0, ""},
    {idCheckBoxCheckExe, "ExeCheck", BindKind::Flag, 0, nullptr},
    {idCheckBoxMax, "AlwaysMax", BindKind::Flag, 0, nullptr},
    {idEditExeName, "TBExe", BindKind::Text, 0, "thunderbird.exe"},
    {idEditProfile, "ProfileName", BindKind::Text, 0, ""},
    {idComboBoxLang, "Language", BindKind::Pick, 0, "English"},
    {idCheckBoxClick, "SingeClick", BindKind::Flag, 0, nullptr},
    {idCheckBoxHide, "NoIconShow", BindKind::Flag, 0, nullptr},
    {idCheckBoxWrite, "MenuWriteMail", BindKind::Flag, 1, nullptr},
    {idCheckBoxAdrBook, "MenuAddressBook", BindKind::Flag, 0, nullptr},
    {idComboBoxTrayStart, "OnStart", BindKind::Index, 0, nullptr},
    {idEditDelay, "TBStartDelay", BindKind::Delay, 0, nullptr},
    {idComboBoxTrayExit, "OnMPClose", BindKind::Index, 0, nullptr},
    {idComboBoxTbExit, "OnTBClose", BindKind::TbExit, 0, nullptr},
    {idComboBoxWinStart, nullptr, BindKind::Shortcut, 0, nullptr},
    {idCheckBoxHotkey, "Hotkey", BindKind::Flag, 1, nullptr},
    {idComboBoxMod, "HotkeyMod", BindKind::Pick, 0, "WIN"},
    {idComboBoxKey, "HotkeyKey", BindKind::Pick, 0, "T"},
    // The unread count: on by default, the Inbox of every account, the profile found from the profile name.
    {idCheckBoxUnreadShow, "UnreadShow", BindKind::Flag, 1, nullptr},
    {idListUnreadFolders, "UnreadFolders", BindKind::Folders, 0, ""},
    {idEditProfilePath, "ProfilePath", BindKind::Text, 0, ""},
};

// OnStart and OnMPClose store the position in these lists as a number, so reordering or inserting
// entries changes what existing settings mean. New entries belong at the end.
const std::vector<std::string> kTrayStartItems = {"Do nothing", "Launch Thunderbird", "Launch and hide Thunderbird"};
const std::vector<std::string> kTrayExitItems = {"Do nothing", "Close Thunderbird"};
// The position here is not the stored number; kTbExitIndexOfStored maps between the two and must
// change along with this list.
const std::vector<std::string> kTbExitItems = {"Do nothing", "Restart Thunderbird", "Restart and hide Thunderbird",
                                               "Close M-Perch"};
const std::vector<std::string> kWinStartItems = {"Do nothing", "Start M-Perch"};
// Modifiers and keys are stored by their text, so here the order can change without affecting
// saved settings.
const std::vector<std::string> kModItems = {"ALT", "CTRL", "SHIFT", "WIN"};
const std::vector<std::string> kKeyItems = [] {
    std::vector<std::string> keys;
    for (char c = 'A'; c <= 'Z'; ++c) keys.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) keys.emplace_back(1, c);
    return keys;
}();

// A control without a list gets an empty one, against which LoadForm would treat every stored
// index as out of range.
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

// Accepts hex digits whatever the base in use; ConvertDelay rejects those too large for it, such
// as 'a' in a decimal number.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The list index of each stored OnTBClose number: the agent's 2 (close itself) is the list's last entry.
constexpr int kTbExitIndexOfStored[] = {0, 1, 3, 2};

}  // namespace

// Reads optional leading blanks, a sign, a hex prefix ($, x or 0x) and then digits up to the end
// of the text: "$1F" gives 31 and "-0x10" gives -16. Trailing blanks make it fail, as any other
// non-digit does. On failure value is left untouched.
bool ConvertDelay(const std::string& text, std::int32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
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
    // Catches text without digits: empty, blanks only, a lone sign or a bare prefix such as "0x".
    if (i == text.size()) return false;
    // The magnitude may reach 2^31 only for a negative number.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit < 0 || digit >= base) return false;
        magnitude = magnitude * base + digit;
        // Checking after every digit keeps the magnitude at 2^31 or below before the next
        // multiplication, so the 64-bit product cannot overflow however long the text is.
        if (magnitude > limit) return false;
    }
    // The negation happens in 64 bits, so -2147483648 comes out right although its magnitude does
    // not fit in 32 bits.
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

// Stored 2 gives index 3, "Close M-Perch", and stored 3 gives index 2. Numbers outside 0 to 3 give
// -1, which also keeps the array access in bounds.
int TbExitIndexFromStored(std::int32_t stored) {
    if (stored < 0 || stored > 3) return -1;
    return kTbExitIndexOfStored[stored];
}

// Searches the same table backwards, so the two directions cannot disagree. An index that is not
// in it, such as -1 for no selection, gives -1.
std::int32_t TbExitStoredFromIndex(int index) {
    for (std::int32_t stored = 0; stored < 4; ++stored)
        if (kTbExitIndexOfStored[stored] == index) return stored;
    return -1;
}

// The text matches regardless of case, the fallback only exactly. With neither found the result is
// 0, even for an empty list, so callers must check the index before using it as a subscript.
int SelectByText(const std::vector<std::string>& items, const std::string& text, const std::string& fallback) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (EqualIgnoringCase(items[i], text)) return static_cast<int>(i);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == fallback) return static_cast<int>(i);
    return 0;
}

TFormValues LoadForm(const std::vector<std::string>& languages, bool shortcutExists) {
    TFormValues values;
    for (const auto& b : kBindings) {
        TControlValue& v = values[b.control];
        switch (b.kind) {
            case BindKind::Text:
            case BindKind::Folders: v.text = ReadSettingString(b.key, b.textDefault); break;
            case BindKind::Flag: v.checked = ReadSettingBool(b.key, b.numberDefault); break;
            case BindKind::Index: {
                const std::int32_t stored = ReadSettingInt(b.key, b.numberDefault);
                const auto count = static_cast<std::int32_t>(ListItems(b.control, languages).size());
                // An unknown number becomes -1, no selection, rather than a guessed entry: with
                // two items, a stored 5 loads as -1. SaveForm then writes -1, which loads the same
                // way again.
                v.index = stored >= 0 && stored < count ? stored : -1;
                break;
            }
            case BindKind::TbExit: {
                const int index = TbExitIndexFromStored(ReadSettingInt(b.key, b.numberDefault));
                // Unlike the Index kind, an unknown number here falls back to the first entry, "Do
                // nothing".
                v.index = index >= 0 ? index : 0;
                break;
            }
            case BindKind::Delay: v.text = std::to_string(ReadSettingInt(b.key, b.numberDefault)); break;
            case BindKind::Pick:
                v.index = SelectByText(ListItems(b.control, languages), ReadSettingString(b.key, b.textDefault),
                                       b.textDefault);
                break;
            // The caller's finding about the shortcut decides this value, not a setting.
            case BindKind::Shortcut: v.index = shortcutExists ? kWinStartShortcut : 0; break;
        }
    }
    return values;
}

namespace {

// Splits at the bars, trims spaces and drops empty pieces: "A| B ||" gives "A" and "B".
std::vector<std::string> SplitEntries(const std::string& stored) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start <= stored.size()) {
        // The last piece has no bar after it, so find's npos is cut to the length. Without that,
        // bar + 1 would wrap to 0 and the loop would never end.
        const std::size_t bar = std::min(stored.find('|', start), stored.size());
        std::string entry = stored.substr(start, bar - start);
        while (!entry.empty() && entry.front() == ' ') entry.erase(0, 1);
        while (!entry.empty() && entry.back() == ' ') entry.pop_back();
        if (!entry.empty()) entries.push_back(entry);
        start = bar + 1;
    }
    return entries;
}

bool Holds(const std::vector<std::string>& entries, const std::string& entry) {
    for (const auto& e : entries)
        if (EqualIgnoringCase(e, entry)) return true;
    return false;
}

}  // namespace

// The result runs parallel to offered, one flag per entry in the same order. Stored entries that
// are not offered leave no trace here; FoldersValue carries them over.
std::vector<bool> PickedFolders(const std::vector<std::string>& offered, const std::string& stored) {
    const std::vector<std::string> entries = SplitEntries(stored);
    std::vector<bool> picked;
    for (const auto& entry : offered) picked.push_back(Holds(entries, entry));
    return picked;
}

// Picked folders come first, in the offered order, followed by stored entries the list did not
// offer. With "Inbox" and "Sent" offered, only "Inbox" picked and "sent|Old" stored, the result is
// "Inbox|Old".
std::string FoldersValue(const std::vector<std::string>& offered, const std::vector<bool>& picked,
                         const std::string& stored) {
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < offered.size() && i < picked.size(); ++i)
        if (picked[i] && !Holds(entries, offered[i])) entries.push_back(offered[i]);
    // An offered entry that is not picked was deselected and must go, while one that was not
    // offered could not be deselected and so is kept. The second test drops duplicates.
    for (const auto& entry : SplitEntries(stored))
        if (!Holds(offered, entry) && !Holds(entries, entry)) entries.push_back(entry);
    std::string value;
    for (const auto& entry : entries) value += (value.empty() ? "" : "|") + entry;
    return value;
}

// Both index 0, "Do nothing", and -1, no selection, mean that no delay is needed.
bool DelayInUse(const TFormValues& values) {
    const auto found = values.find(idComboBoxTrayStart);
    return found != values.end() && found->second.index > 0;
}

SaveOutcome SaveForm(const TFormValues& values, const std::vector<std::string>& languages,
                     const std::function<bool(bool wantShortcut)>& shortcutStep, TSettingsFile* file, bool overwrite) {
    const auto value = [&](int control) {
        const auto found = values.find(control);
        return found == values.end() ? TControlValue{} : found->second;
    };
    const bool delayInUse = DelayInUse(values);
    std::int32_t delay = 0;
    // An unused delay is not checked, so bad text in that field cannot block saving the rest.
    if (delayInUse) {
        if (!ConvertDelay(value(idEditDelay).text, delay)) return SaveOutcome::BadDelay;
        if (delay < 0 || delay > kDelayMax) return SaveOutcome::DelayOutOfRange;
    }
    // Stands in when the caller passes no file; the check for changes on disk is then skipped,
    // whatever overwrite says.
    TSettingsFile unloaded(SettingsPath());
    if (!file) file = &unloaded;
    else if (!overwrite && file->ChangedSinceLoad()) return SaveOutcome::ChangedOnDisk;

    // Writes to the path it is handed, not to SettingsPath(), and gives up at the first failed
    // write so that Replace learns of it.
    const auto fill = [&](const std::string& path) {
        const auto write = [&](const char* key, const std::string& text) { return WriteSettingStringTo(path, key, text); };
        const auto number = [](std::int32_t n) { return std::to_string(n); };
        for (const auto& b : kBindings) {
            const TControlValue v = value(b.control);
            bool written = true;
            switch (b.kind) {
                case BindKind::Text:
                case BindKind::Folders: written = write(b.key, v.text); break;
                case BindKind::Flag: written = write(b.key, v.checked ? "1" : "0"); break;
                case BindKind::Index: written = write(b.key, number(v.index < 0 ? -1 : v.index)); break;
                case BindKind::TbExit: written = write(b.key, number(TbExitStoredFromIndex(v.index))); break;
                case BindKind::Delay:
                    // The user cannot edit an unused delay, so its stored text goes back as it was.
                    written = write(b.key, delayInUse ? number(delay)
                                                      : ReadSettingStringFrom(path, b.key, number(b.numberDefault)));
                    break;
                case BindKind::Pick: {
                    const auto items = ListItems(b.control, languages);
                    // LoadForm can yield index 0 for an empty list, so the range check guards the
                    // subscript below.
                    const bool selected = v.index >= 0 && v.index < static_cast<int>(items.size());
                    written = write(b.key, selected ? items[static_cast<std::size_t>(v.index)] : "");
                    break;
                }
                // Has no key to write; the shortcut step at the end deals with it.
                case BindKind::Shortcut: break;
            }
            if (!written) return false;
        }
        return true;
    };
    // A failed write leaves the settings file as it was, and the shortcut too.
    if (!file->Replace(fill)) return SaveOutcome::WriteFailed;
    // Runs only once the settings are written, so ShortcutFailed means they were saved and only
    // the shortcut was not brought in line. An empty function skips the step.
    if (shortcutStep && !shortcutStep(value(idComboBoxWinStart).index == kWinStartShortcut))
        return SaveOutcome::ShortcutFailed;
    return SaveOutcome::Saved;
}

// Acts only on a difference between what is wanted and what exists, so repeated saves neither
// recreate nor delete again. With the folder unknown it does nothing, even if a shortcut is
// wanted.
ShortcutAction DecideShortcut(bool folderKnown, bool wantShortcut, bool shortcutExists) {
    if (!folderKnown) return ShortcutAction::None;
    if (wantShortcut && !shortcutExists) return ShortcutAction::Create;
    if (!wantShortcut && shortcutExists) return ShortcutAction::Delete;
    return ShortcutAction::None;
}
