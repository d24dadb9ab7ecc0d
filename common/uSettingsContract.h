// What the agent and the dialog meet on: MPerch.ini's keys with their kinds and defaults, how each kind of
// value is read, the hotkey's reading, and the names each program finds the other by. Both programs read the
// file through this unit, so a value edited by hand means the same to both. No windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Names both programs meet on ------------------------------------------------------------------------------

inline constexpr const char* kProductName = "M-Perch";
inline constexpr const char* kSettingsSection = "M-Perch";
inline constexpr const char* kSettingsFile = "MPerch.ini";
inline constexpr const char* kLanguageFolder = "MPerch-lang";
inline constexpr const char* kAgentProgram = "MPerch.exe";
// The agent's window: the dialog finds the running agent by its class and title.
inline constexpr const char* kAgentClass = "MPerch";
inline constexpr const char* kAgentTitle = "MPerch";
// Registered window messages. The installer sends MPerchUpdate before it replaces the program files. The dialog
// sends MPerchHotkey to ask what hotkey the agent holds (the answer's bits: see THotkeyAnswer) and posts
// MPerchReload after a save, whereupon the agent reads the settings file again and applies it.
inline constexpr const char* kUpdateMessage = "MPerchUpdate";
inline constexpr const char* kHotkeyQueryMessage = "MPerchHotkey";
inline constexpr const char* kReloadMessage = "MPerchReload";

// Beside the agent: the configuration program, the caption of its dialog (the agent's "Settings…" finds an open
// one by it) and the user guide both packages ship, which the dialog's and the About box's links open.
inline constexpr const char* kConfigProgram = "MPerch-Config.exe";
inline constexpr const char* kDialogCaption = "M-Perch Configuration";
inline constexpr const char* kUserGuideFile = "MPerch-Guide.txt";

// A list of folders outgrows a path's 259 characters; this is the longest value the ini functions hand back
// whole. Every text is read through it, by both programs.
inline constexpr std::size_t kLongTextBuffer = 32767;

// Hotkey modifier flags as RegisterHotKey takes them.
inline constexpr std::uint32_t kModAlt = 1, kModControl = 2, kModShift = 4, kModWin = 8;
// Windows 7 and later: a held key gives one WM_HOTKEY, not one per auto-repeat.
inline constexpr std::uint32_t kModNoRepeat = 0x4000;

// The keys --------------------------------------------------------------------------------------------------

// How a stored value is read. The platform reads a number as 32 bits; the agent has always held numbers in 16
// bits, small choices in their low 8 and yes/no as the low 8 bits not all clear.
enum class SettingKind : std::uint8_t {
    Flag,    // yes/no
    Choice,  // a small number: one of a few actions
    Number,  // 0 to 65535
    Text,    // trimmed of characters with codes 0 to 32 at both ends, read whole
};

enum class SettingKey : std::uint8_t {
    AlwaysMax,
    CheckInterval,
    ExeCheck,
    Hotkey,
    HotkeyMod,
    HotkeyKey,
    Language,
    OnStart,
    OnTBClose,
    OnMPClose,
    NoIconShow,
    SingeClick,
    TBExe,
    AddTitle,
    MenuWriteMail,
    MenuAddressBook,
    ThunderbirdPath,
    ProfileName,
    TBStartDelay,
    UnreadShow,
    UnreadFolders,
    ProfilePath,
    Count
};

struct TSettingDef {
    SettingKey key;
    const char* name;
    SettingKind kind;
    std::int32_t number;  // the default of Flag, Choice and Number
    const char* text;     // the default of Text
};

