// The dialog's hold on the tray agent: which running agent is this copy's (by the program file its process
// runs, since an installed and a portable copy share the window's class and title), starting it with a
// result, and closing it with a result. No windows.h; the platform layer makes the calls.
#pragma once

#include <cstdint>
#include <string>

#include "Plat.h"
#include "uSettingsContract.h"

// This copy's agent: MPerch.exe beside the dialog.
std::string OwnAgentPath();

struct TRunningAgent {
    plat::Window window = plat::NoWindow;  // NoWindow: no agent runs
    bool own = false;                      // the process runs OwnAgentPath(), without regard to letter case
    std::string program;                   // the program file it runs; empty when the system would not say
};
// This copy's agent when it runs, else the first other agent window (class and title "MPerch").
TRunningAgent FindRunningAgent();

// The folder the running agent's program lies in, without its final backslash; empty when not known.
std::string AgentFolder(const TRunningAgent& agent);
// The start of the line about another copy, before its folder.
constexpr const char* kOtherCopyFrom = "Another copy of M-Perch runs, from ";

// The line shown beside the status: empty while no agent or this copy's own runs; otherwise it names the
// folder the running copy was started from.
std::string OtherCopyLine(const TRunningAgent& agent);

// Said after a save while another copy's agent runs: it reads its own settings file, so it is not told.
std::string OtherCopySaveText(const TRunningAgent& agent);

// How long the dialog waits for the agent's answer to MPerchHotkey.
constexpr std::uint32_t kHotkeyQueryTimeout = 1000;
// Asks this copy's running agent which hotkey it holds (MPerchHotkey); false when none of this copy runs or it
// gave no answer in time.
bool AskAgentHotkey(const TRunningAgent& agent, THotkeyAnswer& answer);
// Tells this copy's running agent to read its settings again (MPerchReload, posted: the dialog does not wait
// for it); false when none of this copy runs or the message could not be posted.
bool TellAgentToReload(const TRunningAgent& agent);

// Starts this copy's agent; empty when it started, else what to tell the user: the program and the system's
// reason.
std::string StartOwnAgent(plat::Window owner);

// How long a close request waits for the agent to take it; an agent closing Thunderbird may be slow.
constexpr std::uint32_t kCloseRequestTimeout = 5000;
// Asks the agent to close; empty when it took the request (or is gone), else what to tell the user.
std::string CloseAgent(const TRunningAgent& agent);

// This copy's dialog ------------------------------------------------------------------------------------

// The name of the mutex one dialog of this copy holds: the same for every dialog started from this folder,
// without regard to letter case, and another for every other folder.
std::string DialogMutexName(const std::string& programFolder);
// A dialog window of this copy other than the caller's own process: the dialog class and caption, run by
// the same program file. NoWindow when there is none (yet).
plat::Window FindOtherDialog(const std::string& caption);
