/*
 * Finds the running tray agent, decides whether it belongs to this copy, and lets the dialog
 * question, start or close it. FindRunningAgent returns a snapshot which the other functions take
 * as it is without searching again, so a caller needs a new one after a start or a close. The
 * hotkey question and the reload go only to this copy's agent, while a close request goes to
 * whichever agent was found.
 */
#include "uAgentControl.h"

#include "PlatConfig.h"
#include "PlatText.h"
#include "uRecognition.h"
#include "uSettings.h"
#include "uSettingsContract.h"

namespace {

std::string FolderOf(const std::string& program) {
    const auto slash = program.find_last_of("\\/");
    // The last separator goes too: "C:\Apps\MPerch.exe" gives "C:\Apps". A name without a
    // separator comes back whole.
    return slash == std::string::npos ? program : program.substr(0, slash);
}

}  // namespace

std::string OwnAgentPath() { return ProgramFolder() + kAgentProgram; }

TRunningAgent FindRunningAgent() {
    const std::string own = OwnAgentPath();
    TRunningAgent first;
    // Each search resumes after the window found last, so another copy's agent met first does not
    // hide this copy's further on.
    for (plat::Window w = plat::FindClassWindow(kAgentClass, plat::NoWindow); w != plat::NoWindow;
         w = plat::FindClassWindow(kAgentClass, w)) {
        plat::WindowTitle title;
        plat::ReadWindowTitle(w, title);
        if (title.utf8 != kAgentTitle) continue;
        TRunningAgent agent;
        agent.window = w;
        agent.program = plat::ProcessImagePath(plat::WindowProcessId(w));
        // A program path that could not be read counts as not own, so such an agent is neither
        // questioned nor told to reload.
        agent.own = !agent.program.empty() && plat::EqualNoCase(agent.program, own);
        if (agent.own) return agent;
        if (first.window == plat::NoWindow) first = agent;
    }
    return first;
}

std::string AgentFolder(const TRunningAgent& agent) { return agent.program.empty() ? std::string() : FolderOf(agent.program); }

std::string OtherCopyLine(const TRunningAgent& agent) {
    if (agent.window == plat::NoWindow || agent.own) return {};
    if (agent.program.empty()) return "Another copy of M-Perch runs (its folder is not known).";
    return kOtherCopyFrom + FolderOf(agent.program);
}

std::string OtherCopySaveText(const TRunningAgent& agent) {
    const std::string from = agent.program.empty() ? std::string() : " (" + FolderOf(agent.program) + ")";
    return "The running M-Perch is another copy" + from +
           ". It reads its own settings file, not this one, so it goes on as before.";
}

bool AskAgentHotkey(const TRunningAgent& agent, THotkeyAnswer& answer) {
    std::uintptr_t raw = 0;
    // The checks run from left to right, so nothing is sent unless the window is this copy's
    // agent. On false, answer keeps what the caller had in it.
    if (agent.window == plat::NoWindow || !agent.own ||
        !plat::AskRegistered(agent.window, kHotkeyQueryMessage, kHotkeyQueryTimeout, raw))
        return false;
    answer = UnpackHotkeyAnswer(raw);
    return true;
}

bool TellAgentToReload(const TRunningAgent& agent) {
    return agent.window != plat::NoWindow && agent.own && plat::PostRegistered(agent.window, kReloadMessage);
}

std::string StartOwnAgent(plat::Window owner) {
    const std::string path = OwnAgentPath();
    const plat::ProgramStart start = plat::StartProgram(path, owner);
    if (start.started) return {};
    return "M-Perch could not be started:\r\n" + path + "\r\n\r\n" + start.message;
}

std::string CloseAgent(const TRunningAgent& agent) {
    if (agent.window == plat::NoWindow) return {};
    switch (plat::AskToClose(agent.window, kCloseRequestTimeout)) {
        case plat::CloseReply::Answered:
        // Gone counts as success: the aim was that no agent runs.
        case plat::CloseReply::Gone: return {};
        case plat::CloseReply::NoAnswer: break;
    }
    return "M-Perch did not answer within " + std::to_string(kCloseRequestTimeout / 1000) +
           " seconds, so the dialog gave up waiting. It may be busy or hung: it may still close, or it can be "
           "ended in Task Manager.";
}

std::string DialogMutexName(const std::string& programFolder) {
    // FNV-1a of the folder in lower case: a mutex name may not hold a backslash after its namespace.
    std::uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : programFolder) {
        // Capitals are folded before hashing, 'A' (65) to 'a' (97), so both spellings of a folder
        // reach the same name.
        hash ^= c >= 'A' && c <= 'Z' ? c + 32u : c;
        hash *= 1099511628211ULL;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string name = "Local\\MPerch-Config-";
    // Takes four bits at a time from the top, which gives 16 digits with leading zeros kept.
    for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 0xF];
    return name;
}

plat::Window FindOtherDialog(const std::string& caption) {
    return FindDialogOf(caption, plat::ModuleFileName(), plat::OwnProcessId());
}
