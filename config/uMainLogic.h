// The configuration dialog's decisions, apart from its windows: which control shows which key, how a
// stored value becomes a control's state and back, the delay conversion and the save order.
// No windows.h here, so all of it builds and is tested on Linux.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "uSettingsContract.h"

// Control identifiers of the dialog; the Windows side creates its controls under these ids.
enum ControlId : int {
    idLabelStatus1 = 100,
    idLabelStatus2,
    idButtonStart,
    idButtonClose,
    idLabel2,
    idPageControl1,
    idButtonAbout,
    idButtonSave,
    idButtonExit,
    idLabelOtherCopy,
    idButtonGuide,
    // TabSheet1 "Thunderbird"
    idLabelPath = 200,
    idLabelPath2,
    idEditPath,
    idButtonDetect,
    idButtonSelect,
    idCheckBoxCheckExe,
    idLabelExe,
    idCheckBoxMax,
    idLabelExeName,
    idEditExeName,
    idLabelProfile,
    idEditProfile,
    idButtonTest,
    // TabSheet2 "Tray/Menu"
    idLabelLang = 300,
    idComboBoxLang,
    idCheckBoxClick,
    idCheckBoxHide,
    idCheckBoxWrite,
    idCheckBoxAdrBook,
    // TabSheet3 "Events"
    idLabelTrayStart = 400,
    idComboBoxTrayStart,
    idLabelDelay,
    idEditDelay,
    idLabelDelay2,
    idLabelTrayExit,
    idComboBoxTrayExit,
    idLabelTbExit,
    idComboBoxTbExit,
    idLabelWinStart,
    idComboBoxWinStart,
    idLabelWinStartOther,
    // TabSheet4 "Misc"
    idCheckBoxHotkey = 500,
    idLabelMod,
    idComboBoxMod,
    idLabelKey,
    idComboBoxKey,
    idLabelHotkeyFree,
    // TabSheet5 "Unread"
    idCheckBoxUnreadShow = 600,
    idLabelUnreadFolders,
    idListUnreadFolders,
    idLabelProfilePath,
    idEditProfilePath,
    idButtonProfileBrowse,
};

// How a key is read, shown and written. Every key is read by the settings file's rules (uSettingsContract), so
// the dialog shows what the agent does with the value.
enum class BindKind : std::uint8_t {
    Text,      // an edit's text, trimmed
    Flag,      // a check box; checked when the agent reads yes, written 1 or 0
    Index,     // a list whose selected index is the stored number; -1 for no selection
    TbExit,    // the OnTBClose list: items 2 and 3 store 3 and 2
    Delay,     // the delay edit: a number shown in decimal, converted back before saving
    Pick,      // a list selected by its entry's text, ignoring case; the default entry when none matches
    Modifier,  // the hotkey's modifier list: the entry the agent's reading of the stored text gives
    Key,       // the hotkey's key list: likewise; the default entry for a key the list does not offer
    Shortcut,  // the Windows-start list: no key, the Startup shortcut's presence
    Folders,   // the unread folders: the stored text; the list shows which of it it offers
};

struct TBinding {
    int control;
    SettingKey setting;  // SettingKey::Count for the shortcut, which is no key
    BindKind kind;
    // The key's name in the file; nullptr for the shortcut.
    const char* key() const { return setting == SettingKey::Count ? nullptr : Setting(setting).name; }
};

// Load and save order of the keys (the seventeen of the first sheets, then the unread count's three); the
// shortcut row sits between OnTBClose and Hotkey for loading, and a save brings the shortcut in line only once
// every key is written.
extern const std::vector<TBinding> kBindings;

// What one control holds: an edit's text, a box's check, a list's selected index (-1: none).
struct TControlValue {
    std::string text;
    bool checked = false;
    int index = -1;
};
using TFormValues = std::map<int, TControlValue>;

// The fixed lists of the dialog, and the list items of every list control (the language list is filled
// at run time and given by the caller).
extern const std::vector<std::string> kTrayStartItems;
extern const std::vector<std::string> kTrayExitItems;
extern const std::vector<std::string> kTbExitItems;
extern const std::vector<std::string> kWinStartItems;
extern const std::vector<std::string> kModItems;
extern const std::vector<std::string> kKeyItems;
std::vector<std::string> ListItems(int control, const std::vector<std::string>& languages);

// The unread folders' list: which offered folders a stored UnreadFolders value picks (entries separated by "|",
// letter case ignored), and the value the picks give back. Entries the list does not offer (a folder gone
// for now, a hand-edited entry) are kept after the picked ones, so a save never drops what it did not show.
std::vector<bool> PickedFolders(const std::vector<std::string>& offered, const std::string& stored);
std::string FoldersValue(const std::vector<std::string>& offered, const std::vector<bool>& picked,
                         const std::string& stored);

