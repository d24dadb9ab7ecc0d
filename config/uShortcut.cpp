#include "uShortcut.h"

#include <cctype>

#include "PlatConfig.h"
#include "uMainLogic.h"
#include "uSettings.h"

namespace {

constexpr const char* kLinkName = "M-Perch.lnk";
constexpr const char* kAgentName = "MPerch.exe";
constexpr const char* kApprovedKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";
// Switched on, with no time of switching off: the form Windows writes when the user turns an entry on.
const std::vector<std::uint8_t> kSwitchedOn = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::string GetSpecialFolderPath(int csidl) { return plat::ShellFolder(csidl); }

bool CreateShortcut(const std::string& target, const std::string& linkFile, const std::string& description) {
    return plat::CreateShellLink(target, linkFile, description);
}

LinkTarget ClassifyTarget(const std::string& target, const std::string& agentPath) {
    if (target.empty()) return LinkTarget::Nothing;
    if (SameIgnoringCase(target, agentPath)) return LinkTarget::Agent;
    const auto slash = target.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return SameIgnoringCase(name, kAgentName) ? LinkTarget::MovedAgent : LinkTarget::OtherProgram;
}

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
    if (shortcut.exists)
        shortcut.target = ClassifyTarget(plat::ShellLinkTarget(shortcut.file), ProgramFolder() + kAgentName);
    return shortcut;
}

bool StartsAgent(const TShortcut& shortcut) { return shortcut.exists && !shortcut.switchedOff; }

TShortcutPlan PlanShortcut(bool wantShortcut, const TShortcut& shortcut) {
    TShortcutPlan plan;
    const ShortcutAction action = DecideShortcut(!shortcut.file.empty(), wantShortcut, StartsAgent(shortcut));
    plan.remove = action == ShortcutAction::Delete;
    // A shortcut to another program is the user's own: it is neither repointed nor switched on.
    const bool usersOwn = shortcut.exists && shortcut.target == LinkTarget::OtherProgram;
    if (wantShortcut && !shortcut.file.empty() && !usersOwn) {
        plan.write = !shortcut.exists || shortcut.target != LinkTarget::Agent;
        plan.switchOn = shortcut.switchedOff;
    }
    return plan;
}

void SaveStartupShortcut(bool wantShortcut) {
    const TShortcut shortcut = ReadStartupShortcut();
    const TShortcutPlan plan = PlanShortcut(wantShortcut, shortcut);
    if (plan.remove) plat::RemoveFile(shortcut.file);
    if (plan.write) CreateShortcut(ProgramFolder() + kAgentName, shortcut.file, "Mailperch");
    if (plan.switchOn) plat::WriteRegistryBinary(plat::Hive::CurrentUser, kApprovedKey, kLinkName, kSwitchedOn);
}
