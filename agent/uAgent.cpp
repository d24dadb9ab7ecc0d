#include "uAgent.h"

#include "uLang.h"
#include "uMenu.h"
#include "uParams.h"
#include "uThunderbird.h"
#include "uTray.h"
#include "uUnreadWatch.h"

TAgent::TAgent() = default;
TAgent::~TAgent() = default;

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
    Hotkey = HotkeyState::Off;
    HotkeyQueryMsg = plat::RegisterMessage(kHotkeyQueryMessage);
    ReloadMsg = plat::RegisterMessage(kReloadMessage);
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
