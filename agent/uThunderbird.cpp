#include "uThunderbird.h"

#include <cstring>
#include <string_view>

#include "PlatAgent.h"
#include "PlatText.h"
#include "uAgent.h"
#include "uLang.h"
#include "uMisc.h"
#include "uParams.h"
#include "uTray.h"

namespace {

// Whether any process of this Windows session runs the program file (another user's Thunderbird is not ours): file
// names compare without letter case, as Windows matches them.
bool ProgramRuns(const std::string& programFile, bool* updaterRuns = nullptr) {
    const auto slash = programFile.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? programFile : programFile.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string() : programFile.substr(0, slash + 1);
    if (updaterRuns) *updaterRuns = false;
    if (name.empty() && !updaterRuns) return false;
    const plat::ProcessSnapshot snapshot = plat::TakeProcessSnapshot();
    if (!snapshot) return false;
    bool runs = false;
    plat::ProcessEntry entry;
    for (bool more = plat::FirstProcess(snapshot, entry); more; more = plat::NextProcess(snapshot, entry)) {
        if (!entry.ownSession) continue;
        const std::string_view exe(entry.exeFile, strnlen(entry.exeFile, sizeof entry.exeFile));
        if (!name.empty() && plat::EqualNoCase(name, exe)) runs = true;
        // Thunderbird's own updater, from its folder (a program of that name elsewhere is another's). With no
        // folder set, or a path that cannot be read yet (a process just started), the name alone has to do.
        if (updaterRuns && !*updaterRuns && plat::EqualNoCase(kUpdaterName, exe)) {
            const std::string path = folder.empty() ? std::string() : plat::ProcessImagePath(entry.processId);
            *updaterRuns = path.empty() ||
                           (path.size() > folder.size() && plat::EqualNoCase(folder, std::string_view(path).substr(0, folder.size())));
        }
    }
    return runs;
}

// Every command line names the profile the agent starts: without "-p" a command goes to (or starts) the default
// profile. No profile and no option give no text at all.
std::string CommandLine(const std::string& profile, const std::string& option) {
    std::string line = profile.empty() ? std::string() : "-p \"" + profile + "\"";
    if (!line.empty() && !option.empty()) line += ' ';
    return line + option;
}

}  // namespace

TRule RecognitionRule(const TParams& params) { return {params.ExeCheck, params.TBExe, params.AddTitle}; }

void TThunderbird::Search() {
    TbLook look = BaseLook();
    std::uint8_t rank = rkNone;
    look.found = FindMainWindow(RecognitionRule(Params()), &SearchCache, &rank);
    look.foundOther = rank == rkOther;
    if (look.found != plat::NoWindow) look.foundProcess = plat::WindowProcessId(look.found);
    static_cast<TbMemory&>(*this) = AfterSearch(*this, look);
}

const TParams& TThunderbird::Params() const { return Agent ? *Agent->Params : *DirectParams; }

std::string TThunderbird::ProgramFile() const { return Params().ThunderbirdPath + Params().TBExe; }

TbLook TThunderbird::BaseLook() const {
    TbLook look;
    look.now = plat::TickCount();
    look.alwaysMax = Params().AlwaysMax;
    look.onTBClose = Params().OnTBClose;
    return look;
}

void TThunderbird::LookAtWindow(TbLook& look, plat::Window window, const plat::ShowState& shown) const {
    look.minimized = shown.minimized;
    // Every look sees whether the window is visible: Thunderbird hides its own window (closed or minimised into its
    // own tray icon, started in it) without a minimise, and a placement would still read it as on screen.
    look.visible = shown.visible;
    if (Pending.ask == Ask::Minimize || Pending.ask == Ask::Hide || Pending.ask == Ask::Show) look.hung = plat::IsHung(window);
    if (Pending.ask == Ask::Close) look.enabled = plat::IsEnabled(window);
}

void TThunderbird::Check() { Look(TbEvent::Check, false); }

void TThunderbird::Refresh() { Look(TbEvent::Refresh, true); }

