#include "uController.h"

// For the show commands and message values only: nothing here calls the platform.
#include "PlatAgent.h"

bool OthersOnly(const TbMemory& m, const TbLook& look) {
    return look.found != plat::NoWindow && look.foundOther && m.MainProcess != 0 && look.foundProcess == m.MainProcess;
}

TbMemory AfterSearch(const TbMemory& memory, const TbLook& look) {
    TbMemory m = memory;
    const bool held = m.Window != plat::NoWindow;
    const bool othersOnly = OthersOnly(m, look);
    m.Window = othersOnly ? plat::NoWindow : look.found;
    m.WindowProcess = look.foundProcess;
    if (m.Window != plat::NoWindow && !look.foundOther) m.MainProcess = look.foundProcess;
    if (look.found == plat::NoWindow) m.MainProcess = 0;
    if (m.Window != plat::NoWindow)
        m.GoneAt = 0;
    else if (held)
        m.GoneAt = look.now ? look.now : 1;  // never 0, which means "not gone"
    // A new window has refused nothing yet.
    m.Refusing = plat::NoWindow;
    m.Refused = Ask::None;
    if (m.Window != plat::NoWindow) {
        m.State = stShown;
        m.IgnoreClose = false;
    } else {
        m.WindowProcess = 0;
        m.State = stNotRunning;
    }
    return m;
}

namespace {

// Builds one step. The rules are named after what they decide (AskHide asks for a hide), not after the shell's
// operations that carry the effects out (TThunderbird::Hide calls the platform).
struct Table {
    TbMemory m;
    const TbLook& look;
    std::vector<TbEffect> fx;
    // The state before this step.
    const std::uint8_t startState = m.State;

    void Do(TbEffect::Kind kind, std::uintptr_t arg = 0) { fx.push_back({kind, arg}); }
    // The icon reads the memory the step leaves, so one update in a step does for all of it.
    void UpdateIconOnce() {
        if (!Updates()) Do(TbEffect::UpdateIcon);
    }
    void AskFor(Ask ask) { m.Pending = {ask, look.now, false}; }
    // The user asks for something again: an earlier refusal is no reason to ask less.
    void UserActs() {
        m.Refusing = plat::NoWindow;
        m.Refused = Ask::None;
    }

    void StopKeepingHidden() {
        m.KeepingHidden = false;
        Do(TbEffect::KeepHiddenOff);
    }
    void KeepHidden() {
        m.Restored = false;
        if (m.KeepingHidden) return;
        m.KeepingHidden = true;
        m.KeepSince = look.now;
        m.HiddenSince = 0;
        Do(TbEffect::KeepHiddenOn);
    }
    void TellRefused() {
        if (m.RefusalTold) return;
        m.RefusalTold = true;
        Do(TbEffect::TellRefused);
    }

    void AskLaunch(int show) {
        // Right after its window went the old copy may still be ending: a start then waits for it, as a restart
        // does, and the next checks launch it. A copy that keeps its other windows (a mail being written) is not
        // ending: the start goes to it at once, and it opens its main window.
        const bool othersOpen = m.Window == plat::NoWindow && m.MainProcess != 0;
        if (m.State == stNotRunning && !m.Awaiting() && m.GoneRecently(look.now) && look.programRuns && !othersOpen) {
            m.IgnoreClose = true;
            m.State = show == plat::kSwHide ? stHidden : stShown;
            m.Pending = {Ask::AwaitExit, m.GoneAt, false};
            return;
        }
        // Thunderbird not appearing from this launch is no reason to react as if it had been closed. A launch
        // while it runs (the delayed start action) leaves the reaction to its closing as it was.
        const bool running = m.State != stNotRunning && m.Window != plat::NoWindow && !m.Awaiting();
        if (m.State == stNotRunning) m.IgnoreClose = true;
        m.State = stShown;
        if (look.alwaysMax && show == plat::kSwShowNormal) show = plat::kSwShowMaximized;
        // Handed to the running copy: the held window stays the present one, nothing to wait for.
        if (running)
            m.Pending = {};
        else
            AskFor(show == plat::kSwHide ? Ask::LaunchHidden : Ask::Launch);
        // The icon first: starting a program may let other messages through (a "TaskbarCreated" broadcast that
        // takes the icon's status for gone), and the icon must not show "not running" for a start on its way.
        if (m.State != startState) UpdateIconOnce();
        Do(TbEffect::Launch, static_cast<std::uintptr_t>(show));
    }

