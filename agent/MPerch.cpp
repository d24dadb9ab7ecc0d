#include "MPerch.h"

#include "PlatAgent.h"
#include "uLang.h"
#include "uMenu.h"
#include "uMisc.h"
#include "uParams.h"
#include "uThunderbird.h"
#include "uTray.h"
#include "uUnreadWatch.h"

namespace {

// tell: a refusal may be told (at the start, or when a reload brings other keys; not when the same keys are
// only tried again).
void RegisterHotkey(TAgent& agent, plat::Window window, bool tell = true) {
    const TParams& params = *agent.Params;
    agent.Hotkey = HotkeyState::Off;
    if (!params.Hotkey) return;
    // Without MOD_NOREPEAT a held key repeats the hotkey and toggles Thunderbird back and forth.
    const bool held = plat::RegisterHotKey(window, kHotkeyId, params.HotkeyMod | kModNoRepeat, params.HotkeyKey);
    agent.Hotkey = held ? HotkeyState::Held : HotkeyState::Refused;
    // Explorer owns most Win+letter keys (Win+T among them) from Windows 7 on: say so once, and run on. Only keys
    // the user chose are told, or every new user would hear it at each logon.
    if (held || !tell || !HotkeyToldWhenRefused(params.HotkeyNamed, params.HotkeyMod, params.HotkeyKey)) return;
    agent.Tray->Balloon(kTrayTip, FillIn(agent.Lang->HotkeyTaken, HotkeyText(params.HotkeyMod, params.HotkeyKey)));
}

bool SameStamp(const plat::FileStamp& a, const plat::FileStamp& b) {
    return a.exists == b.exists && a.size == b.size && a.lastWrite == b.lastWrite;
}

// Reads the settings and the texts, remembering which file was read.
void LoadSettings(TAgent& agent) {
    if (agent.SettingsPath.empty()) agent.SettingsPath = ExtractPath(plat::ModuleFileName()) + kSettingsFile;
    // Looked at before the read: a change during it is then seen as one at the next look.
    agent.SettingsRead = agent.SettingsSeen = plat::LookAtFile(agent.SettingsPath);
    agent.SettingsLookAt = plat::TickCount();
    agent.Params->Load();
    agent.Lang->Load(*agent.Params);
}

// The first start ever shows where the icon lives (Windows 11 puts a new one out of sight) and what it does.
// Remembered once the shell has taken the balloon: an icon refused at an early logon carries it later.
void ShowFirstStartOnce(TAgent& agent) {
    if (plat::ReadUserNumber(kUserKey, kFirstStartValue, 0) != 0) return;
    agent.Tray->Balloon(kTrayTip, agent.Lang->FirstStart,
                        [] { plat::WriteUserNumber(kUserKey, kFirstStartValue, 1); });
}

std::intptr_t OnCreate(TAgent& agent, plat::Window window) {
    // The creation call has not returned yet, and every step below needs the window.
    agent.AgentWindow = window;
    // Settings and texts before the first icon call: a shell busy at logon keeps that call waiting, and other
    // programs' sent messages are handled meanwhile.
    LoadSettings(agent);
    agent.Tray->SetWindow(window);
    const TParams& params = *agent.Params;
    ShowFirstStartOnce(agent);
    RegisterHotkey(agent, window);
    agent.Thunderbird->Check();
    agent.Thunderbird->AgentStarts(params.OnStart);
    agent.Thunderbird->Check();
    plat::SetTimer(window, kCheckTimer, params.CheckInterval);
    // After Thunderbird's start: reading a large summary file the first time must not hold that up.
    agent.Unread->Configure();
    agent.Started = true;
    // What came during the start is handled now, in the order of the queue; a close makes a second start's
    // notice moot.
    if (agent.CloseWaiting)
        plat::PostMsg(window, plat::kWmClose, 0, 0);
    else if (agent.StartedWaiting)
        plat::PostMsg(window, agent.StartedMsg, 0, 0);
    agent.CloseWaiting = agent.StartedWaiting = false;
    return 0;
}

std::intptr_t OnClose(TAgent& agent) {
    // Sent, not posted, so that the shutdown runs now, on the same path as "Close M-Perch".
    plat::SendMsg(agent.AgentWindow, plat::kWmQuit, 0, 0);
    return 0;
}

void RunExitAction(TAgent& agent) { agent.Thunderbird->AgentEnds(agent.Params->OnMPClose == 1); }

// Every way out: timers and hotkey go, the exit action runs when wanted, and the loop ends.
void EndAgent(TAgent& agent, plat::Window window, bool exitAction) {
    // Once: an update's end is not followed by the exit action of a close that came after it.
    if (agent.Ended) return;
    agent.Ended = true;
    plat::KillTimer(window, kCheckTimer);
    agent.Unread->Stop();
    if (agent.Params->Hotkey) plat::UnregisterHotKey(window, kHotkeyId);
    if (exitAction) RunExitAction(agent);
    plat::PostQuitMessage(0);
}

std::intptr_t OnQuitSent(TAgent& agent, plat::Window window) {
    // The exit action is the controller's: at the session's end it gives nothing back, since Windows closes
    // Thunderbird itself and showing it again would hold the end up.
    EndAgent(agent, window, true);
    return 0;
}

std::intptr_t OnQueryEndSession(TAgent& agent) {
    // Windows closes Thunderbird next: its going must not look like the user's close.
    agent.Thunderbird->SessionEnds(true);
    return 1;
}

std::intptr_t OnEndSession(TAgent& agent, plat::Window window, bool ending) {
    // Ending, or cancelled by another program: then everything goes on as before.
    agent.Thunderbird->SessionEnds(ending);
    if (!ending) return 0;
    // The process may be ended as soon as this returns.
    EndAgent(agent, window, false);
    return 0;
}

// The installer replaces the files and starts the new agent, which takes Thunderbird up as it finds it: so
// the agent ends as on "Close M-Perch" but without the exit action.
std::intptr_t OnUpdate(TAgent& agent, plat::Window window) {
    EndAgent(agent, window, false);
    return kUpdateAnswer;
}

// Every setting anew, applied now. What only the agent's start does (OnStart, TBStartDelay) waits for the next
// start; a Thunderbird window already held is kept until it goes, and the next search follows the new rule.
void ReloadSettings(TAgent& agent, plat::Window window) {
    const TParams& now = *agent.Params;
    const bool hotkey = now.Hotkey;
    const std::uint32_t mod = now.HotkeyMod, key = now.HotkeyKey;
    const std::uint16_t interval = now.CheckInterval;
    const bool unreadShow = now.UnreadShow;
    // What the count reads, and the language of its tooltip line.
    const std::string count[] = {now.UnreadFolders, now.ProfilePath, now.ProfileName, now.ThunderbirdPath,
                                 now.Language};
    LoadSettings(agent);
    const bool newKeys = now.Hotkey != hotkey || now.HotkeyMod != mod || now.HotkeyKey != key;
    // Keys refused before are tried again: the program that held them may have let go.
    if (newKeys || agent.Hotkey == HotkeyState::Refused) {
        if (agent.Hotkey == HotkeyState::Held) plat::UnregisterHotKey(window, kHotkeyId);
        RegisterHotkey(agent, window, newKeys);
    }
    if (now.CheckInterval != interval) plat::SetTimer(window, kCheckTimer, now.CheckInterval);
    // The count reads its profile anew, which takes a while on a large one: only when its settings or the
    // tooltip's language changed.
    if (now.UnreadShow != unreadShow || now.UnreadFolders != count[0] || now.ProfilePath != count[1] ||
        now.ProfileName != count[2] || now.ThunderbirdPath != count[3] || now.Language != count[4])
        agent.Unread->Configure();
    // NoIconShow; the menu and the click read the settings at each use.
    agent.Tray->UpdateIcon();
}

// A cheap look at MPerch.ini every kSettingsLookMs, for a change the dialog did not announce (an edit by hand).
void LookAtSettings(TAgent& agent, plat::Window window) {
    // Unsigned difference: right across the tick count's wrap.
    if (plat::TickCount() - agent.SettingsLookAt < kSettingsLookMs) return;
    agent.SettingsLookAt = plat::TickCount();
    const plat::FileStamp now = plat::LookAtFile(agent.SettingsPath);
    if (SameStamp(now, agent.SettingsRead)) return;
    const bool settled = SameStamp(now, agent.SettingsSeen);
    agent.SettingsSeen = now;
    if (settled) ReloadSettings(agent, window);
}

std::intptr_t OnTimer(TAgent& agent, plat::Window window, std::uintptr_t id) {
    switch (id) {
    case kCheckTimer:
        LookAtSettings(agent, window);
        agent.Thunderbird->Check();
        // The controller updates the icon with each change of state; this one retries an add the shell refused
        // and ends a balloon's hold (no shell call when the icon is already in line).
        agent.Tray->UpdateIcon();
        break;
    case kKeepHiddenTimer: agent.Thunderbird->KeepHiddenTick(); break;
    case kStartDelayTimer:
        plat::KillTimer(window, kStartDelayTimer);
        // On Thunderbird as it is now: the user may have opened it during the delay.
        agent.Thunderbird->StartDue(agent.Params->OnStart);
        break;
    default: break;
    }
    return 0;
}

// A user's action acts on Thunderbird as it is now, not as the last check saw it: the check timer's message
// waits behind the user's on a busy machine, and Thunderbird may have ended or appeared since.
void DefaultActionNow(TAgent& agent) {
    agent.Thunderbird->Refresh();
    agent.Menu->DefaultAction();
}

std::intptr_t OnTrayNotify(TAgent& agent, std::intptr_t mouseMessage) {
    const bool singleClick = agent.Params->SingeClick;
    if ((mouseMessage == plat::kWmLButtonUp && singleClick) || (mouseMessage == plat::kWmLButtonDblClk && !singleClick)) {
        DefaultActionNow(agent);
    } else if (mouseMessage == plat::kWmRButtonUp) {
        agent.Thunderbird->Refresh();
        agent.Menu->Popup();
    } else if (mouseMessage == plat::kNinBalloonHide || mouseMessage == plat::kNinBalloonTimeout ||
               mouseMessage == plat::kNinBalloonUserClick) {
        agent.Tray->BalloonGone();
    }
    return 0;
}

std::intptr_t OnCommand(TAgent& agent, std::uintptr_t wParam) {
    // The whole wParam: a command with a non-zero high word is no command of ours.
    if (wParam > 0xFFFFFFFFu) return 0;
    const auto command = static_cast<std::uint32_t>(wParam);
    if (command != cmAbout && command != cmQuit) agent.Thunderbird->Refresh();
    agent.Menu->Execute(command);
    return 0;
}

// A close request or a second start's notice, kept for the end of the start sequence.
bool HeldUntilStarted(TAgent& agent, std::uint32_t msg) {
    if (msg == plat::kWmClose)
        agent.CloseWaiting = true;
    else if (msg == agent.StartedMsg && msg != 0)
        agent.StartedWaiting = true;
    else
        return false;
    return true;
}

bool ActsOnThunderbird(const TAgent& agent, std::uint32_t msg) {
    return msg == plat::kWmTimer || msg == plat::kWmHotkey || msg == plat::kWmCommand || msg == kTrayCallbackMessage ||
           (msg == agent.StartedMsg && msg != 0);
}

}  // namespace