void TThunderbird::Look(TbEvent::Kind kind, bool verifyOwner) {
    TbLook look = BaseLook();
    plat::ShowState shown;
    // A handle is reused once its window is gone; before an action the owner is compared too, so that no
    // request goes to another program's window.
    look.held = Window != plat::NoWindow && (!verifyOwner || plat::WindowProcessId(Window) == WindowProcess) &&
                plat::ReadShowState(Window, shown);
    if (look.held) {
        LookAtWindow(look, Window, shown);
        // Before a user's action only: a window the user cannot see (on another virtual desktop) is not hidden
        // by a click. The periodic check does not pay for it.
        if (kind == TbEvent::Refresh && !look.minimized && look.visible) look.cloaked = plat::IsCloaked(Window);
    } else {
        std::uint8_t rank = rkNone;
        look.found = FindMainWindow(RecognitionRule(Params()), &SearchCache, &rank);
        look.foundOther = rank == rkOther;
        if (look.found != plat::NoWindow) {
            look.foundProcess = plat::WindowProcessId(look.found);
            look.placementRead = plat::ReadShowState(look.found, shown);
            if (look.placementRead) LookAtWindow(look, look.found, shown);
        }
        // Nothing to hold (none found, or only the other windows of the program whose main window went).
        if ((look.found == plat::NoWindow || OthersOnly(*this, look)) && NeedsProgramList(*this, look.onTBClose, look.now))
            look.programRuns = ProgramRuns(ProgramFile(), &look.updaterRuns);
    }
    Run(look, {kind, 0});
}

bool TThunderbird::Run(const TbLook& look, TbEvent event) {
    const TbMemory before = *this;
    TbStep step = Decide(*this, look, event);
    static_cast<TbMemory&>(*this) = step.memory;
    for (const TbEffect& effect : step.effects) {
        const Outcome outcome = Carry(effect);
        if (outcome == Outcome::Done) continue;
        // A failed effect ends the step and is an event of its own.
        TbLook after = BaseLook();
        if (effect.kind == TbEffect::Launch) {
            Run(after, {TbEvent::LaunchRefused, outcome == Outcome::FailedAsDesktopUser ? kRefusedAsDesktopUser : 0});
            return false;
        }
        if (effect.kind == TbEffect::Compose || effect.kind == TbEffect::AddressBook) {
            Run(after, {TbEvent::OpenRefused, 0});
            return true;
        }
        // The close request did not go out: decided on the memory before the close, since nothing happened.
        after.windowExists = plat::WindowExists(before.Window);
        static_cast<TbMemory&>(*this) = before;
        Run(after, {TbEvent::CloseDropped, 0});
        return true;
    }
    return true;
}

TThunderbird::Outcome TThunderbird::Carry(const TbEffect& effect) {
    const plat::Window agentWindow = Agent ? Agent->AgentWindow : plat::NoWindow;
    switch (effect.kind) {
    case TbEffect::Minimize:
        // Posted: a busy or hung Thunderbird would hold a sent message, and the agent with it.
        plat::PostMsg(Window, plat::kWmSysCommand, plat::kScMinimize, 0);
        break;
    case TbEffect::Hide: plat::ShowWindowAsync(Window, plat::kSwHide); break;
    case TbEffect::Show:
        plat::ShowWindowAsync(Window, static_cast<int>(effect.arg));
        plat::SetForegroundWindow(Window);
        break;
    case TbEffect::Close:
        // Sent without waiting: its answer comes back as a message once its handler has returned.
        return plat::SendMsgWithAnswer(Window, plat::kWmClose, 0, 0, agentWindow, kCloseAnsweredMessage)
                   ? Outcome::Done
                   : Outcome::Failed;
    case TbEffect::Launch: {
        const std::string parameters = CommandLine(Params().ProfileName, "");
        // No profile means no parameter text at all, not an empty one.
        return StartProgram(parameters.empty() ? nullptr : parameters.c_str(), static_cast<int>(effect.arg));
    }
    case TbEffect::Compose: return OpenWindow("-compose");
    case TbEffect::AddressBook: return OpenWindow("-addressbook");
    case TbEffect::KeepHiddenOn:
        if (Agent) plat::SetTimer(agentWindow, kKeepHiddenTimer, kKeepHiddenPeriodMs);
        break;
    case TbEffect::KeepHiddenOff:
        if (Agent) plat::KillTimer(agentWindow, kKeepHiddenTimer);
        break;
    case TbEffect::TellRefused:
        if (Agent && Agent->Tray && Agent->Lang) Agent->Tray->Balloon(kTrayTip, Agent->Lang->HigherRights);
        break;
    case TbEffect::TellLaunchFailed:
        if (Agent && Agent->Tray && Agent->Lang)
            Agent->Tray->Balloon(kTrayTip, FillIn(Agent->Lang->LaunchFailed, ProgramFile()));
        break;
    case TbEffect::TellDesktopLaunchFailed:
        if (Agent && Agent->Tray && Agent->Lang) Agent->Tray->Balloon(kTrayTip, Agent->Lang->ElevatedLaunch);
        break;
    case TbEffect::UpdateIcon:
        if (Agent && Agent->Tray) Agent->Tray->UpdateIcon();
        break;
    case TbEffect::EndAgent:
        // Sent, not posted: the agent's shutdown runs right here, inside this check.
        if (Agent) plat::SendMsg(agentWindow, plat::kWmQuit, 0, 0);
        break;
    case TbEffect::StartDelay:
        if (Agent) plat::SetTimer(agentWindow, kStartDelayTimer, static_cast<std::uint32_t>(effect.arg));
        break;
    }
    return Outcome::Done;
}