    void AskHiddenStart() {
        AskLaunch(plat::kSwHide);
        AskHide();
        KeepHidden();
    }

    void AskHide() {
        m.State = stHidden;
        // The icon first: the window goes when Thunderbird gets to the request, and must not leave before it.
        UpdateIconOnce();
        // While a start is on its way there is no window to ask: the wish is kept and applied when it appears.
        if (m.Awaiting() || m.Window == plat::NoWindow) return;
        Do(TbEffect::Hide);
        AskFor(Ask::Hide);
    }

    void AskMinimize() {
        m.State = stHidden;
        if (m.Awaiting()) {
            // A click while Thunderbird starts: hidden once its window appears, as a hidden start would be.
            if (m.Starting()) KeepHidden();
        } else if (m.Window != plat::NoWindow) {
            // Posted: a busy or hung Thunderbird would hold a sent message, and the agent with it.
            Do(TbEffect::Minimize);
            AskFor(Ask::Minimize);
        } else {
            m.Pending = {};
        }
        Do(TbEffect::UpdateIcon);
    }

    void AskShow() {
        m.State = stShown;
        m.Restored = true;
        if (m.Awaiting()) {
            // Shown once its window appears; the keep-hidden timer ends at its next tick.
        } else if (m.Window != plat::NoWindow) {
            // Until Thunderbird gets to the request its window still reads hidden; no reason to count it so.
            AskFor(Ask::Show);
            m.Pending.fromMinimized = look.minimized && look.visible;
            // SW_RESTORE would also take a hidden window out of its maximised state: only a minimised one is
            // restored, any other is shown as it was.
            Do(TbEffect::Show, look.alwaysMax ? plat::kSwMaximize : look.minimized ? plat::kSwRestore : plat::kSwShow);
        } else {
            m.Pending = {};
        }
        Do(TbEffect::UpdateIcon);
    }

    void AskClose() {
        // Asked, never forced: Thunderbird may answer with its own questions (an unsent draft) and may be told
        // to stay. Its answer comes back as an event once its handler has returned.
        const bool asks = m.Window != plat::NoWindow;
        if (asks) Do(TbEffect::Close);
        m.Pending = {};
        if (m.KeepingHidden) StopKeepingHidden();
        m.IgnoreClose = true;
        m.State = stNotRunning;
        if (asks) AskFor(Ask::Close);
        Do(TbEffect::UpdateIcon);
    }

    void TakeCloseDropped() {
        m.Pending = {};
        if (m.KeepingHidden) StopKeepingHidden();
        if (!look.windowExists) {
            // Gone just before the close: simply not running, no reaction.
            m.IgnoreClose = true;
            m.State = stNotRunning;
            Do(TbEffect::UpdateIcon);
            return;
        }
        // The system dropped the request (Thunderbird runs with higher rights than the agent): it stays, and
        // so does the reaction to its closing.
        m.Refusing = m.Window;
        TellRefused();
    }

    void TakeLaunchRefused(bool asDesktopUser) {
        m.Pending = {};
        m.State = stNotRunning;
        // No window will come for a hidden start to hide.
        if (m.KeepingHidden) StopKeepingHidden();
        Do(TbEffect::UpdateIcon);
        // Nothing will appear and nothing else would say why.
        if (asDesktopUser)
            TellDesktopLaunchFailed();
        else
            Do(TbEffect::TellLaunchFailed);
    }
    // Said once per run: it stays so while the agent runs elevated, and a reaction that restarts would repeat it.
    void TellDesktopLaunchFailed() {
        if (m.DesktopLaunchTold) return;
        m.DesktopLaunchTold = true;
        Do(TbEffect::TellDesktopLaunchFailed);
    }

