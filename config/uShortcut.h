// The Startup shortcut: shell special folders, shell link files, and what a save does to M-Perch.lnk.
// No windows.h here; the platform layer makes the calls, so the decisions are tested on Linux.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The path of the shell folder identified by csidl, without a trailing backslash, or empty.
std::string GetSpecialFolderPath(int csidl);
// A shell link at linkFile pointing to target with the description; false when the link could not be made.
// Needs COM initialised single-threaded on the calling thread.
bool CreateShortcut(const std::string& target, const std::string& linkFile, const std::string& description);

// What the link points at, seen from this program's folder.
enum class LinkTarget : std::uint8_t {
    Agent,         // MPerch.exe in this folder
    MovedAgent,    // an MPerch.exe in another folder that is gone: left behind by a moved install
    OtherCopy,     // an MPerch.exe in another folder that is still there: another copy's own shortcut
    OtherProgram,  // the user's own shortcut to something else
    Nothing,       // no target the link could be read for
};
LinkTarget ClassifyTarget(const std::string& target, const std::string& agentPath);

// Windows' startup settings (Task Manager) keep, per Startup-folder file name, a binary value whose first
// byte is odd while the entry is switched off.
bool SwitchedOffByWindows(const std::vector<std::uint8_t>& approved);

struct TShortcut {
    std::string file;  // the link's full name; empty when the Startup folder is unknown
    bool exists = false;
    bool switchedOff = false;
    LinkTarget target = LinkTarget::Nothing;
    std::string targetPath;  // what the link points at
};
// M-Perch.lnk in the user's Startup folder as it stands.
TShortcut ReadStartupShortcut();
// Whether the dialog shows "Start M-Perch": a link file that Windows has not switched off and that does not
// start another copy.
bool StartsAgent(const TShortcut& shortcut);
// The line shown beside the Windows-start choice: empty unless the shortcut starts another copy, which a
// save leaves alone unless "Start M-Perch" is chosen here.
std::string ShortcutLine(const TShortcut& shortcut);

struct TShortcutPlan {
    bool write = false;   // create the link, or rewrite it to point at this folder's MPerch.exe
    bool remove = false;  // delete the link file
    bool switchOn = false;  // write the switched-on form of Windows' startup setting
};
TShortcutPlan PlanShortcut(bool wantShortcut, const TShortcut& shortcut);

// What went wrong with the shortcut in a save: the link file could not be made, or not be deleted.
enum class ShortcutFault : std::uint8_t { None, NotWritten, NotRemoved };
struct TShortcutResult {
    ShortcutFault fault = ShortcutFault::None;
    std::string file;  // the link's full name
};

// Brings the Startup shortcut in line with the Windows-start choice; says which step failed, if one did.
TShortcutResult SaveStartupShortcut(bool wantShortcut);

// The message for a shortcut that a save could not bring in line; it names the link file.
std::string ShortcutFaultText(const TShortcutResult& result);