TThunderbird::Outcome TThunderbird::StartProgram(const char* parameters, int show) {
    // An elevated agent (its dialog run as administrator, then Start) would hand its administrator rights to
    // Thunderbird and every window Thunderbird opens. The desktop's shell starts it with the user's own rights;
    // when the shell cannot, nothing is started rather than an elevated mail client.
    if (plat::IsElevated())
        return plat::ShellExecuteAsDesktopUser(ProgramFile(), parameters, "", show) ? Outcome::Done
                                                                                   : Outcome::FailedAsDesktopUser;
    return plat::ShellExecuteFile("open", ProgramFile(), parameters, "", show) ? Outcome::Done : Outcome::Failed;
}

TbLook TThunderbird::LaunchLook() const {
    TbLook look = BaseLook();
    // Only right after its window went: whether its old copy is still ending.
    if (State == stNotRunning && GoneRecently(look.now)) look.programRuns = ProgramRuns(ProgramFile());
    return look;
}

bool TThunderbird::Launch(int show) { return Run(LaunchLook(), {TbEvent::Launch, static_cast<std::uintptr_t>(show)}); }

void TThunderbird::StartHidden() { Run(LaunchLook(), {TbEvent::StartHidden, 0}); }

void TThunderbird::Hide() { Run(BaseLook(), {TbEvent::Hide, 0}); }

void TThunderbird::Minimize() { Run(BaseLook(), {TbEvent::Minimize, 0}); }

void TThunderbird::Restore() {
    TbLook look = BaseLook();
    // A minimised window is restored, any other shown as it is (a maximised one stays maximised).
    plat::ShowState shown;
    if (Window != plat::NoWindow && plat::ReadShowState(Window, shown)) {
        look.minimized = shown.minimized;
        look.visible = shown.visible;
    }
    Run(look, {TbEvent::Restore, 0});
}

void TThunderbird::AgentStarts(std::uint8_t onStart) {
    TbLook look = LaunchLook();
    look.startDelay = Params().TBStartDelay;
    Run(look, {TbEvent::AgentStarts, onStart});
}

void TThunderbird::SessionEnds(bool ending) { Run(BaseLook(), {TbEvent::SessionEnds, ending ? 1u : 0u}); }

void TThunderbird::StartDue(std::uint8_t onStart) {
    Refresh();
    Run(LaunchLook(), {TbEvent::StartDue, onStart});
}

void TThunderbird::AgentEnds(bool closeIt) {
    // A window that appeared since the last check (a hidden start's, say) is given back or closed as well.
    Refresh();
    TbLook look = BaseLook();
    plat::ShowState shown;
    look.minimized = Window != plat::NoWindow && plat::ReadShowState(Window, shown) && shown.minimized;
    Run(look, {TbEvent::AgentEnds, closeIt ? 1u : 0u});
}

void TThunderbird::Close() { Run(BaseLook(), {TbEvent::Close, 0}); }

void TThunderbird::WriteMail() { Run(BaseLook(), {TbEvent::WriteMail, 0}); }

void TThunderbird::OpenAddressBook() { Run(BaseLook(), {TbEvent::OpenAddressBook, 0}); }

void TThunderbird::KeepHiddenTick() {
    TbLook look = BaseLook();
    // Asked only while the timer has work: a hidden window is not asked again.
    plat::ShowState shown;
    if (KeepingHidden && !Restored && Window != plat::NoWindow)
        look.visible = plat::ReadShowState(Window, shown) && shown.visible;
    Run(look, {TbEvent::KeepHiddenTick, 0});
}

void TThunderbird::CloseAnswered(plat::Window window) { Run(BaseLook(), {TbEvent::CloseAnswered, window}); }


TThunderbird::Outcome TThunderbird::OpenWindow(const char* option) {
    const Outcome outcome = StartProgram(CommandLine(Params().ProfileName, option).c_str(),
                                         Params().AlwaysMax ? plat::kSwShowMaximized : plat::kSwShow);
    // A plain failure is not told, as before: the running program is what opens the window, and a missing file is
    // told when Thunderbird itself is started.
    return outcome == Outcome::FailedAsDesktopUser ? outcome : Outcome::Done;
}
