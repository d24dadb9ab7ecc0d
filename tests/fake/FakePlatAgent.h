// In-memory stand-in for the agent's platform needs. Every call is one line in fake::world().calls, so a
// test sees the agent's calls and the shared layer's in one order. State that tests arrange or inspect
// lives in fake::agentWorld(); ResetAgent gives a fresh one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PlatAgent.h"

namespace fake {

struct AgentWorld {
    // Placement per window; a window missing from fake::world().windows cannot be read. kSwHide stands for a
    // window hidden with a normal placement (not minimised, not visible).
    std::map<plat::Window, std::uint32_t> showCmd;
    // Windows hidden whatever their placement (hidden after being minimised, say).
    std::set<plat::Window> hidden;
    // Windows with a modal question of their own open, and windows whose thread has stopped reading messages.
    std::set<plat::Window> disabled, hung;
    // Windows the desktop window manager has cloaked (on another virtual desktop).
    std::set<plat::Window> cloaked;
    // Windows of a process with higher rights: the system drops what the agent sends them, and says so.
    std::set<plat::Window> higherRights;
    // Registered window messages get numbers from 0xC000 on, as on Windows.
    std::map<std::string, std::uint32_t> registered;
    // Windows FindTopWindow finds, by "class|title".
    std::map<std::string, plat::Window> findable;
    // Icons and menus handed out and not yet destroyed, with the resource name for icons.
    std::map<void*, std::string> liveIcons;
    int liveMenus = 0;
    bool iconLoadFails = false;
    // The size SmallIconSize reports, as the shell's small icon at the current DPI.
    int smallIconSize = 16;
    // The icons the shell holds, by (window, id); an add of one it holds fails, as does a modify of one it lacks.
    std::set<std::pair<plat::Window, std::uint32_t>> trayIcons;
    // The next so many adds are refused, as by a shell that is busy at logon.
    int refuseAdds = 0;
    // Combinations ("modifiers key") another program holds: registering them fails.
    std::set<std::string> takenHotkeys;
    // Named mutexes that exist in the session; a new one is added by CreateNamedMutex and kept until closed.
    std::set<std::string> mutexes;
    // Runs at each Pause, as time passing would: windows appear, other programs act.
    std::function<void()> onPause;
    plat::Point cursor{300, 400};
    // Lets a test route a sent message (the self-sent WM_QUIT) into the agent's window procedure.
    std::function<std::intptr_t(plat::Window, std::uint32_t, std::uintptr_t, std::intptr_t)> onSend;
    // Programs ShellExecute cannot start (a launch of one fails at once), by the file given to it.
    std::vector<std::string> missingPrograms;
    // The agent runs elevated; the desktop's shell does not answer (so a start with its rights fails).
    bool elevated = false;
    bool desktopShellRefuses = false;
    // Process started by a successful ShellExecute of that file, as fake::world().processes gets it (0: none).
    std::uint32_t launchedProcessId = 0;
    // What TickCount gives.
    std::uint32_t tick = 1000;
    // Runs inside each icon call, as other programs' sent messages get through while a busy shell keeps it waiting.
    std::function<void()> whileNotifying;
    // Runs while the popup menu is open, as the user's choice or the modal loop's other messages would.
    std::function<void()> whileMenuOpen;
    bool badgeFails = false;
    // Folders that cannot be watched (those whose path holds one of these), and the open watches by handle with
    // their folder.
    std::vector<std::string> unwatchable;
    std::map<void*, std::string> liveWatches;
    // The waits registered on watches and not yet ended (watch handle, id); waits cannot be registered; watches
    // closed while a wait on them was still registered (undefined on Windows).
    std::map<void*, std::pair<void*, std::uint32_t>> liveWaits;
    bool waitFails = false;
    int closedWhileAwaited = 0;
    // Threads: a thread cannot be started; the jobs started (run on a thread of their own only where
    // threadsRun, else kept and never run: the tests then play the thread's part on their own).
    bool threadFails = false;
    bool threadsRun = false;
    int threadsStarted = 0;
    // The user's REG_DWORD values by "subkey\\name"; writes fail while registryRefuses is set.
    std::map<std::string, std::uint32_t> userNumbers;
    bool registryRefuses = false;
};

AgentWorld& agentWorld();
void ResetAgent();
// The name an icon handle was loaded from with its size ("ON16", "OFF20"), or "none".
std::string IconName(void* icon);
// The open watch on that folder's handle, or null.
void* WatchOf(const std::string& folder);
// Waits for every thread started with threadsRun to end.
void JoinThreads();
// The shell restarted and forgot every icon.
void ShellRestarted();

}  // namespace fake