    void KeepHiddenStep() {
        if (m.Restored || !m.KeepingHidden || look.now - m.KeepSince >= kKeepHiddenLimitMs) {
            StopKeepingHidden();
            return;
        }
        // Asked again only while the window is on screen: a hung window would otherwise collect a request
        // every 50 ms for as long as it hangs.
        if (m.Window != plat::NoWindow && !look.visible) {
            // Settled: Thunderbird is free to show itself from now on (its shortcut, its new-mail notification).
            // Counted from the hide, not from the window's making: Thunderbird makes its window invisible and
            // shows it only once it has loaded, which at a slow logon takes longer than the settling.
            if (m.HiddenSince != 0 && look.now - m.HiddenSince >= kKeepHiddenSettledMs) {
                StopKeepingHidden();
                return;
            }
            if (m.State != stHidden) {
                m.State = stHidden;
                Do(TbEffect::UpdateIcon);
            }
            return;
        }
        // On screen: the hide is asked now, and the settling counts from it. No window yet: nothing to count.
        m.HiddenSince = m.Window == plat::NoWindow ? 0 : look.now ? look.now : 1;  // never 0 for a hide asked
        AskHide();
    }

    void TakeCloseAnswer(plat::Window window) {
        if (m.Pending.ask != Ask::Close || window != m.Window) return;
        m.Pending.answered = true;
        m.Pending.since = look.now;
    }

    // A look at the held window (or at the one a search just found) whose placement answered.
    void FollowLook() {
        // A start or a restart is over once its window answers (a launch while Thunderbird runs, for instance).
        if (m.Awaiting()) m.Pending = {};
        Seen seen = look.minimized ? Seen::Minimized : Seen::OnScreen;
        // Cloaked (another virtual desktop) is not on screen for the user: a click brings it to the user.
        if (!look.visible || (seen == Seen::OnScreen && look.cloaked)) seen = Seen::Hidden;
        // A refusing window that has done what it left undone after all (it was only slow) refuses no more.
        if (m.Refusing == m.Window && Does(m.Refused, seen)) UserActs();
        bool overdue = false;
        switch (m.Pending.ask) {
        case Ask::Minimize:
        case Ask::Hide:
        case Ask::Show:
            // A window that answers other messages and still has not done it long after has refused (it runs
            // with higher rights and the system drops our requests); a hung one has merely not got to it.
            overdue = look.now - m.Pending.since >= kRequestLimitMs && !look.hung;
            break;
        case Ask::Close:
            // Its own question open: the time to tell starts again once it is answered.
            if (!look.enabled) m.Pending.since = look.now;
            // Told to stay: its answer came, and long after it the window is still here, with no question open.
            else if (m.Pending.answered && look.now - m.Pending.since >= kCloseStayMs) {
                m.Pending = {};
                m.IgnoreClose = false;
            }
            break;
        default: break;
        }
        const Ask asked = m.Pending.ask;
        const Follow follow = FollowWindow(m.State, m.Pending, seen, m.KeepingHidden, overdue, m.Refusing == m.Window);
        m.State = follow.state;
        if (follow.ask != m.Pending.ask) m.Pending = {};
        if (follow.refused) {
            m.Refusing = m.Window;
            m.Refused = asked;
            TellRefused();
        }
        if (follow.askHide) AskHide();
    }

    static bool Does(Ask ask, Seen seen) {
        return (ask == Ask::Minimize && seen == Seen::Minimized) || (ask == Ask::Hide && seen == Seen::Hidden) ||
               (ask == Ask::Show && seen == Seen::OnScreen);
    }

    // The agent's start: a Thunderbird that already runs is taken up as it is, with no start action and no delay;
    // otherwise the start action is due now, or after its delay.
    void StartActionAtStart(std::uintptr_t onStart) {
        if (m.State != stNotRunning || (onStart != 1 && onStart != 2)) return;
        if (look.startDelay == 0)
            StartActionDue(onStart);
        else
            Do(TbEffect::StartDelay, look.startDelay);
    }

    // The start action once its delay has passed, on Thunderbird as it is now: one the user has opened meanwhile
    // is not hidden. A shown start's launch goes out all the same; the running copy takes it.
    void StartActionDue(std::uintptr_t onStart) {
        if (onStart == 1)
            AskLaunch(plat::kSwShowNormal);
        else if (onStart == 2 && m.State == stNotRunning)
            AskHiddenStart();
    }

