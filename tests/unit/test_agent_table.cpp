// The controller's decisions as rows: (memory, look, event) -> (memory, effects), without any platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatAgent.h"
#include "uController.h"

namespace {

constexpr plat::Window kW = 10, kOther = 11;
constexpr std::uint32_t kNow = 100000;

// The memory of a row, built from its few facts.
struct Mem {
    TbMemory m;
    Mem() = default;
    Mem& State(std::uint8_t s) { m.State = s; return *this; }
    // Holds kW, found earlier (so the reaction to its going is armed).
    Mem& Held() { m.Window = kW; m.WindowProcess = 5; m.MainProcess = 5; m.IgnoreClose = false; return *this; }
    // Process 5 showed a main window by its full title; none is held now.
    Mem& MainWas() { m.MainProcess = 5; m.IgnoreClose = false; return *this; }
    Mem& Asked(Ask ask, std::uint32_t ago) { m.Pending = {ask, kNow - ago, false}; return *this; }
    Mem& Answered() { m.Pending.answered = true; return *this; }
    Mem& FromMinimized() { m.Pending.fromMinimized = true; return *this; }
    // The keep-hidden timer runs, started this long ago.
    Mem& Keeping(std::uint32_t ago = 1000) { m.KeepingHidden = true; m.KeepSince = kNow - ago; return *this; }
    // Its window has stayed hidden this long.
    Mem& HiddenFor(std::uint32_t ms) { m.HiddenSince = kNow - ms; return *this; }
    Mem& Disarmed() { m.IgnoreClose = true; return *this; }
    Mem& Armed() { m.IgnoreClose = false; return *this; }
    // Its window was found gone this long ago.
    Mem& GoneAgo(std::uint32_t ms) { m.GoneAt = kNow - ms; return *this; }
    Mem& RefusingNow(Ask what) { m.Refusing = m.Window; m.Refused = what; return *this; }
    Mem& Told() { m.RefusalTold = true; return *this; }
    Mem& DesktopTold() { m.DesktopLaunchTold = true; return *this; }
    Mem& RestoredFlag() { m.Restored = true; return *this; }
    Mem& SessionEnding() { m.SessionEnding = true; return *this; }
};

// What the shell saw.
struct See {
    TbLook l;
    See() { l.now = kNow; }
    See& OnTBClose(std::uint8_t v) { l.onTBClose = v; return *this; }
    See& Max() { l.alwaysMax = true; return *this; }
    See& Held(bool minimized = false, bool visible = true) { l.held = true; l.minimized = minimized; l.visible = visible; return *this; }
    See& Found(plat::Window w, bool minimized = false, bool visible = true) {
        l.found = w; l.foundProcess = 6; l.placementRead = true; l.minimized = minimized; l.visible = visible; return *this;
    }
    // Found only for want of a main window ("- Thunderbird"), owned by this process.
    See& FoundOther(plat::Window w, std::uint32_t process) {
        Found(w);
        l.foundOther = true;
        l.foundProcess = process;
        return *this;
    }
    See& Hung() { l.hung = true; return *this; }
    See& Cloaked() { l.cloaked = true; return *this; }
    See& Updater() { l.updaterRuns = true; return *this; }
    See& Disabled() { l.enabled = false; return *this; }
    See& Runs() { l.programRuns = true; return *this; }
    See& Exists() { l.windowExists = true; return *this; }
    See& Later(std::uint32_t ms) { l.now += ms; return *this; }
    See& StartDelay(std::uint32_t ms) { l.startDelay = ms; return *this; }
};

using E = TbEffect;
using Fx = std::vector<TbEffect>;

struct TableRow {
    const char* name;
    TbMemory before;
    TbLook look;
    TbEvent event;
    std::uint8_t state;
    Ask ask;
    Fx effects;
    int armed = -1;  // the reaction to Thunderbird's going is armed afterwards (1), disarmed (0); -1: either
};

std::string Name(const TbEffect& e) {
    static const char* const names[] = {"Minimize", "Hide", "Show", "Close", "Launch", "Compose", "AddressBook",
                                        "KeepHiddenOn", "KeepHiddenOff", "TellRefused", "TellLaunchFailed",
                                        "TellDesktopLaunchFailed", "UpdateIcon", "EndAgent", "StartDelay"};
    return std::string(names[e.kind]) + (e.arg ? "(" + std::to_string(e.arg) + ")" : "");
}
std::string Names(const Fx& fx) {
    std::string out;
    for (const auto& e : fx) out += Name(e) + " ";
    return out;
}

void Expect(const TableRow& r, const TbStep& step) {
    SCOPED_TRACE(r.name);
    // Whatever the event: a step that changes the state updates the icon, so no later event meets a stale one.
    if (step.memory.State != r.before.State) {
        EXPECT_NE(Names(step.effects).find("UpdateIcon"), std::string::npos);
    }
    EXPECT_EQ(step.memory.State, r.state);
    EXPECT_EQ(step.memory.Pending.ask, r.ask);
    EXPECT_EQ(Names(step.effects), Names(r.effects));
    if (r.armed >= 0) {
        EXPECT_EQ(!step.memory.IgnoreClose, r.armed == 1);
    }
}

const TbEvent kCheck{TbEvent::Check, 0}, kRefresh{TbEvent::Refresh, 0}, kTick{TbEvent::KeepHiddenTick, 0};

// Thunderbird gone, found again, starting, restarting: the look's rows when no window answers.
TEST(ControllerTable, WhenTheHeldWindowIsGoneOrNoneIsHeld) {
    const TableRow rows[] = {
        {"never seen: nothing", Mem().m, See().l, kCheck, stNotRunning, Ask::None, {}},
        {"found on screen", Mem().m, See().Found(kW).l, kCheck, stShown, Ask::None, {E{E::UpdateIcon}}},
        {"found minimised: hidden, icon first", Mem().m, See().Found(kW, true).l, kCheck, stHidden, Ask::Hide,
         {E{E::UpdateIcon}, E{E::Hide}}},
        {"gone, OnTBClose 0", Mem().Held().State(stShown).m, See().l, kCheck, stNotRunning, Ask::None, {E{E::UpdateIcon}}},
        {"a start that waited: launched once the old copy ended", Mem().GoneAgo(3000).State(stShown).Asked(Ask::AwaitExit, 3000).m,
         See().l, kCheck, stShown, Ask::Launch, {E{E::Launch, plat::kSwShowNormal}}},
        {"gone, OnTBClose 1: restart at once", Mem().Held().State(stShown).m, See().OnTBClose(1).l, kCheck, stShown,
         Ask::Launch, {E{E::Launch, plat::kSwShowNormal}}},
        {"gone, OnTBClose 1, the old copy still runs: wait for it", Mem().Held().State(stShown).m,
         See().OnTBClose(1).Runs().l, kCheck, stShown, Ask::AwaitExit, {}},
        {"gone, OnTBClose 3: restart hidden", Mem().Held().State(stShown).m, See().OnTBClose(3).l, kCheck, stHidden,
         Ask::LaunchHidden, {E{E::Launch, plat::kSwHide}, E{E::UpdateIcon}, E{E::KeepHiddenOn}}},
        {"gone, OnTBClose 2: the agent ends", Mem().Held().State(stShown).m, See().OnTBClose(2).l, kCheck,
         stNotRunning, Ask::None, {E{E::EndAgent}, E{E::UpdateIcon}}},
        {"gone, any other value: nothing", Mem().Held().State(stShown).m, See().OnTBClose(7).l, kCheck, stNotRunning,
         Ask::None, {E{E::UpdateIcon}}},
        {"gone after a close through the agent", Mem().Held().Disarmed().State(stNotRunning).m, See().OnTBClose(1).l,
         kCheck, stNotRunning, Ask::None, {}},
        {"gone, seen by a refresh: the action decides", Mem().Held().State(stShown).m, See().OnTBClose(1).l, kRefresh,
         stNotRunning, Ask::None, {E{E::UpdateIcon}}},
        {"gone while kept hidden: the timer ends", Mem().Held().Keeping().State(stHidden).m, See().l, kCheck,
         stNotRunning, Ask::None, {E{E::KeepHiddenOff}, E{E::UpdateIcon}}},
        {"starting, the program runs: the wish holds", Mem().State(stShown).Asked(Ask::Launch, 5000).m, See().Runs().l,
         kCheck, stShown, Ask::Launch, {}},
        {"starting, the program ended: not running, no reaction", Mem().State(stShown).Asked(Ask::Launch, 5000).m,
         See().OnTBClose(1).l, kCheck, stNotRunning, Ask::None, {E{E::UpdateIcon}}},
        {"starting past the limit", Mem().State(stShown).Asked(Ask::Launch, kStartingLimitMs).m, See().l, kCheck,
         stNotRunning, Ask::None, {E{E::UpdateIcon}}},
        {"hidden start ends without a window: the timer ends", Mem().Keeping().State(stHidden).Asked(Ask::LaunchHidden, 100).m,
         See().l, kCheck, stNotRunning, Ask::None, {E{E::KeepHiddenOff}, E{E::UpdateIcon}}},
        {"started hidden, shown by a click meanwhile: shown when it appears",
         Mem().State(stShown).Asked(Ask::LaunchHidden, 100).m, See().Found(kW, false, false).l, kCheck, stShown,
         Ask::Show, {E{E::Show, plat::kSwShow}, E{E::UpdateIcon}}},
        {"a restart waits while the old copy runs", Mem().State(stShown).Asked(Ask::AwaitExit, 1000).m, See().Runs().l,
         kCheck, stShown, Ask::AwaitExit, {}},
        {"a restart launches once the old copy ended", Mem().State(stHidden).Asked(Ask::AwaitExit, 1000).m, See().l,
         kCheck, stHidden, Ask::LaunchHidden,
         {E{E::UpdateIcon}, E{E::Launch, plat::kSwHide}, E{E::KeepHiddenOn}}},
        {"a restart launches after its limit", Mem().State(stShown).Asked(Ask::AwaitExit, kAwaitExitLimitMs).m,
         See().Runs().l, kCheck, stShown, Ask::Launch, {E{E::Launch, plat::kSwShowNormal}}},
        {"a restart is not launched by a user's action", Mem().State(stShown).Asked(Ask::AwaitExit, 1000).m, See().l,
         kRefresh, stShown, Ask::AwaitExit, {}},
    };
    for (const TableRow& r : rows) Expect(r, Decide(r.before, r.look, r.event));
}

// The compose window ends in "- Thunderbird" as an older version's main window does. Left alone by the main window
// of its own program, it is that program's other window: not held (a click asks for the main window by a start),
// and no reaction until the program's windows are all gone.
TEST(ControllerTable, OnlyTheOtherWindowsOfTheProgramAreLeft) {
    const TableRow rows[] = {
        {"its main window closed, its compose window left", Mem().Held().State(stShown).m,
         See().OnTBClose(1).FoundOther(kOther, 5).l, kCheck, stNotRunning, Ask::None, {E{E::UpdateIcon}}, 1},
        {"still so at the next check", Mem().MainWas().State(stNotRunning).m, See().OnTBClose(1).FoundOther(kOther, 5).l,
         kCheck, stNotRunning, Ask::None, {}, 1},
        {"then the compose window closes too: gone, the reaction", Mem().MainWas().State(stNotRunning).m,
         See().OnTBClose(1).l, kCheck, stShown, Ask::Launch, {E{E::UpdateIcon}, E{E::Launch, plat::kSwShowNormal}}},
        {"a start meanwhile waits for the main window", Mem().MainWas().State(stShown).Asked(Ask::Launch, 100).m,
         See().FoundOther(kOther, 5).Runs().l, kCheck, stShown, Ask::Launch, {}},
        {"an older version's only window is its main window", Mem().m, See().FoundOther(kOther, 6).l, kCheck, stShown,
         Ask::None, {E{E::UpdateIcon}}, 1},
        {"another program's such window is held as before", Mem().Held().State(stShown).m,
         See().FoundOther(kOther, 6).l, kCheck, stShown, Ask::None, {}, 1},
    };
    for (const TableRow& r : rows) {
        const TbStep step = Decide(r.before, r.look, r.event);
        Expect(r, step);
        EXPECT_EQ(step.memory.Window != plat::NoWindow, r.state == stShown && r.ask == Ask::None) << r.name;
    }
}

// An update, an add-on install or the troubleshoot mode: the program's own updater ends it and starts its new copy.
// That is waited for, not reacted to; a plain close still gets its reaction at once.
TEST(ControllerTable, ThunderbirdsOwnRestart) {
    const TableRow rows[] = {
        {"gone while its updater runs, OnTBClose 2: waits", Mem().Held().State(stShown).m, See().OnTBClose(2).Updater().l,
         kCheck, stShown, Ask::AwaitRestart, {}},
        {"gone while its updater runs, OnTBClose 1: no launch racing it", Mem().Held().State(stHidden).m,
         See().OnTBClose(1).Updater().Runs().l, kCheck, stHidden, Ask::AwaitRestart, {}},
        {"gone while its updater runs, OnTBClose 0: nothing to wait for", Mem().Held().State(stShown).m,
         See().Updater().l, kCheck, stNotRunning, Ask::None, {E{E::UpdateIcon}}},
        {"the new copy's window appears: held, no reaction", Mem().Armed().State(stShown).Asked(Ask::AwaitRestart, 3000).m,
         See().OnTBClose(2).Found(kOther).l, kCheck, stShown, Ask::None, {}, 1},
        {"still updating", Mem().Armed().State(stShown).Asked(Ask::AwaitRestart, 3000).m, See().OnTBClose(2).Updater().l,
         kCheck, stShown, Ask::AwaitRestart, {}},
        {"the new copy starting without a window yet", Mem().Armed().State(stShown).Asked(Ask::AwaitRestart, 3000).m,
         See().OnTBClose(2).Runs().l, kCheck, stShown, Ask::AwaitRestart, {}},
        {"the updater ended and nothing runs: the reaction", Mem().Armed().State(stShown).Asked(Ask::AwaitRestart, 3000).m,
         See().OnTBClose(2).l, kCheck, stNotRunning, Ask::None, {E{E::EndAgent}, E{E::UpdateIcon}}},
        {"past its time: the reaction", Mem().Armed().State(stShown).Asked(Ask::AwaitRestart, kRestartLimitMs).m,
         See().OnTBClose(1).Updater().l, kCheck, stShown, Ask::Launch, {E{E::Launch, plat::kSwShowNormal}}},
        {"a plain close: the reaction at once", Mem().Held().State(stShown).m, See().OnTBClose(2).Runs().l, kCheck,
         stNotRunning, Ask::None, {E{E::EndAgent}, E{E::UpdateIcon}}},
    };
    for (const TableRow& r : rows) Expect(r, Decide(r.before, r.look, r.event));
}

// A window on another virtual desktop is visible but cloaked: not on screen for the user, so the look before a
// click counts it hidden and the click brings it to the user.
TEST(ControllerTable, ACloakedWindowIsNotOnScreen) {
    const TableRow rows[] = {
        {"cloaked", Mem().Held().State(stShown).m, See().Held().Cloaked().l, kRefresh, stHidden, Ask::None, {E{E::UpdateIcon}}},
        {"not cloaked", Mem().Held().State(stShown).m, See().Held().l, kRefresh, stShown, Ask::None, {}},
        {"minimised and cloaked", Mem().Held().State(stShown).m, See().Held(true).Cloaked().l, kRefresh, stHidden,
         Ask::Hide, {E{E::UpdateIcon}, E{E::Hide}}},
    };
    for (const TableRow& r : rows) Expect(r, Decide(r.before, r.look, r.event));
}

// The user's commands, as the menu, a click or the hotkey give them.
TEST(ControllerTable, Commands) {
    const TbEvent launch{TbEvent::Launch, plat::kSwShowNormal}, hide{TbEvent::Hide, 0}, minimize{TbEvent::Minimize, 0},
        restore{TbEvent::Restore, 0}, close{TbEvent::Close, 0}, startHidden{TbEvent::StartHidden, 0};
    const TableRow rows[] = {
        // The icon first: starting a program may let other messages through, a "TaskbarCreated" among them.
        {"launch", Mem().m, See().l, launch, stShown, Ask::Launch, {E{E::UpdateIcon}, E{E::Launch, plat::kSwShowNormal}}},
        {"launch, AlwaysMax", Mem().m, See().Max().l, launch, stShown, Ask::Launch,
         {E{E::UpdateIcon}, E{E::Launch, plat::kSwShowMaximized}}},
        // Right after its window went its process may still be ending: the start waits for it (a check launches).
        {"launch right after it closed, its old copy still ending", Mem().GoneAgo(1000).m, See().Runs().l, launch, stShown,
         Ask::AwaitExit, {E{E::UpdateIcon}}},
        {"hidden start right after it closed", Mem().GoneAgo(1000).m, See().Runs().l, startHidden, stHidden,
         Ask::AwaitExit, {E{E::UpdateIcon}, E{E::KeepHiddenOn}}},
        {"launch right after it closed, its copy ended", Mem().GoneAgo(1000).m, See().l, launch, stShown, Ask::Launch,
         {E{E::UpdateIcon}, E{E::Launch, plat::kSwShowNormal}}},
        {"launch long after it closed", Mem().GoneAgo(kAwaitExitLimitMs).m, See().Runs().l, launch, stShown, Ask::Launch,
         {E{E::UpdateIcon}, E{E::Launch, plat::kSwShowNormal}}},
        {"launch while it runs: handed to it", Mem().Held().State(stShown).m, See().l, launch, stShown, Ask::None,
         {E{E::Launch, plat::kSwShowNormal}}},
        {"hidden start", Mem().m, See().Max().l, startHidden, stHidden, Ask::LaunchHidden,
         {E{E::UpdateIcon}, E{E::Launch, plat::kSwHide}, E{E::KeepHiddenOn}}},
        {"minimise", Mem().Held().State(stShown).m, See().l, minimize, stHidden, Ask::Minimize,
         {E{E::Minimize}, E{E::UpdateIcon}}},
        {"minimise while starting: kept hidden when it appears", Mem().State(stShown).Asked(Ask::Launch, 10).m, See().l,
         minimize, stHidden, Ask::Launch, {E{E::KeepHiddenOn}, E{E::UpdateIcon}}},
        {"minimise with no window", Mem().State(stShown).m, See().l, minimize, stHidden, Ask::None, {E{E::UpdateIcon}}},
        {"hide", Mem().Held().State(stShown).m, See().l, hide, stHidden, Ask::Hide, {E{E::UpdateIcon}, E{E::Hide}}},
        // Hidden without a minimise (a hidden start), maximised or not: shown as it was.
        {"restore a hidden window", Mem().Held().State(stHidden).m, See().l, restore, stShown, Ask::Show,
         {E{E::Show, plat::kSwShow}, E{E::UpdateIcon}}},
        {"restore a minimised window", Mem().Held().State(stHidden).m, See().Held(true, false).l, restore, stShown,
         Ask::Show, {E{E::Show, plat::kSwRestore}, E{E::UpdateIcon}}},
        {"restore, AlwaysMax", Mem().Held().State(stHidden).m, See().Max().l, restore, stShown, Ask::Show,
         {E{E::Show, plat::kSwMaximize}, E{E::UpdateIcon}}},
        {"restore while starting: shown when it appears", Mem().State(stHidden).Asked(Ask::LaunchHidden, 10).m, See().l,
         restore, stShown, Ask::LaunchHidden, {E{E::UpdateIcon}}},
        {"close", Mem().Held().State(stShown).m, See().l, close, stNotRunning, Ask::Close,
         {E{E::Close}, E{E::UpdateIcon}}},
        {"close while kept hidden", Mem().Held().Keeping().State(stHidden).m, See().l, close, stNotRunning, Ask::Close,
         {E{E::Close}, E{E::KeepHiddenOff}, E{E::UpdateIcon}}},
        {"close with no window", Mem().State(stShown).m, See().l, close, stNotRunning, Ask::None, {E{E::UpdateIcon}}},
        {"a close the system dropped: told, nothing else", Mem().Held().State(stShown).m, See().Exists().l,
         TbEvent{TbEvent::CloseDropped, 0}, stShown, Ask::None, {E{E::TellRefused}}},
        {"a close that found the window gone", Mem().Held().State(stShown).m, See().l, TbEvent{TbEvent::CloseDropped, 0},
         stNotRunning, Ask::None, {E{E::UpdateIcon}}},
        {"a launch refused", Mem().State(stShown).Asked(Ask::Launch, 0).m, See().l, TbEvent{TbEvent::LaunchRefused, 0},
         stNotRunning, Ask::None, {E{E::UpdateIcon}, E{E::TellLaunchFailed}}},
        // An elevated agent whose desktop shell could not start it: nothing started, said once per run.
        {"a launch as the desktop's user refused", Mem().State(stShown).Asked(Ask::Launch, 0).m, See().l,
         TbEvent{TbEvent::LaunchRefused, kRefusedAsDesktopUser}, stNotRunning, Ask::None,
         {E{E::UpdateIcon}, E{E::TellDesktopLaunchFailed}}},
        {"a hidden start refused so again: not told again", Mem().DesktopTold().Keeping().State(stHidden).Asked(Ask::LaunchHidden, 0).m,
         See().l, TbEvent{TbEvent::LaunchRefused, kRefusedAsDesktopUser}, stNotRunning, Ask::None,
         {E{E::KeepHiddenOff}, E{E::UpdateIcon}}},
        {"write mail refused so: told, Thunderbird as it was", Mem().Held().State(stShown).m, See().l,
         TbEvent{TbEvent::OpenRefused, 0}, stShown, Ask::None, {E{E::TellDesktopLaunchFailed}}},
        {"write mail refused so, told before: nothing", Mem().DesktopTold().State(stNotRunning).m, See().l,
         TbEvent{TbEvent::OpenRefused, 0}, stNotRunning, Ask::None, {}},
        {"write mail", Mem().Held().State(stShown).m, See().l, TbEvent{TbEvent::WriteMail, 0}, stShown, Ask::None,
         {E{E::Compose}}},
    };
    for (const TableRow& r : rows) Expect(r, Decide(r.before, r.look, r.event));
}

// A request the window has not done yet: a busy window gets its time; a refusal is told once and ends when the
// window does what it left undone. A close is told apart from Thunderbird's own unload work by time.
TEST(ControllerTable, RequestsInFlightAndTheirVerdicts) {
    const TableRow rows[] = {
        {"minimise asked, busy for 5 s: not refused", Mem().Held().State(stHidden).Asked(Ask::Minimize, 5000).m,
         See().Held().l, kCheck, stHidden, Ask::Minimize, {}},
        {"minimise asked, undone past its time: refused, told", Mem().Held().State(stHidden).Asked(Ask::Minimize, kRequestLimitMs).m,
         See().Held().l, kCheck, stShown, Ask::None, {E{E::TellRefused}, E{E::UpdateIcon}}},
        {"refused, told before: not told again", Mem().Held().Told().State(stHidden).Asked(Ask::Minimize, kRequestLimitMs).m,
         See().Held().l, kCheck, stShown, Ask::None, {E{E::UpdateIcon}}},
        {"undone past its time, but hung: waits", Mem().Held().State(stHidden).Asked(Ask::Minimize, 3 * kRequestLimitMs).m,
         See().Held().Hung().l, kCheck, stHidden, Ask::Minimize, {}},
        {"a refused minimise done after all: the refusal ends, hidden",
         Mem().Held().RefusingNow(Ask::Minimize).State(stShown).m, See().Held(true).l, kCheck, stHidden, Ask::Hide,
         {E{E::UpdateIcon}, E{E::Hide}}},
        {"a window that refused to hide, minimised: not asked again",
         Mem().Held().RefusingNow(Ask::Hide).State(stShown).m, See().Held(true).l, kCheck, stHidden, Ask::None,
         {E{E::UpdateIcon}}},
        {"close answered, unloading: still the close asked for", Mem().Held().Disarmed().State(stNotRunning).Asked(Ask::Close, kCloseStayMs - 1).Answered().m,
         See().Held().l, kCheck, stShown, Ask::Close, {E{E::UpdateIcon}}, 0},
        {"close answered, still there long after: told to stay", Mem().Held().Disarmed().State(stNotRunning).Asked(Ask::Close, kCloseStayMs).Answered().m,
         See().Held().l, kCheck, stShown, Ask::None, {E{E::UpdateIcon}}, 1},
        {"close answered, its question open: it may still go", Mem().Held().Disarmed().State(stShown).Asked(Ask::Close, 3 * kCloseStayMs).Answered().m,
         See().Held().Disabled().l, kCheck, stShown, Ask::Close, {}, 0},
        {"close not answered: it may still go", Mem().Held().Disarmed().State(stShown).Asked(Ask::Close, 3 * kCloseStayMs).m,
         See().Held().l, kCheck, stShown, Ask::Close, {}, 0},
        // Shown through the agent and minimised by its user before a check saw it shown: hidden, as any minimise.
        {"show asked of a hidden window, seen minimised: minimised by its user", Mem().Held().State(stShown).Asked(Ask::Show, 50).m,
         See().Held(true).l, kCheck, stHidden, Ask::Hide, {E{E::UpdateIcon}, E{E::Hide}}},
        {"show asked of a minimised window, still minimised: not done yet",
         Mem().Held().State(stShown).Asked(Ask::Show, 50).FromMinimized().m, See().Held(true).l, kCheck, stShown, Ask::Show, {}},
        {"show asked of a hidden window, still hidden: not done yet", Mem().Held().State(stShown).Asked(Ask::Show, 50).m,
         See().Held(false, false).l, kCheck, stShown, Ask::Show, {}},
        {"close answered, gone: no reaction", Mem().Held().Disarmed().State(stShown).Asked(Ask::Close, 2000).Answered().m,
         See().OnTBClose(1).l, kCheck, stNotRunning, Ask::None, {E{E::UpdateIcon}}, 0},
    };
    for (const TableRow& r : rows) Expect(r, Decide(r.before, r.look, r.event));
}

// The agent's start, the start action after its delay and the agent's own end, each on Thunderbird as the look just
// found it.
TEST(ControllerTable, TheStartActionAndTheAgentsEnd) {
    const TbEvent shownStart{TbEvent::StartDue, 1}, hiddenStart{TbEvent::StartDue, 2}, endAndClose{TbEvent::AgentEnds, 1},
        end{TbEvent::AgentEnds, 0}, agentShown{TbEvent::AgentStarts, 1}, agentHidden{TbEvent::AgentStarts, 2},
        agentNothing{TbEvent::AgentStarts, 0};
    const TableRow rows[] = {
        {"agent starts, OnStart 1: launched, the icon first", Mem().m, See().l, agentShown, stShown, Ask::Launch,
         {E{E::UpdateIcon}, E{E::Launch, plat::kSwShowNormal}}},
        {"agent starts, OnStart 2: started hidden", Mem().m, See().l, agentHidden, stHidden, Ask::LaunchHidden,
         {E{E::UpdateIcon}, E{E::Launch, plat::kSwHide}, E{E::KeepHiddenOn}}},
        {"agent starts, OnStart 0: nothing", Mem().m, See().StartDelay(5000).l, agentNothing, stNotRunning, Ask::None, {}},
        {"agent starts with a delay: the action waits for it", Mem().m, See().StartDelay(5000).l, agentHidden,
         stNotRunning, Ask::None, {E{E::StartDelay, 5000}}},
        {"agent starts, Thunderbird runs: taken up as it is, no delay", Mem().Held().State(stHidden).m,
         See().StartDelay(5000).l, agentShown, stHidden, Ask::None, {}},
        {"agent starts, Thunderbird starting by itself: nothing", Mem().State(stShown).Asked(Ask::Launch, 10).m, See().l,
         agentHidden, stShown, Ask::Launch, {}},
        {"hidden start, not running", Mem().m, See().l, hiddenStart, stHidden, Ask::LaunchHidden,
         {E{E::UpdateIcon}, E{E::Launch, plat::kSwHide}, E{E::KeepHiddenOn}}},
        {"hidden start, the user has it on screen: left so", Mem().Held().State(stShown).m, See().l, hiddenStart,
         stShown, Ask::None, {}},
        {"shown start, running: handed to the running copy", Mem().Held().State(stShown).m, See().l, shownStart,
         stShown, Ask::None, {E{E::Launch, plat::kSwShowNormal}}},
        {"end, hidden: given back", Mem().Held().State(stHidden).m, See().l, end, stShown, Ask::Show,
         {E{E::Show, plat::kSwShow}, E{E::UpdateIcon}}},
        {"end and close, hidden: shown first, so its question is seen", Mem().Held().State(stHidden).m, See().Held(true, false).l,
         endAndClose, stNotRunning, Ask::Close,
         {E{E::Show, plat::kSwRestore}, E{E::UpdateIcon}, E{E::Close}, E{E::UpdateIcon}}},
        {"end and close, shown", Mem().Held().State(stShown).m, See().l, endAndClose, stNotRunning, Ask::Close,
         {E{E::Close}, E{E::UpdateIcon}}},
        {"end and close, not running", Mem().m, See().l, endAndClose, stNotRunning, Ask::None, {}},
    };
    for (const TableRow& r : rows) Expect(r, Decide(r.before, r.look, r.event));
}

// Windows asks whether the session may end, then closes Thunderbird itself: nothing acts on Thunderbird until it
// says the end was cancelled, and from then on everything does again.
TEST(ControllerTable, TheSessionsEnd) {
    const TbEvent ends{TbEvent::SessionEnds, 1}, cancelled{TbEvent::SessionEnds, 0};
    const TableRow rows[] = {
        {"asked: nothing acts yet", Mem().Held().State(stHidden).m, See().l, ends, stHidden, Ask::None, {}, 1},
        {"its window gone, OnTBClose 1: no restart", Mem().Held().SessionEnding().State(stShown).m, See().OnTBClose(1).l,
         kCheck, stShown, Ask::None, {}, 1},
        {"OnTBClose 2: the agent does not end by itself", Mem().Held().SessionEnding().State(stShown).m,
         See().OnTBClose(2).l, kCheck, stShown, Ask::None, {}, 1},
        {"a click starts nothing", Mem().SessionEnding().m, See().l, TbEvent{TbEvent::Launch, plat::kSwShowNormal},
         stNotRunning, Ask::None, {}},
        {"a click shows nothing", Mem().Held().SessionEnding().State(stHidden).m, See().l, TbEvent{TbEvent::Restore, 0},
         stHidden, Ask::None, {}},
        {"the keep-hidden timer hides nothing", Mem().Held().Keeping().SessionEnding().State(stHidden).m, See().l, kTick,
         stHidden, Ask::None, {}},
        {"the delayed start action starts nothing", Mem().SessionEnding().m, See().l, TbEvent{TbEvent::StartDue, 2},
         stNotRunning, Ask::None, {}},
        {"the agent's end gives nothing back and closes nothing", Mem().Held().SessionEnding().State(stHidden).m,
         See().Held(true, false).l, TbEvent{TbEvent::AgentEnds, 1}, stHidden, Ask::None, {}},
        {"cancelled: nothing else happens", Mem().Held().State(stShown).m, See().l, cancelled,
         stShown, Ask::None, {}, 1},
    };
    for (const TableRow& r : rows) Expect(r, Decide(r.before, r.look, r.event));
    // The fact itself: set by the question, ended by the cancel.
    EXPECT_TRUE(Decide(Mem().m, See().l, ends).memory.SessionEnding);
    EXPECT_FALSE(Decide(Mem().SessionEnding().m, See().l, cancelled).memory.SessionEnding);
    // A close asked before is still answered, so a Thunderbird told to stay is told apart after a cancel.
    const TbStep answered = Decide(Mem().Held().SessionEnding().Asked(Ask::Close, 10).m, See().l, TbEvent{TbEvent::CloseAnswered, kW});
    EXPECT_TRUE(answered.memory.Pending.answered);
    // After the cancel, a check that finds Thunderbird gone reacts as always.
    const TbStep after = Decide(Decide(Mem().Held().SessionEnding().State(stShown).m, See().l, cancelled).memory,
                                See().OnTBClose(2).l, kCheck);
    EXPECT_EQ(Names(after.effects), Names({E{E::EndAgent}, E{E::UpdateIcon}}));
}

// The keep-hidden timer's tick.
TEST(ControllerTable, KeepHiddenTick) {
    const TableRow rows[] = {
        {"restored through the agent: the timer ends", Mem().Held().Keeping().RestoredFlag().State(stShown).m,
         See().l, kTick, stShown, Ask::None, {E{E::KeepHiddenOff}}},
        {"a window on screen is hidden", Mem().Held().Keeping().State(stHidden).m, See().l, kTick, stHidden, Ask::Hide,
         {E{E::UpdateIcon}, E{E::Hide}}},
        {"a hidden window is asked nothing", Mem().Held().Keeping().State(stHidden).m, See().Held(false, false).l, kTick,
         stHidden, Ask::None, {}},
        {"no window yet: the wish holds", Mem().Keeping().State(stHidden).Asked(Ask::LaunchHidden, 10).m, See().l,
         kTick, stHidden, Ask::LaunchHidden, {E{E::UpdateIcon}}},
        // Settled: Thunderbird is free to show itself (its own shortcut, its new-mail notification).
        {"hidden for a while: settled", Mem().Held().Keeping(20000).HiddenFor(kKeepHiddenSettledMs).State(stHidden).m,
         See().Held(false, false).l, kTick, stHidden, Ask::None, {E{E::KeepHiddenOff}}},
        {"hidden, not long enough", Mem().Held().Keeping(20000).HiddenFor(kKeepHiddenSettledMs - 1).State(stHidden).m,
         See().Held(false, false).l, kTick, stHidden, Ask::None, {}},
        {"shown by itself before it settled: hidden", Mem().Held().Keeping(20000).HiddenFor(5000).State(stHidden).m,
         See().l, kTick, stHidden, Ask::Hide, {E{E::UpdateIcon}, E{E::Hide}}},
        {"long after the start: settled", Mem().Held().Keeping(kKeepHiddenLimitMs).State(stHidden).m, See().l, kTick,
         stHidden, Ask::None, {E{E::KeepHiddenOff}}},
        {"no window long after the start: the timer ends", Mem().Keeping(kKeepHiddenLimitMs).State(stHidden).m,
         See().l, kTick, stHidden, Ask::None, {E{E::KeepHiddenOff}}},
    };
    for (const TableRow& r : rows) Expect(r, Decide(r.before, r.look, r.event));
}

}  // namespace