std::intptr_t AgentWindowProc(TAgent& agent, plat::Window window, std::uint32_t msg, std::uintptr_t wParam,
                              std::intptr_t lParam) {
    // The window outlives the objects: while the teardown removes the icon, the shell call waits on another
    // thread and so lets messages that other programs send (a second start, a close request) reach us.
    if (!agent.Thunderbird || !agent.Tray || !agent.Menu || !agent.Params || !agent.Lang || !agent.Unread)
        return plat::DefaultProc(window, msg, wParam, lParam);
    if (!agent.Started && msg != plat::kWmCreate && HeldUntilStarted(agent, msg)) return 0;
    // While the session ends, Windows closes Thunderbird: the controller's table changes nothing then, and no
    // click, hotkey or command opens the menu or the about box either; nor once the agent has ended.
    if ((agent.Thunderbird->SessionEnding || agent.Ended) && ActsOnThunderbird(agent, msg)) return 0;
    switch (msg) {
    case plat::kWmCreate: return OnCreate(agent, window);
    case plat::kWmClose: return OnClose(agent);
    case plat::kWmQueryEndSession: return OnQueryEndSession(agent);
    case plat::kWmEndSession: return OnEndSession(agent, window, wParam != 0);
    case plat::kWmQuit: return OnQuitSent(agent, window);
    case plat::kWmCommand: return OnCommand(agent, wParam);
    case plat::kWmTimer: return OnTimer(agent, window, wParam);
    case plat::kWmDpiChanged:
        // The window is never shown, so the suggested rectangle is of no use; only the icon's size matters,
        // at the DPI the message carries (the window's own may not follow it yet).
        agent.Tray->DpiChanged(static_cast<unsigned>(wParam & 0xFFFF));
        return 0;
    case plat::kWmHotkey:
        if (agent.Params->Hotkey) DefaultActionNow(agent);
        return 0;
    case kTrayCallbackMessage: return OnTrayNotify(agent, lParam);
    case kCloseAnsweredMessage:
        agent.Thunderbird->CloseAnswered(wParam);
        return 0;
    case kUnreadWatchMessage:
        agent.Unread->WatchNotice(wParam, lParam);
        return 0;
    case plat::kWmHelp:  // the about box's Help button
        agent.Menu->OpenGuide();
        return 1;
    default: break;
    }
    // Registered messages have no fixed number, so they are compared here.
    if (msg == agent.Tray->TaskbarCreatedMsg) {
        agent.Tray->TaskbarRecreated();
        return 0;
    }
    if (msg == agent.UpdateMsg && msg != 0) return OnUpdate(agent, window);
    // The keys tried are those of the settings as read: every read registers them anew when they changed.
    if (msg == agent.HotkeyQueryMsg && msg != 0) {
        const TParams& params = *agent.Params;
        if (agent.Hotkey == HotkeyState::Off) return 0;
        return static_cast<std::intptr_t>(PackHotkeyAnswer({agent.Hotkey, params.HotkeyMod, params.HotkeyKey}));
    }
    if (msg == agent.ReloadMsg && msg != 0) {
        ReloadSettings(agent, window);
        return 0;
    }
    if (msg == agent.StartedMsg) {
        DefaultActionNow(agent);
        return 0;
    }
    return plat::DefaultProc(window, msg, wParam, lParam);
}