// Every key, in the order of SettingKey.
inline constexpr TSettingDef kSettingDefs[] = {
    {SettingKey::AlwaysMax, "AlwaysMax", SettingKind::Flag, 0, ""},
    {SettingKey::CheckInterval, "CheckInterval", SettingKind::Number, 100, ""},
    {SettingKey::ExeCheck, "ExeCheck", SettingKind::Flag, 0, ""},
    {SettingKey::Hotkey, "Hotkey", SettingKind::Flag, 1, ""},
    {SettingKey::HotkeyMod, "HotkeyMod", SettingKind::Text, 0, "WIN"},
    {SettingKey::HotkeyKey, "HotkeyKey", SettingKind::Text, 0, "T"},
    {SettingKey::Language, "Language", SettingKind::Text, 0, "English"},
    {SettingKey::OnStart, "OnStart", SettingKind::Choice, 0, ""},
    {SettingKey::OnTBClose, "OnTBClose", SettingKind::Choice, 0, ""},
    {SettingKey::OnMPClose, "OnMPClose", SettingKind::Choice, 0, ""},
    {SettingKey::NoIconShow, "NoIconShow", SettingKind::Flag, 0, ""},
    {SettingKey::SingeClick, "SingeClick", SettingKind::Flag, 0, ""},
    {SettingKey::TBExe, "TBExe", SettingKind::Text, 0, "thunderbird.exe"},
    {SettingKey::AddTitle, "AddTitle", SettingKind::Text, 0, ""},
    {SettingKey::MenuWriteMail, "MenuWriteMail", SettingKind::Flag, 1, ""},
    {SettingKey::MenuAddressBook, "MenuAddressBook", SettingKind::Flag, 0, ""},
    {SettingKey::ThunderbirdPath, "ThunderbirdPath", SettingKind::Text, 0, ""},
    {SettingKey::ProfileName, "ProfileName", SettingKind::Text, 0, ""},
    {SettingKey::TBStartDelay, "TBStartDelay", SettingKind::Number, 0, ""},
    // The unread count: on, the Inbox of every account, the profile found from the profile name.
    {SettingKey::UnreadShow, "UnreadShow", SettingKind::Flag, 1, ""},
    {SettingKey::UnreadFolders, "UnreadFolders", SettingKind::Text, 0, ""},
    {SettingKey::ProfilePath, "ProfilePath", SettingKind::Text, 0, ""},
};
static_assert(sizeof kSettingDefs / sizeof kSettingDefs[0] == static_cast<std::size_t>(SettingKey::Count));

constexpr const TSettingDef& Setting(SettingKey key) { return kSettingDefs[static_cast<std::size_t>(key)]; }

// A stored value by its kind: `raw` is the platform's 32-bit reading of the number.
constexpr bool FlagValue(std::uint32_t raw) { return (raw & 0xFF) != 0; }
constexpr std::uint8_t ChoiceValue(std::uint32_t raw) { return static_cast<std::uint8_t>(raw); }
constexpr std::uint16_t NumberValue(std::uint32_t raw) { return static_cast<std::uint16_t>(raw); }

// The hotkey -------------------------------------------------------------------------------------------------

// The whole text without letter case, as the dialog shows it: "ALT", "CTRL", "SHIFT"; anything else is the
// Windows key.
std::uint32_t ParseModifier(std::string_view text);
// Digits, letters of either case (as their upper-case key code) and the six signs between digits and letters
// pass; anything else is 'T'.
std::uint32_t ParseKey(unsigned char c);

struct THotkeySetting {
    bool on = true;
    std::uint32_t modifiers = kModWin;
    std::uint32_t key = 'T';
    // The file names the combination (HotkeyMod or HotkeyKey not empty): the user chose it, or saved it.
    bool named = false;
};
// The hotkey from the three stored texts as they stand in the file (untrimmed); `onRaw` is Hotkey's number.
THotkeySetting HotkeyFromStored(std::uint32_t onRaw, std::string_view mod, std::string_view key);

// The agent's answer to MPerchHotkey: bits 0..7 the state, 8..15 the modifier flags, 16..23 the key code.
enum class HotkeyState : std::uint8_t { Off = 0, Held = 1, Refused = 2 };
struct THotkeyAnswer {
    HotkeyState state = HotkeyState::Off;
    std::uint32_t modifiers = 0;
    std::uint32_t key = 0;
};
std::uintptr_t PackHotkeyAnswer(const THotkeyAnswer& answer);
THotkeyAnswer UnpackHotkeyAnswer(std::uintptr_t value);

// Text rules both programs apply -----------------------------------------------------------------------------

// Strips characters with codes 0 to 32 at both ends.
std::string TrimText(std::string_view text);
// 0 to 15 for a hexadecimal digit of either case, else -1.
int HexDigit(char c);
// The entries of a "|"-separated list, each trimmed; empty entries are dropped.
std::vector<std::string> SplitList(std::string_view list);
// The entries joined by "|".
std::string JoinList(const std::vector<std::string>& entries);

// Reading the file -------------------------------------------------------------------------------------------

// The settings file at `path` (MPerch.ini beside the program), read by the rules above through the platform
// layer. A missing file, section or key gives that key's default.
class TSettingsReader {
public:
    explicit TSettingsReader(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }

    bool Flag(SettingKey key) const;
    std::uint8_t Choice(SettingKey key) const;
    std::uint16_t Number(SettingKey key) const;
    std::string Text(SettingKey key) const;
    // The text as it stands, untrimmed; `def` when the key is missing.
    std::string Stored(SettingKey key, const std::string& def) const;
    THotkeySetting Hotkey() const;

private:
    std::uint32_t Raw(SettingKey key) const;
    std::string path_;
};