// The line under the hotkey (HotkeyLineFor in uDialogRules): whether the chosen combination is free right now.
// The running agent of this copy holding it is no conflict.
constexpr const char* kHotkeyFree = "This hotkey is free right now.";
constexpr const char* kHotkeyTaken = "This hotkey is taken right now by another program.";
constexpr const char* kHotkeyOwnAgent = "This hotkey is in use by the running M-Perch.";
// Whether this copy's running agent holds the combination chosen: it registered what the file said when it
// read it, by the settings file's rule.
bool HeldByOwnAgent(bool agentIsOwn, const THotkeySetting& saved, std::uint32_t modifiers, std::uint32_t key);

// The note beside the Thunderbird path (PathNoteFor in uDialogRules): red while the path is blank, or Detect found
// nothing; "Found: " and the path Detect found on the first run.
constexpr const char* kPathNoteBlank = "(Only leave blank if M-Perch is in the same dir as TB)";
constexpr const char* kPathNoteNotFound = "Not found: choose Thunderbird's folder.";
constexpr const char* kPathNoteDetected = "Found: ";

// "Start M-Perch" when the shortcut is to be there.
constexpr int kWinStartShortcut = 1;

// Delay conversion: optional leading blanks, an optional sign, then decimal digits or hexadecimal ones after
// "$", "0x" or "x" (either case); nothing after the digits, and the value must fit in 32 bits.
bool ConvertDelay(const std::string& text, std::int32_t& value);

// OnTBClose: stored number <-> list index. Stored numbers outside 0..3 give -1 (the caller keeps its selection).
int TbExitIndexFromStored(std::int32_t stored);
std::int32_t TbExitStoredFromIndex(int index);

// The entry whose whole text equals `text` ignoring case, else the entry equal to `fallback`, else 0.
int SelectByText(const std::vector<std::string>& items, const std::string& text, const std::string& fallback);

// Reads every key of the table through the settings routines into control values. Lists start at the
// created state (item 0, the language list too) so a stored number that maps to nothing leaves OnTBClose at
// "Do nothing" while OnStart and OnMPClose get no selection.
TFormValues LoadForm(const std::vector<std::string>& languages, bool shortcutExists);

// The agent holds the delay in 16 bits, so a longer one would silently become another.
constexpr std::int32_t kDelayMax = 65535;

// The delay edit is in use (enabled) only while a start action is chosen.
bool DelayInUse(const TFormValues& values);

// ChangedOnDisk: the file is no longer what the dialog loaded, and nothing was written. ShortcutFailed: every
// key is written, but the Startup shortcut could not be brought in line, so the change it stands for is
// still unsaved.
enum class SaveOutcome : std::uint8_t { Saved, BadDelay, DelayOutOfRange, ChangedOnDisk, WriteFailed, ShortcutFailed };

class TSettingsFile;

// Converts the delay while it is in use (an unused one keeps the stored value), then writes the keys in
// table order into a new file beside the settings file and puts it in the old one's place: either every key
// is saved or none is. Only then is `shortcutStep` called with whether "Start M-Perch" is chosen, and gives
// whether the shortcut is now as chosen. A refused delay writes nothing and calls nothing. With `file` (what
// the dialog loaded), a file changed since the load is left alone unless `overwrite`; without it the file is
// SettingsPath() and not compared.
SaveOutcome SaveForm(const TFormValues& values, const std::vector<std::string>& languages,
                     const std::function<bool(bool wantShortcut)>& shortcutStep, TSettingsFile* file = nullptr,
                     bool overwrite = false);

// One agent per click burst: Start stays disabled from a click until the status sees the agent, or
// kStartWait ms pass. Times are the platform's millisecond tick, which wraps.
class TStartGuard {
public:
    static constexpr std::uint32_t kStartWait = 5000;
    void Clicked(std::uint32_t now) {
        pending_ = true;
        since_ = now;
    }
    // True while Start must stay disabled; the status refresh asks it with what it found.
    bool Holds(bool agentFound, std::uint32_t now) {
        if (pending_ && (agentFound || now - since_ >= kStartWait)) pending_ = false;
        return pending_;
    }

private:
    bool pending_ = false;
    std::uint32_t since_ = 0;
};

// What a save does to the Startup shortcut. Without a known Startup folder it touches nothing: the name
// would otherwise be "\M-Perch.lnk" at the root of the current drive.
enum class ShortcutAction : std::uint8_t { None, Create, Delete };
ShortcutAction DecideShortcut(bool folderKnown, bool wantShortcut, bool shortcutExists);
