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
}

void TAgent::FreeObjects() {
    Thunderbird.reset();
    if (Tray) Tray->Destroy();
    Tray.reset();
    Menu.reset();
    Params.reset();
    Lang.reset();
}

namespace {

void RunStartAction(TAgent& agent) {
    switch (agent.Params->OnStart) {
    case 1: agent.Thunderbird->Launch(plat::kSwShowNormal); break;
    case 2: agent.Thunderbird->StartHidden(); break;
    default: break;
    }
}

void RegisterHotkey(TAgent& agent, plat::Window window) {
    const TParams& params = *agent.Params;
    // Without MOD_NOREPEAT a held key repeats the hotkey and toggles Thunderbird back and forth.
    if (plat::RegisterHotKey(window, kHotkeyId, params.HotkeyMod | kModNoRepeat, params.HotkeyKey)) return;
    // Explorer owns most Win+letter keys (Win+T among them) from Windows 7 on: say so once, and run on.
    agent.Tray->Balloon(kTrayTip, FillIn(agent.Lang->HotkeyTaken, HotkeyText(params.HotkeyMod, params.HotkeyKey)));
}

std::intptr_t OnCreate(TAgent& agent, plat::Window window) {
    // The creation call has not returned yet, and every step below needs the window.
    agent.AgentWindow = window;
    agent.Tray->SetWindow(window);
    agent.Params->Load();
    agent.Lang->Load(*agent.Params);
    const TParams& params = *agent.Params;
    if (params.Hotkey) RegisterHotkey(agent, window);
    agent.Thunderbird->Check();
    if (agent.Thunderbird->State == stNotRunning) {
        if (params.TBStartDelay == 0)
            RunStartAction(agent);
        else
            plat::SetTimer(window, kStartDelayTimer, params.TBStartDelay);
    }
    agent.Thunderbird->Check();
    plat::SetTimer(window, kCheckTimer, params.CheckInterval);
    return 0;
}

std::intptr_t OnClose(TAgent& agent) {
    // Sent, not posted, so that the shutdown runs now, on the same path as "Close M-Perch".
    plat::SendMsg(agent.AgentWindow, plat::kWmQuit, 0, 0);
    return 0;
}

std::intptr_t OnQuitSent(TAgent& agent, plat::Window window) {
    const TParams& params = *agent.Params;
    TThunderbird& tb = *agent.Thunderbird;
    plat::KillTimer(window, kCheckTimer);
    // A window that appeared since the last check (a hidden start's, say) is given back or closed as well.
    tb.Refresh();
    if (params.Hotkey) plat::UnregisterHotKey(window, kHotkeyId);
    if (params.OnMPClose == 1 && tb.State != stNotRunning)
        tb.Close();
    else if (tb.State == stHidden)
        tb.Restore();
    plat::PostQuitMessage(0);
    return 0;
}

std::intptr_t OnTimer(TAgent& agent, plat::Window window, std::uintptr_t id) {
    switch (id) {
    case kCheckTimer:
        agent.Thunderbird->Check();
        // A start counts as shown at once; when its window is already there at the next check the state
        // does not change, so the icon is brought in line here (no shell call when it already is).
        agent.Tray->UpdateIcon();
        break;
    case kKeepHiddenTimer: agent.Thunderbird->KeepHiddenTick(); break;
    case kStartDelayTimer:
        plat::KillTimer(window, kStartDelayTimer);
        RunStartAction(agent);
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

}  // namespace

std::intptr_t AgentWindowProc(TAgent& agent, plat::Window window, std::uint32_t msg, std::uintptr_t wParam,
                              std::intptr_t lParam) {
    // The window outlives the objects: while the teardown removes the icon, the shell call waits on another
    // thread and so lets messages that other programs send (a second start, a close request) reach us.
    if (!agent.Thunderbird || !agent.Tray || !agent.Menu || !agent.Params || !agent.Lang)
        return plat::DefaultProc(window, msg, wParam, lParam);
    switch (msg) {
    case plat::kWmCreate: return OnCreate(agent, window);
    case plat::kWmClose: return OnClose(agent);
    case plat::kWmQuit: return OnQuitSent(agent, window);
    case plat::kWmCommand: return OnCommand(agent, wParam);
    case plat::kWmTimer: return OnTimer(agent, window, wParam);
    case plat::kWmDpiChanged:
        // The window is never shown, so the suggested rectangle is of no use; only the icon's size matters.
        agent.Tray->DpiChanged();
        return 0;
    case plat::kWmHotkey:
        if (agent.Params->Hotkey) DefaultActionNow(agent);
        return 0;
    case kTrayCallbackMessage: return OnTrayNotify(agent, lParam);
    case kCloseAnsweredMessage:
        agent.Thunderbird->CloseAnswered(wParam);
        return 0;
    default: break;
    }
    // Registered messages have no fixed number, so they are compared here.
    if (msg == agent.Tray->TaskbarCreatedMsg) {
        agent.Tray->TaskbarRecreated();
        return 0;
    }
    if (msg == agent.StartedMsg) {
        DefaultActionNow(agent);
        return 0;
    }
    return plat::DefaultProc(window, msg, wParam, lParam);
}
