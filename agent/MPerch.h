// The agent's program-wide objects and its window procedure, apart from the Windows entry point.
#pragma once

#include <cstdint>
#include <memory>

#include "Plat.h"
#include "PlatAgent.h"
#include "uLang.h"
#include "uMenu.h"
#include "uParams.h"
#include "uThunderbird.h"
#include "uTray.h"
#include "uUnreadWatch.h"

// kAgentClass, kAgentTitle and the messages the dialog and the installer send are in uSettingsContract.h.
inline constexpr const char* kStartedMessage = "MPerchStarted";
// The answer to the installer's kUpdateMessage tells it the agent is ending.
inline constexpr std::intptr_t kUpdateAnswer = 1;
inline constexpr int kHotkeyId = 1;
// Whether a refused hotkey is told in a balloon: only one the user chose. Win+T, the default, is Explorer's on
// every Windows from 7 on, also when the dialog wrote it into the file; the dialog asks and shows what is held.
constexpr bool HotkeyToldWhenRefused(bool named, std::uint32_t modifiers, std::uint32_t key) {
    return named && !(modifiers == kModWin && key == 'T');
}
// Where the first start's balloon is remembered: per user, since the agent writes nothing beside itself.
inline constexpr const char* kUserKey = "Software\\Mailperch";
inline constexpr const char* kFirstStartValue = "FirstStartShown";
// How often the check timer looks whether MPerch.ini changed (one attribute read, no handle).
inline constexpr std::uint32_t kSettingsLookMs = 2000;
// Per session: agents of other users on the same machine are theirs.
inline constexpr const char* kInstanceMutex = "Local\\MPerch.Agent";
// A second start waits this long for the first agent's window, and for its answer.
inline constexpr std::uint32_t kWaitForAgentWindowMs = 5000, kWaitPollMs = 50, kStartedAnswerMs = 2000;

struct TAgent {
    plat::Window AgentWindow = plat::NoWindow;
    std::uint32_t StartedMsg = 0;
    std::uint32_t UpdateMsg = 0;
    std::uint32_t HotkeyQueryMsg = 0, ReloadMsg = 0;
    // The hotkey as registered: not asked for (off), held by this agent, or refused (Windows or another program has it).
    HotkeyState Hotkey = HotkeyState::Off;
    // MPerch.ini as last read, and as the last look saw it: a change is read once two looks agree, so a file
    // the dialog is still writing key by key is not read half-way.
    plat::FileStamp SettingsRead, SettingsSeen;
    std::string SettingsPath;
    std::uint32_t SettingsLookAt = 0;
    std::unique_ptr<TThunderbird> Thunderbird;
    std::unique_ptr<TTray> Tray;
    std::unique_ptr<TMenu> Menu;
    std::unique_ptr<TParams> Params;
    std::unique_ptr<TLang> Lang;
    std::unique_ptr<TUnreadWatch> Unread;
    // Held for the agent's life: its existence tells a second start that an agent runs or is starting.
    plat::Mutex InstanceMutex;
    // False until the start sequence has run. Its first icon call may wait on a busy shell, and meanwhile other
    // programs' sent messages get through: a close request or a second start's notice is kept until then.
    bool Started = false;
    bool CloseWaiting = false, StartedWaiting = false;
    // The end sequence has run: every later way out (the installer's WM_CLOSE after its "MPerchUpdate", both
    // delivered late by a busy agent) finds it done, and nothing acts on Thunderbird any more.
    bool Ended = false;

    // Registers "MPerchStarted", takes the instance mutex and looks for a running agent; true when another agent
    // runs (it was notified when its window could be found), in which case this process creates nothing and ends.
    bool NotifyRunningAgent();
    // In this order, then registers "MPerchUpdate", "MPerchHotkey" and "MPerchReload"; no file is read here.
    void CreateObjects();
    // In the same order as created; the tray's Destroy takes the icon out of the notification area.
    void FreeObjects();
};

// The agent window's procedure: decodes each message and hands it to the handler for that event.
std::intptr_t AgentWindowProc(TAgent& agent, plat::Window window, std::uint32_t msg, std::uintptr_t wParam,
                              std::intptr_t lParam);
