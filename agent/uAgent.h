// The agent's program-wide objects (TAgent) and the identifiers its window answers to. A unit that reaches the
// other objects through the agent includes this and the headers of the objects it uses; the members' types are
// only named here, so their headers stay out of every unit that does not use them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Plat.h"
#include "PlatAgent.h"
#include "uSettingsContract.h"

class TThunderbird;
class TTray;
class TMenu;
class TParams;
class TLang;
class TUnreadWatch;

// The agent window's identifiers -----------------------------------------------------------------------------
// Every number the window is told apart by, in one place so that no two collide. The registered messages the
// dialog and the installer send (kUpdateMessage, kHotkeyQueryMessage, kReloadMessage) and the window's class and
// title are the names both programs meet on, in uSettingsContract.h.

// The hotkey, registered on the agent window.
inline constexpr int kHotkeyId = 1;
// The tray icon: the shell knows it by the agent window and this number, never by a GUID.
inline constexpr std::uint32_t kTrayIconId = 1;

// Timers on the agent window.
inline constexpr std::uintptr_t kCheckTimer = 1;        // the periodic check, every CheckInterval
inline constexpr std::uintptr_t kKeepHiddenTimer = 2;   // while Thunderbird is held hidden
inline constexpr std::uintptr_t kStartDelayTimer = 3;   // the start action's delay (TBStartDelay)

// Private messages.
// The tray icon's callback: lParam is the mouse message or the balloon notice.
inline constexpr std::uint32_t kTrayCallbackMessage = plat::kWmUser + 10;  // 1034
// Thunderbird's window has answered the close request (wParam: that window).
inline constexpr std::uint32_t kCloseAnsweredMessage = plat::kWmUser + 11;
// Posted by the count's thread: a new count is ready to be shown.
inline constexpr std::uint32_t kUnreadWatchMessage = plat::kWmUser + 12;
static_assert(kTrayCallbackMessage != kCloseAnsweredMessage && kTrayCallbackMessage != kUnreadWatchMessage &&
              kCloseAnsweredMessage != kUnreadWatchMessage);
static_assert(kCheckTimer != kKeepHiddenTimer && kCheckTimer != kStartDelayTimer && kKeepHiddenTimer != kStartDelayTimer);

// Registered messages, by name, besides those in uSettingsContract.h.
// A second start tells the running agent about itself.
inline constexpr const char* kStartedMessage = "MPerchStarted";
// The shell's, to every top-level window: the taskbar was made anew and has forgotten every icon.
inline constexpr const char* kTaskbarCreatedMessage = "TaskbarCreated";
// The answer to the installer's kUpdateMessage tells it the agent is ending.
inline constexpr std::intptr_t kUpdateAnswer = 1;

// One agent per session --------------------------------------------------------------------------------------

// Per session: agents of other users on the same machine are theirs.
inline constexpr const char* kInstanceMutex = "Local\\MPerch.Agent";
// A second start waits this long for the first agent's window, and for its answer.
inline constexpr std::uint32_t kWaitForAgentWindowMs = 5000, kWaitPollMs = 50, kStartedAnswerMs = 2000;

// The objects ------------------------------------------------------------------------------------------------

struct TAgent {
    // Out of line: the objects' types are complete only where they are made and destroyed.
    TAgent();
    ~TAgent();
    TAgent(const TAgent&) = delete;
    TAgent& operator=(const TAgent&) = delete;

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
