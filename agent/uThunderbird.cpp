#include "uThunderbird.h"

#include <cstring>
#include <string_view>

#include "MPerch.h"
#include "PlatAgent.h"
#include "PlatText.h"
#include "uMisc.h"
#include "uParams.h"

namespace {

// Whether any process runs the program file: file names compare without letter case, as Windows matches them.
bool ProgramRuns(const std::string& programFile) {
    const auto slash = programFile.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? programFile : programFile.substr(slash + 1);
    if (name.empty()) return false;
    const plat::ProcessSnapshot snapshot = plat::TakeProcessSnapshot();
    if (!snapshot) return false;
    plat::ProcessEntry entry;
    for (bool more = plat::FirstProcess(snapshot, entry); more; more = plat::NextProcess(snapshot, entry)) {
        if (plat::EqualNoCase(name, std::string_view(entry.exeFile, strnlen(entry.exeFile, sizeof entry.exeFile))))
            return true;
    }
    return false;
}

}  // namespace

TRule RecognitionRule(const TParams& params) { return {params.ExeCheck, params.TBExe, params.AddTitle}; }

Follow FollowWindow(std::uint8_t state, Ask ask, Seen seen, bool keepingHidden, bool overdue, bool refusing) {
    switch (ask) {
    case Ask::Minimize:
        // Until Thunderbird gets to the request its window still reads as on screen; that is no reason to count
        // it shown again, unless it never does.
        if (seen == Seen::OnScreen) return overdue ? Follow{stShown, Ask::None, false, true} : Follow{stHidden, ask, false, false};
        return {stHidden, Ask::None, seen == Seen::Minimized && !refusing, false};
    case Ask::Hide:
        // Asked once: a busy window would otherwise collect a request at every check.
        if (seen == Seen::Minimized) return overdue ? Follow{stHidden, Ask::None, false, true} : Follow{stHidden, ask, false, false};
        if (seen == Seen::Hidden) return {stHidden, Ask::None, false, false};
        break;  // on screen again, shown by other means: as with nothing asked
    case Ask::Show:
        if (seen == Seen::OnScreen) return {stShown, Ask::None, false, false};
        return overdue ? Follow{stHidden, Ask::None, false, true} : Follow{stShown, ask, false, false};
    case Ask::Close:
        // The state follows the window while its question may be open; nothing else is asked of it meanwhile.
        return {seen == Seen::OnScreen ? stShown : stHidden, ask, false, false};
    default: break;
    }
    switch (seen) {
    case Seen::Minimized: return {stHidden, Ask::None, !refusing, false};
    case Seen::Hidden: return {stHidden, Ask::None, false, false};
    default:
        // On screen: shown, unless a hidden start keeps it hidden (its next tick hides it). That covers a window
        // shown again by other means and one caught invisible during its own start-up.
        return {keepingHidden && state == stHidden ? stHidden : stShown, Ask::None, false, false};
    }
}

void TThunderbird::Search() {
    Window = FindMainWindow(RecognitionRule(Params()), &SearchCache);
    SeenOnScreen = plat::NoWindow;
    if (Window != plat::NoWindow) {
        WindowProcess = plat::WindowProcessId(Window);
        State = stShown;
        IgnoreClose = false;
    } else {
        WindowProcess = 0;
        State = stNotRunning;
    }
}

const TParams& TThunderbird::Params() const { return Agent ? *Agent->Params : *DirectParams; }

void TThunderbird::UpdateIcon() {
    if (Agent && Agent->Tray) Agent->Tray->UpdateIcon();
}

std::string TThunderbird::ProgramFile() const { return Params().ThunderbirdPath + Params().TBExe; }

void TThunderbird::AskFor(Ask ask) { Pending = {ask, plat::TickCount(), 0, false}; }

void TThunderbird::Check() { Look(true, false); }

void TThunderbird::Refresh() { Look(false, true); }