    // The agent ends: a hidden Thunderbird is given back, shown first when it is to be closed too, so that its
    // own question ("save changes?") is on screen and a Thunderbird told to stay is not left running unseen.
    void GiveBackAtEnd(bool closeIt) {
        if (m.State == stHidden) AskShow();
        if (closeIt && m.State != stNotRunning) AskClose();
    }

    // Only the other windows (compose, message) of the program whose main window has gone are left: the program
    // runs, but its main window is not there; a start asks it for one.
    bool OthersOnly() const { return ::OthersOnly(m, look); }

    void TakeFound() { m = AfterSearch(m, look); }

    void LookStep(bool react) {
        if (look.held)
            FollowLook();
        else
            FollowGone(react);
    }

    bool Updates() const {
        for (const TbEffect& e : fx)
            if (e.kind == TbEffect::UpdateIcon) return true;
        return false;
    }

    void FollowGone(bool react) {
        // The window a hidden start kept hidden has gone: the timer must not hide the next one.
        if (m.Window != plat::NoWindow && m.KeepingHidden) StopKeepingHidden();
        const std::uint8_t wish = m.State;
        const Ask ask = m.Pending.ask;
        const bool othersOnly = OthersOnly();
        TakeFound();
        if (m.Window != plat::NoWindow) {
            if (ask == Ask::Launch || ask == Ask::LaunchHidden) {
                FoundWhileStarting(ask, wish);
                return;
            }
            // What was asked of the old window is void; a restart that waited has nothing left to do.
            m.Pending = {};
            if (look.placementRead) FollowLook();
            return;
        }
        switch (ask) {
        case Ask::Launch:
        case Ask::LaunchHidden:
            // A cold start takes seconds before the main window exists: the state the user wants holds meanwhile.
            // By the program's name, not the process the shell started: that one may hand over to another.
            if (look.now - m.Pending.since < kStartingLimitMs && look.programRuns) {
                m.State = wish;
                return;
            }
            m.Pending = {};
            if (m.KeepingHidden) StopKeepingHidden();
            break;
        case Ask::AwaitRestart:
            // Its own restart: the new copy's window ends the wait (found above); the reaction comes only when
            // neither the updater nor the program runs any more.
            m.State = wish;
            if (!react) return;
            if (look.now - m.Pending.since < kRestartLimitMs && (look.updaterRuns || look.programRuns)) return;
            m.Pending = {};
            m.State = stNotRunning;
            break;
        case Ask::AwaitExit:
            m.State = wish;
            // Launched only once the old copy has ended: a start meanwhile would be handed to the dying copy or
            // refused by it. A user's action does not launch from here; the next check does.
            if (!react) return;
            if (look.now - m.Pending.since < kAwaitExitLimitMs && look.programRuns) return;
            m.Pending = {};
            if (wish == stHidden)
                AskHiddenStart();
            else
                AskLaunch(plat::kSwShowNormal);
            return;
        default:
            m.Pending = {};
            break;
        }
        // The program still runs while its other windows are open: it has not gone away yet.
        if (!react || m.State != stNotRunning || m.IgnoreClose || othersOnly) return;
        if (look.updaterRuns && ask != Ask::AwaitRestart && look.onTBClose >= 1 && look.onTBClose <= 3) {
            // Its own updater ends it and starts the new copy seconds later: neither a restart (it would race the
            // updater) nor the agent's end.
            AskFor(Ask::AwaitRestart);
            m.State = wish == stNotRunning ? static_cast<std::uint8_t>(stShown) : wish;
            return;
        }
        ReactToClose();
    }

    void ReactToClose() {
        switch (look.onTBClose) {
        case 1:
        case 3:
            m.IgnoreClose = true;
            // Its window goes first, its process seconds later: the restart waits for that (next checks).
            if (look.programRuns) {
                AskFor(Ask::AwaitExit);
                m.State = look.onTBClose == 1 ? stShown : stHidden;
            } else if (look.onTBClose == 1) {
                AskLaunch(plat::kSwShowNormal);
            } else {
                AskHiddenStart();
            }
            break;
        case 2: Do(TbEffect::EndAgent); break;
        default: break;
        }
    }

