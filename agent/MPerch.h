// The agent's program-wide objects and its window procedure, apart from the Windows entry point.
#pragma once

#include <cstdint>
#include <memory>

#include "Plat.h"
#include "uLang.h"
#include "uMenu.h"
#include "uParams.h"
#include "uThunderbird.h"
#include "uTray.h"

inline constexpr const char* kAgentClass = "MPerch";
inline constexpr const char* kAgentTitle = "MPerch";
inline constexpr const char* kStartedMessage = "MPerchStarted";
inline constexpr int kHotkeyId = 1;

struct TAgent {
    plat::Window AgentWindow = plat::NoWindow;
    std::uint32_t StartedMsg = 0;
    std::unique_ptr<TThunderbird> Thunderbird;
    std::unique_ptr<TTray> Tray;
    std::unique_ptr<TMenu> Menu;
    std::unique_ptr<TParams> Params;
    std::unique_ptr<TLang> Lang;

    // Registers "MPerchStarted" and looks for a running agent; true when one was found and notified,
    // in which case this process creates nothing and ends.
    bool NotifyRunningAgent();
    // In this order; no file is read here.
    void CreateObjects();
    // In the same order as created; the tray's Destroy takes the icon out of the notification area.
    void FreeObjects();
};

// The agent window's procedure: decodes each message and hands it to the handler for that event.
std::intptr_t AgentWindowProc(TAgent& agent, plat::Window window, std::uint32_t msg, std::uintptr_t wParam,
                              std::intptr_t lParam);