void TThunderbird::Look(bool react, bool verifyOwner) {
    const std::uint8_t before = State;
    // A handle is reused once its window is gone; before an action the owner is compared too, so that no
    // request goes to another program's window.
    const bool held = Window != plat::NoWindow && (!verifyOwner || plat::WindowProcessId(Window) == WindowProcess);
    if (!held || !ReadPlacement()) WindowGone(react);
    if (State != before) UpdateIcon();
}

void TThunderbird::WindowGone(bool react) {
    // The window a hidden start kept hidden has gone: the timer must not hide the next one.
    if (Window != plat::NoWindow && KeepingHidden) StopKeepingHidden();
    const std::uint8_t wish = State;
    const Ask ask = Pending.ask;
    Search();
    if (Window != plat::NoWindow) {
        if (ask == Ask::Launch || ask == Ask::LaunchHidden) {
            FoundWhileStarting(ask, wish);
            return;
        }
        // What was asked of the old window is void; a restart that waited has nothing left to do.
        Pending = {};
        ReadPlacement();
        return;
    }
    switch (ask) {
    case Ask::Launch:
    case Ask::LaunchHidden:
        // A cold start takes seconds before the main window exists: the state the user wants holds meanwhile.
        if (StillStarting()) {
            State = wish;
            return;
        }
        Pending = {};
        if (KeepingHidden) StopKeepingHidden();
        break;
    case Ask::AwaitExit:
        State = wish;
        // Launched only once the old copy has ended: a start meanwhile would be handed to the dying copy or
        // refused by it. A user's action does not launch from here; the next check does.
        if (!react) return;
        if (plat::TickCount() - Pending.since < kAwaitExitLimitMs && ProgramRuns(ProgramFile())) return;
        Pending = {};
        if (wish == stHidden)
            StartHidden();
        else
            Launch(plat::kSwShowNormal);
        return;
    default:
        Pending = {};
        break;
    }
    if (react && State == stNotRunning && !IgnoreClose) ReactToClose();
}

void TThunderbird::ReactToClose() {
    switch (Params().OnTBClose) {
    case 1:
    case 3:
        IgnoreClose = true;
        // Its window goes first, its process seconds later: the restart waits for that (next checks).
        if (ProgramRuns(ProgramFile())) {
            AskFor(Ask::AwaitExit);
            State = Params().OnTBClose == 1 ? stShown : stHidden;
        } else if (Params().OnTBClose == 1) {
            Launch(plat::kSwShowNormal);
        } else {
            StartHidden();
        }
        break;
    case 2:
        // Sent, not posted: the agent's shutdown runs right here, inside this check.
        plat::SendMsg(Agent->AgentWindow, plat::kWmQuit, 0, 0);
        break;
    default: break;
    }
}

void TThunderbird::FoundWhileStarting(Ask launch, std::uint8_t wish) {
    Pending = {};
    if (wish == stHidden) {
        // Hidden as a hidden start hides it: the keep-hidden timer runs (a click asked for it, or the start).
        State = stHidden;
        ReadPlacement();
    } else if (launch == Ask::LaunchHidden && !plat::IsShown(Window)) {
        // Started hidden, and the user asked for it meanwhile.
        Restore();
    } else {
        ReadPlacement();
    }
}

bool TThunderbird::StillStarting() const {
    // Unsigned difference: right across the tick count's wrap.
    if (plat::TickCount() - Pending.since >= kStartingLimitMs) return false;
    // By the program's name, not the process the shell started: that one may hand over to another and end.
    return ProgramRuns(ProgramFile());
}

