/*
 * Reads the state of one link in the user's Startup folder, decides what a save has to do to it,
 * and carries that out. SaveStartupShortcut takes a fresh TShortcut from ReadStartupShortcut,
 * turns it into a TShortcutPlan through PlanShortcut, and runs the plan in the order remove,
 * write, switch on, stopping at the first file step that fails. The planning works on its
 * arguments alone; the reading and saving functions touch the disk and the registry.
 */
#include "uShortcut.h"

#include "PlatConfig.h"
#include "PlatText.h"
#include "uMainLogic.h"
#include "uSettings.h"

namespace {

// Serves both as the file name in the Startup folder and as the value name under kApprovedKey, so
// both uses have to change together.
constexpr const char* kLinkName = "M-Perch.lnk";
constexpr const char* kApprovedKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";
// Switched on, with no time of switching off: the form Windows writes when the user turns an entry on.
const std::vector<std::uint8_t> kSwitchedOn = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

std::string GetSpecialFolderPath(int csidl) { return plat::ShellFolder(csidl); }

bool CreateShortcut(const std::string& target, const std::string& linkFile, const std::string& description) {
    return plat::CreateShellLink(target, linkFile, description);
}

// Compares text only and does not look at the disk, so an agent program in another folder gives
// MovedAgent whether or not it is still there. ReadStartupShortcut makes that check afterwards and
// changes the result to OtherCopy when the file exists.
LinkTarget ClassifyTarget(const std::string& target, const std::string& agentPath) {
    if (target.empty()) return LinkTarget::Nothing;
    if (plat::EqualNoCase(target, agentPath)) return LinkTarget::Agent;
    const auto slash = target.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return plat::EqualNoCase(name, kAgentProgram) ? LinkTarget::MovedAgent : LinkTarget::OtherProgram;
}

// The lowest bit of the first byte decides: 3 means switched off, 2 means on. An empty value
// counts as on, and testing for it first keeps front() from being called on an empty vector.
bool SwitchedOffByWindows(const std::vector<std::uint8_t>& approved) {
    return !approved.empty() && (approved.front() & 1) != 0;
}

TShortcut ReadStartupShortcut() {
    TShortcut shortcut;
    const std::string folder = GetSpecialFolderPath(plat::kCsidlStartup);
    // Without a folder the name would be "\M-Perch.lnk" at the root of the current drive.
    if (folder.empty()) return shortcut;
    shortcut.file = folder + "\\" + kLinkName;
    shortcut.exists = plat::FileExists(shortcut.file);
    shortcut.switchedOff = SwitchedOffByWindows(plat::RegistryBinary(plat::Hive::CurrentUser, kApprovedKey, kLinkName));
    if (shortcut.exists) {
        shortcut.targetPath = plat::ShellLinkTarget(shortcut.file);
        shortcut.target = ClassifyTarget(shortcut.targetPath, ProgramFolder() + kAgentProgram);
        if (shortcut.target == LinkTarget::MovedAgent && plat::FileExists(shortcut.targetPath))
            shortcut.target = LinkTarget::OtherCopy;
    }
    return shortcut;
}

// A link to another program, or one whose target could not be read, still counts as starting; only
// OtherCopy is ruled out by its target.
bool StartsAgent(const TShortcut& shortcut) {
    return shortcut.exists && !shortcut.switchedOff && shortcut.target != LinkTarget::OtherCopy;
}

std::string ShortcutLine(const TShortcut& shortcut) {
    if (!shortcut.exists || shortcut.target != LinkTarget::OtherCopy) return {};
    const auto slash = shortcut.targetPath.find_last_of("\\/");
    return "Windows starts another copy of M-Perch, from " + shortcut.targetPath.substr(0, slash);
}

TShortcutPlan PlanShortcut(bool wantShortcut, const TShortcut& shortcut) {
    TShortcutPlan plan;
    const ShortcutAction action = DecideShortcut(!shortcut.file.empty(), wantShortcut, StartsAgent(shortcut));
    plan.remove = action == ShortcutAction::Delete;
    // A shortcut to another program is the user's own: it is neither repointed nor switched on.
    const bool usersOwn = shortcut.exists && shortcut.target == LinkTarget::OtherProgram;
    // With the shortcut wanted, an Agent link that is switched off gives write false and switchOn
    // true, so the file stays as it is. A MovedAgent, OtherCopy or Nothing link gives write true
    // and is pointed at this folder's program.
    if (wantShortcut && !shortcut.file.empty() && !usersOwn) {
        plan.write = !shortcut.exists || shortcut.target != LinkTarget::Agent;
        plan.switchOn = shortcut.switchedOff;
    }
    return plan;
}

TShortcutResult SaveStartupShortcut(bool wantShortcut) {
    const TShortcut shortcut = ReadStartupShortcut();
    const TShortcutPlan plan = PlanShortcut(wantShortcut, shortcut);
    TShortcutResult result;
    result.file = shortcut.file;
    // A failed delete counts as a fault only while the file is still there; if it has vanished in
    // the meantime, the wanted state is reached.
    if (plan.remove && !plat::RemoveFile(shortcut.file) && plat::FileExists(shortcut.file)) {
        result.fault = ShortcutFault::NotRemoved;
        return result;
    }
    if (plan.write && !CreateShortcut(ProgramFolder() + kAgentProgram, shortcut.file, "Mailperch")) {
        result.fault = ShortcutFault::NotWritten;
        return result;
    }
    // Comes after the write, whose failure returns early, so the startup entry is not switched on
    // for a link that could not be made.
    if (plan.switchOn) plat::WriteRegistryBinary(plat::Hive::CurrentUser, kApprovedKey, kLinkName, kSwitchedOn);
    return result;
}

std::string ShortcutFaultText(const TShortcutResult& result) {
    switch (result.fault) {
        case ShortcutFault::NotWritten:
            return "The settings are saved, but the shortcut that starts M-Perch with Windows could not be "
                   "written:\r\n" +
                   result.file + "\r\n\r\nThe Startup folder may be missing or read-only.";
        case ShortcutFault::NotRemoved:
            return "The settings are saved, but the shortcut that starts M-Perch with Windows could not be "
                   "deleted:\r\n" +
                   result.file + "\r\n\r\nM-Perch still starts with Windows.";
        case ShortcutFault::None: break;
    }
    return {};
}