    void FoundWhileStarting(Ask launch, std::uint8_t wish) {
        m.Pending = {};
        if (wish == stHidden) {
            // Hidden as a hidden start hides it: the keep-hidden timer runs (a click asked for it, or the start).
            m.State = stHidden;
            if (look.placementRead) FollowLook();
        } else if (launch == Ask::LaunchHidden && !look.visible) {
            // Started hidden, and the user asked for it meanwhile.
            AskShow();
        } else if (look.placementRead) {
            FollowLook();
        }
    }
};

}  // namespace

Follow FollowWindow(std::uint8_t state, const TbMemory::PendingRequest& pending, Seen seen, bool keepingHidden,
                    bool overdue, bool refusing) {
    const Ask ask = pending.ask;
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
        // Shown and minimised again by its user before a look saw it shown: as with nothing asked.
        if (seen == Seen::Minimized && !pending.fromMinimized) break;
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

bool NeedsProgramList(const TbMemory& memory, std::uint8_t onTBClose, std::uint32_t now) {
    // Unsigned differences: right across the tick count's wrap.
    if (memory.Starting()) return now - memory.Pending.since < kStartingLimitMs;
    if (memory.Pending.ask == Ask::AwaitExit) return now - memory.Pending.since < kAwaitExitLimitMs;
    if (memory.Pending.ask == Ask::AwaitRestart) return now - memory.Pending.since < kRestartLimitMs;
    return !memory.IgnoreClose && onTBClose >= 1 && onTBClose <= 3;
}

namespace {

// While the session ends Windows closes Thunderbird itself: these events would start, show, hide or close it, or
// react to its going, so they change nothing. The answers to what was asked before (a close answered, a launch
// refused) are still taken.
bool TakenWhileSessionEnds(TbEvent::Kind kind) {
    switch (kind) {
    case TbEvent::CloseAnswered:
    case TbEvent::LaunchRefused:
    case TbEvent::OpenRefused:
    case TbEvent::CloseDropped:
    case TbEvent::SessionEnds: return true;
    default: return false;
    }
}

}  // namespace

TbStep Decide(const TbMemory& memory, const TbLook& look, const TbEvent& event) {
    if (memory.SessionEnding && !TakenWhileSessionEnds(event.kind)) return {memory, {}};
    Table t{memory, look, {}};
    switch (event.kind) {
    case TbEvent::Check: t.LookStep(true); break;
    case TbEvent::Refresh: t.LookStep(false); break;
    case TbEvent::Launch: t.AskLaunch(static_cast<int>(event.arg)); break;
    case TbEvent::StartHidden: t.AskHiddenStart(); break;
    case TbEvent::Hide:
        t.UserActs();
        t.AskHide();
        break;
    case TbEvent::Minimize:
        t.UserActs();
        t.AskMinimize();
        break;
    case TbEvent::Restore:
        t.UserActs();
        t.AskShow();
        break;
    case TbEvent::Close: t.AskClose(); break;
    case TbEvent::WriteMail: t.Do(TbEffect::Compose); break;
    case TbEvent::OpenAddressBook: t.Do(TbEffect::AddressBook); break;
    case TbEvent::KeepHiddenTick: t.KeepHiddenStep(); break;
    case TbEvent::CloseAnswered: t.TakeCloseAnswer(event.arg); break;
    case TbEvent::LaunchRefused: t.TakeLaunchRefused(event.arg == kRefusedAsDesktopUser); break;
    case TbEvent::OpenRefused: t.TellDesktopLaunchFailed(); break;
    case TbEvent::CloseDropped: t.TakeCloseDropped(); break;
    case TbEvent::AgentStarts: t.StartActionAtStart(event.arg); break;
    case TbEvent::StartDue: t.StartActionDue(event.arg); break;
    case TbEvent::AgentEnds: t.GiveBackAtEnd(event.arg != 0); break;
    case TbEvent::SessionEnds: t.m.SessionEnding = event.arg != 0; break;
    }
    // Every step that changes the state brings the icon in line with it, so no later event (a check, a
    // "TaskbarCreated" broadcast) meets an icon that tells another state.
    if (t.m.State != memory.State) t.UpdateIconOnce();
    return {t.m, std::move(t.fx)};
}