bool TThunderbird::ReadPlacement() {
    std::uint32_t showCmd = 0;
    if (!plat::ReadShowCommand(Window, showCmd)) return false;
    // A start or a restart is over once its window answers (a launch while Thunderbird runs, for instance).
    if (Awaiting()) Pending = {};
    // The placement never says "hidden": a window hidden without being minimised first (started hidden, or
    // hidden by an agent that has since gone) would read as shown. So visibility is asked too, except in the
    // usual case, a window counted shown that a check has already seen on screen: that costs one call per tick.
    Seen seen = showCmd == plat::kSwShowMinimized ? Seen::Minimized : Seen::OnScreen;
    if (!(State == stShown && SeenOnScreen == Window) && !plat::IsShown(Window)) seen = Seen::Hidden;
    bool overdue = false;
    switch (Pending.ask) {
    case Ask::Minimize:
    case Ask::Hide:
    case Ask::Show:
        // A window that answers other messages and still has not done it, a few checks on, has refused (it
        // runs with higher rights and the system drops our requests); a hung one has merely not got to it.
        ++Pending.checks;
        overdue = Pending.checks >= kRequestChecks && plat::TickCount() - Pending.since >= kRequestLimitMs &&
                  !plat::IsHung(Window);
        break;
    case Ask::Close:
        // Told to stay: its answer came, and it is still here, without a question of its own open.
        if (Pending.answered && ++Pending.checks >= kCloseSettleChecks && plat::IsEnabled(Window)) {
            Pending = {};
            IgnoreClose = false;
        }
        break;
    default: break;
    }
    const Follow follow = FollowWindow(State, Pending.ask, seen, KeepingHidden, overdue, Refusing == Window);
    State = follow.state;
    if (follow.ask != Pending.ask) Pending = {};
    if (follow.refused) {
        Refusing = Window;
        TellRefused();
    }
    if (follow.askHide) Hide();
    SeenOnScreen = State == stShown && seen != Seen::Hidden ? Window : plat::NoWindow;
    return true;
}

void TThunderbird::TellRefused() {
    if (RefusalTold || !Agent || !Agent->Tray || !Agent->Lang) return;
    RefusalTold = true;
    Agent->Tray->Balloon(kTrayTip, Agent->Lang->HigherRights);
}

namespace {

// Every command line names the profile the agent starts: without "-p" a command goes to (or starts) the default
// profile. No profile and no option give no text at all.
std::string CommandLine(const std::string& profile, const std::string& option) {
    std::string line = profile.empty() ? std::string() : "-p \"" + profile + "\"";
    if (!line.empty() && !option.empty()) line += ' ';
    return line + option;
}

}  // namespace

bool TThunderbird::Launch(int show) {
    // Thunderbird not appearing from this launch is no reason to react as if it had been closed. A launch
    // while it runs (the delayed start action) leaves the reaction to its closing as it was.
    const bool running = State != stNotRunning && Window != plat::NoWindow && !Awaiting();
    if (State == stNotRunning) IgnoreClose = true;
    State = stShown;
    const std::string parameters = CommandLine(Params().ProfileName, "");
    if (Params().AlwaysMax && show == plat::kSwShowNormal) show = plat::kSwShowMaximized;
    const std::string program = ProgramFile();
    // No profile means no parameter text at all, not an empty one.
    if (!plat::ShellExecuteFile("open", program, parameters.empty() ? nullptr : parameters.c_str(), "", show)) {
        Pending = {};
        State = stNotRunning;
        UpdateIcon();
        // Nothing will appear and nothing else would say why.
        if (Agent && Agent->Tray && Agent->Lang) Agent->Tray->Balloon(kTrayTip, FillIn(Agent->Lang->LaunchFailed, program));
        return false;
    }
    // Handed to the running copy: the held window stays the present one, nothing to wait for.
    if (running)
        Pending = {};
    else
        AskFor(show == plat::kSwHide ? Ask::LaunchHidden : Ask::Launch);
    return true;
}

void TThunderbird::StartHidden() {
    if (!Launch(plat::kSwHide)) return;
    Hide();
    KeepHidden();
}

void TThunderbird::KeepHidden() {
    Restored = false;
    if (KeepingHidden) return;
    KeepingHidden = true;
    plat::SetTimer(Agent->AgentWindow, kKeepHiddenTimer, 50);
}

