#include "MPerch.h"

#include "PlatAgent.h"
#include "uMisc.h"

bool TAgent::NotifyRunningAgent() {
    StartedMsg = plat::RegisterMessage(kStartedMessage);
    // Two starts at the same moment (the Startup folder and a click at logon) both find no window yet; the mutex
    // lets only one through.
    bool taken = false;
    InstanceMutex = plat::CreateNamedMutex(kInstanceMutex, taken);
    // Class and title must both match: a stray window of our class name is not an agent.
    plat::Window running = plat::FindTopWindow(kAgentClass, kAgentTitle);
    for (std::uint32_t waited = 0; taken && running == plat::NoWindow && waited < kWaitForAgentWindowMs;
         waited += kWaitPollMs) {
        plat::Pause(kWaitPollMs);
        running = plat::FindTopWindow(kAgentClass, kAgentTitle);
    }
    if (!taken && running == plat::NoWindow) return false;
    if (running != plat::NoWindow) {
        // This start came from the user and may hold the foreground; the running agent gets the right to take
        // it, or Thunderbird, shown by the default action, would only flash in the taskbar.
        plat::AllowForegroundFor(running);
        // Bounded: a busy or hung agent must not keep this process waiting.
        plat::SendMsgBounded(running, StartedMsg, 0, 0, kStartedAnswerMs);
    }
    InstanceMutex.reset();
    return true;
}

void TAgent::CreateObjects() {
    Thunderbird = std::make_unique<TThunderbird>(*this);
    Tray = std::make_unique<TTray>(*this);
    Tray->Create();
    Menu = std::make_unique<TMenu>(*this);
    Params = std::make_unique<TParams>();
    Lang = std::make_unique<TLang>();
    Unread = std::make_unique<TUnreadWatch>(*this);
    UpdateMsg = plat::RegisterMessage(kUpdateMessage);
}

void TAgent::FreeObjects() {
    Unread.reset();
    Thunderbird.reset();
    if (Tray) Tray->Destroy();
    Tray.reset();
    Menu.reset();
    Params.reset();
    Lang.reset();
}

namespace {

void RegisterHotkey(TAgent& agent, plat::Window window) {
    const TParams& params = *agent.Params;
    // Without MOD_NOREPEAT a held key repeats the hotkey and toggles Thunderbird back and forth.
    if (plat::RegisterHotKey(window, kHotkeyId, params.HotkeyMod | kModNoRepeat, params.HotkeyKey)) return;
    // Explorer owns most Win+letter keys (Win+T among them) from Windows 7 on: say so once, and run on. The default
    // is taken on every Windows, so only a hotkey the user chose is told, or every new user would hear it at each logon.
    if (!params.HotkeyNamed) return;
    agent.Tray->Balloon(kTrayTip, FillIn(agent.Lang->HotkeyTaken, HotkeyText(params.HotkeyMod, params.HotkeyKey)));
}

std::intptr_t OnCreate(TAgent& agent, plat::Window window) {
    // The creation call has not returned yet, and every step below needs the window.
    agent.AgentWindow = window;
    // Settings and texts before the first icon call: a shell busy at logon keeps that call waiting, and other
    // programs' sent messages are handled meanwhile.
    agent.Params->Load();
    agent.Lang->Load(*agent.Params);
    agent.Tray->SetWindow(window);
    const TParams& params = *agent.Params;
    if (params.Hotkey) RegisterHotkey(agent, window);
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

std::intptr_t OnTimer(TAgent& agent, plat::Window window, std::uintptr_t id) {
    switch (id) {
    case kCheckTimer:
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
    // click, hotkey or command opens the menu or the about box either.
    if (agent.Thunderbird->SessionEnding && ActsOnThunderbird(agent, msg)) return 0;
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
    default: break;
    }
    // Registered messages have no fixed number, so they are compared here.
    if (msg == agent.Tray->TaskbarCreatedMsg) {
        agent.Tray->TaskbarRecreated();
        return 0;
    }
    if (msg == agent.UpdateMsg && msg != 0) return OnUpdate(agent, window);
    if (msg == agent.StartedMsg) {
        DefaultActionNow(agent);
        return 0;
    }
    return plat::DefaultProc(window, msg, wParam, lParam);
}
