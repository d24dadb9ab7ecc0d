// In-memory stand-in for the agent's platform needs. Every call is one line in fake::world().calls, so a
// test sees the agent's calls and the shared layer's in one order. State that tests arrange or inspect
// lives in fake::agentWorld(); ResetAgent gives a fresh one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PlatAgent.h"

namespace fake {

struct AgentWorld {
    // Placement per window; a window missing from fake::world().windows cannot be read.
    std::map<plat::Window, std::uint32_t> showCmd;
    // Registered window messages get numbers from 0xC000 on, as on Windows.
    std::map<std::string, std::uint32_t> registered;
    // Windows FindTopWindow finds, by "class|title".
    std::map<std::string, plat::Window> findable;
    // Icons and menus handed out and not yet destroyed, with the resource name for icons.
    std::map<void*, std::string> liveIcons;
    int liveMenus = 0;
    bool iconLoadFails = false;
    plat::Point cursor{300, 400};
    // Lets a test route a sent message (the self-sent WM_QUIT) into the agent's window procedure.
    std::function<std::intptr_t(plat::Window, std::uint32_t, std::uintptr_t, std::intptr_t)> onSend;
    // Programs ShellExecute cannot start (a launch of one fails at once), by the file given to it.
    std::vector<std::string> missingPrograms;
    // Process started by a successful ShellExecute of that file, as fake::world().processes gets it (0: none).
    std::uint32_t launchedProcessId = 0;
    // What TickCount gives.
    std::uint32_t tick = 1000;
    // Runs while the popup menu is open, as the user's choice or the modal loop's other messages would.
    std::function<void()> whileMenuOpen;
};

AgentWorld& agentWorld();
void ResetAgent();
// The name an icon handle was loaded from ("ON", "OFF"), or "none".
std::string IconName(void* icon);

}  // namespace fake