void TThunderbird::StopKeepingHidden() {
    KeepingHidden = false;
    if (Agent) plat::KillTimer(Agent->AgentWindow, kKeepHiddenTimer);
}

void TThunderbird::KeepHiddenTick() {
    if (Restored || !KeepingHidden) {
        StopKeepingHidden();
        return;
    }
    // Asked again only while the window is on screen: a hung window would otherwise collect a request
    // every 50 ms for as long as it hangs.
    if (Window != plat::NoWindow && !plat::IsShown(Window)) {
        if (State != stHidden) {
            State = stHidden;
            UpdateIcon();
        }
        return;
    }
    Hide();
}

void TThunderbird::Hide() {
    State = stHidden;
    // The icon first: the window goes when Thunderbird gets to the request, and must not leave before it.
    UpdateIcon();
    // While a start is on its way there is no window to ask: the wish is kept and applied when it appears.
    if (Awaiting() || Window == plat::NoWindow) return;
    plat::ShowWindowAsync(Window, plat::kSwHide);
    AskFor(Ask::Hide);
}

void TThunderbird::Minimize() {
    State = stHidden;
    if (Awaiting()) {
        // A click while Thunderbird starts: hidden once its window appears, as a hidden start would be.
        if (Starting()) KeepHidden();
        UpdateIcon();
        return;
    }
    if (Window != plat::NoWindow) {
        // Posted: a busy or hung Thunderbird would hold a sent message, and the agent with it. Until it has
        // minimised, the window still reads as on screen; that is no reason to count it shown again.
        plat::PostMsg(Window, plat::kWmSysCommand, plat::kScMinimize, 0);
        AskFor(Ask::Minimize);
    } else {
        Pending = {};
    }
    UpdateIcon();
}

void TThunderbird::Restore() {
    State = stShown;
    Restored = true;
    if (Awaiting()) {
        // Shown once its window appears; the keep-hidden timer ends at its next tick.
        UpdateIcon();
        return;
    }
    if (Window != plat::NoWindow) {
        // Until Thunderbird gets to the request its window still reads hidden; that is no reason to count it so.
        AskFor(Ask::Show);
        plat::ShowWindowAsync(Window, Params().AlwaysMax ? plat::kSwMaximize : plat::kSwRestore);
        plat::SetForegroundWindow(Window);
    } else {
        Pending = {};
    }
    UpdateIcon();
}

void TThunderbird::Close() {
    Pending = {};
    if (KeepingHidden) StopKeepingHidden();
    // Asked, never forced: Thunderbird may answer with its own questions (an unsent draft) and may be told
    // to stay. Sent without waiting: its answer comes back as a message once its handler has returned.
    const bool asked = Window != plat::NoWindow &&
                       plat::SendMsgWithAnswer(Window, plat::kWmClose, 0, 0,
                                               Agent ? Agent->AgentWindow : plat::NoWindow, kCloseAnsweredMessage);
    if (!asked && Window != plat::NoWindow && plat::WindowExists(Window)) {
        // The system dropped the request (Thunderbird runs with higher rights than the agent): it stays, and
        // so does the reaction to its closing.
        Refusing = Window;
        TellRefused();
        return;
    }
    IgnoreClose = true;
    State = stNotRunning;
    if (asked) AskFor(Ask::Close);
    UpdateIcon();
}

void TThunderbird::CloseAnswered(plat::Window window) {
    if (Pending.ask != Ask::Close || window != Window) return;
    Pending.answered = true;
    Pending.checks = 0;
}

void TThunderbird::OpenWindow(const char* option) {
    plat::ShellExecuteFile("open", ProgramFile(), CommandLine(Params().ProfileName, option).c_str(), "",
                           Params().AlwaysMax ? plat::kSwShowMaximized : plat::kSwShow);
}

void TThunderbird::WriteMail() { OpenWindow("-compose"); }

void TThunderbird::OpenAddressBook() { OpenWindow("-addressbook"); }
