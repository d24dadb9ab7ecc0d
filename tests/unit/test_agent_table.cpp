// The controller's decisions as rows: (memory, look, event) -> (memory, effects), without any platform. Each row
// states the whole memory the step leaves: a fact the step was not to touch is checked too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatAgent.h"
#include "uController.h"

namespace {

// Two handles that differ from each other, so a step that holds or refuses the wrong window fails
// its row.
constexpr plat::Window kW = 10, kOther = 11;
// Large enough that the greatest age in the rows, 60000 ms, can be subtracted from an unsigned
// time without wrapping: 100000 - 60000 = 40000. The results also stay clear of 0, which Describe
// treats as a time that was not set.
constexpr std::uint32_t kNow = 100000;

// The memory of a row, built from its few facts.
struct Mem {
    // The builders write into this memory and return *this, so a chain works from left to right
    // and a later call overwrites an earlier one: Held().Disarmed() ends disarmed, while the
    // reverse order would end armed.
    TbMemory m;
    Mem() = default;
    Mem& State(std::uint8_t s) { m.State = s; return *this; }
    // Holds kW, found earlier (so the reaction to its going is armed).
    Mem& Held() { m.Window = kW; m.WindowProcess = 5; m.MainProcess = 5; m.IgnoreClose = false; return *this; }
    // Process 5 showed a main window by its full title; none is held now.
    Mem& MainWas() { m.MainProcess = 5; m.IgnoreClose = false; return *this; }
    // Replaces Pending as a whole, so Answered() and FromMinimized() have to come after it in a
    // chain. Ages are relative: Asked(Ask::Launch, 5000) stores 100000 - 5000 = 95000.
    Mem& Asked(Ask ask, std::uint32_t ago) { m.Pending = {ask, kNow - ago, false}; return *this; }
    Mem& Answered() { m.Pending.answered = true; return *this; }
    // Tells a Show asked of a minimised window from one asked of a hidden window. If the window is
    // seen minimised 50 ms later, the first request is simply not done yet, while in the second
    // case the user has minimised the window since.
    Mem& FromMinimized() { m.Pending.fromMinimized = true; return *this; }
    // The keep-hidden timer runs, started this long ago.
    Mem& Keeping(std::uint32_t ago = 1000) { m.KeepingHidden = true; m.KeepSince = kNow - ago; return *this; }
    // The tick hid its window this long ago, and it has stayed hidden since.
    Mem& HiddenFor(std::uint32_t ms) { m.HiddenSince = kNow - ms; return *this; }
    // With IgnoreClose set, a window that goes gets no reaction, whatever onTBClose says. A close
    // asked for through the agent leaves the memory so. It has to follow Held(), which arms the
    // memory.
    Mem& Disarmed() { m.IgnoreClose = true; return *this; }
    // Arms the memory without a held window, as it stands after a loss that has had no launch, or
    // while Thunderbird's own restart is awaited.
    Mem& Armed() { m.IgnoreClose = false; return *this; }
    // Its window was found gone this long ago.
    Mem& GoneAgo(std::uint32_t ms) { m.GoneAt = kNow - ms; return *this; }
    // Takes the handle from m.Window, so it works only after Held(). Refuses() below names the
    // handle itself and suits the expected side.
    Mem& RefusingNow(Ask what) { m.Refusing = m.Window; m.Refused = what; return *this; }
    // The user has been told once that Thunderbird leaves requests undone. A later refusal then
    // still corrects the state but tells nothing.
    Mem& Told() { m.RefusalTold = true; return *this; }
    // The same once-only rule for a launch that the desktop shell refused. It is kept apart from
    // RefusalTold, so one message does not silence the other.
    Mem& DesktopTold() { m.DesktopLaunchTold = true; return *this; }
    // Thunderbird was shown through the agent. A keep-hidden tick that meets this with the window
    // shown ends its timer instead of hiding the window again.
    Mem& RestoredFlag() { m.Restored = true; return *this; }
    // While this is set, checks, ticks and the user's commands leave both the memory and
    // Thunderbird alone; just the cancel clears it.
    Mem& SessionEnding() { m.SessionEnding = true; return *this; }
    // The facts a step leaves, at the times it leaves them (kNow is the look's time unless a row says Later).
    Mem& Holds(plat::Window w, std::uint32_t process) { m.Window = w; m.WindowProcess = process; return *this; }
    Mem& Main(std::uint32_t process) { m.MainProcess = process; return *this; }
    // Takes the moment itself where Asked() takes an age. In the expected memory this shows
    // whether a step kept the old time, such as kNow - 5000, or began a new request at kNow.
    Mem& AskedAt(Ask ask, std::uint32_t at) { m.Pending = {ask, at, false}; return *this; }
    Mem& KeepingSince(std::uint32_t at) { m.KeepingHidden = true; m.KeepSince = at; return *this; }
    // For a timer that has ended: KeepingHidden stays false while the start time is left behind.
    // Rows that end the timer expect this leftover, since the whole memory is compared.
    Mem& KeptSince(std::uint32_t at) { m.KeepSince = at; return *this; }
    Mem& HiddenSinceAt(std::uint32_t at) { m.HiddenSince = at; return *this; }
    Mem& GoneAtTime(std::uint32_t at) { m.GoneAt = at; return *this; }
    Mem& Refuses(plat::Window w, Ask what) { m.Refusing = w; m.Refused = what; return *this; }
};

// Indexed by the numeric value of Ask, so the names have to stay in the order of that enum; a new
// value needs its name in the same place.
const char* const kAskNames[] = {"None", "Launch", "LaunchHidden", "AwaitExit", "Minimize", "Hide", "Show", "Close", "AwaitRestart"};
// Indexed by the state's value, with "0" filling the place of a value that is no state. The mask
// in Describe keeps the index within these four entries.
const char* const kStateNames[] = {"0", "stNotRunning", "stHidden", "stShown"};

// Writes a time as a row would: 95000 becomes "kNow - 5000" and 100000 becomes "kNow". A failing
// row can then be compared with its source without arithmetic.
std::string At(std::uint32_t t) {
    if (t == kNow) return "kNow";
    // Small values are printed plainly, since 0 stands for an unset time and "kNow - 100000" would
    // hide that.
    if (t < 1000) return std::to_string(t);
    // The comparison picks the direction of the subtraction; with unsigned times the wrong one
    // would wrap to a huge number.
    return t > kNow ? "kNow + " + std::to_string(t - kNow) : "kNow - " + std::to_string(kNow - t);
}
std::string WindowName(plat::Window w) { return w == kW ? "kW" : w == kOther ? "kOther" : std::to_string(w); }

// A memory as the builder that makes it: what a failing row prints, so expected and found read alike.
std::string Describe(const TbMemory& m) {
    // Facts at their plain value are left out, so an untouched memory reads "Mem()" and each part
    // that follows is a difference worth looking at.
    std::string e = "Mem()";
    // The short form needs all four facts to agree. After a close through the agent IgnoreClose is
    // true, so the same window reads ".Holds(kW, 5).Main(5)" instead, which is how the expected
    // memories of the close rows are written.
    if (m.Window == kW && m.WindowProcess == 5 && m.MainProcess == 5 && !m.IgnoreClose) {
        e += ".Held()";
    } else {
        // Either fact alone is enough to print, so a process id left behind after its window was
        // let go shows up.
        if (m.Window != plat::NoWindow || m.WindowProcess != 0)
            e += ".Holds(" + WindowName(m.Window) + ", " + std::to_string(m.WindowProcess) + ")";
        if (m.MainProcess != 0) e += ".Main(" + std::to_string(m.MainProcess) + ")";
        if (!m.IgnoreClose) e += ".Armed()";
    }
    if (m.State != stNotRunning) e += std::string(".State(") + kStateNames[m.State & 3] + ")";
    if (m.Restored) e += ".RestoredFlag()";
    // A request time without a request is printed too. A step that ended a request but forgot to
    // reset its time would show as AskedAt(Ask::None, ...).
    if (m.Pending.ask != Ask::None || m.Pending.since != 0)
        e += std::string(".AskedAt(Ask::") + kAskNames[static_cast<int>(m.Pending.ask)] + ", " + At(m.Pending.since) + ")";
    if (m.Pending.answered) e += ".Answered()";
    if (m.Pending.fromMinimized) e += ".FromMinimized()";
    // The two forms tell a running timer from an ended one whose start time remains: KeepingSince
    // against KeptSince.
    if (m.KeepingHidden)
        e += ".KeepingSince(" + At(m.KeepSince) + ")";
    else if (m.KeepSince != 0)
        e += ".KeptSince(" + At(m.KeepSince) + ")";
    if (m.HiddenSince != 0) e += ".HiddenSinceAt(" + At(m.HiddenSince) + ")";
    // Prints when just one of the pair is set, as after a dropped close, which notes the window kW
    // with Ask::None.
    if (m.Refusing != plat::NoWindow || m.Refused != Ask::None)
        e += ".Refuses(" + WindowName(m.Refusing) + ", Ask::" + kAskNames[static_cast<int>(m.Refused)] + ")";
    if (m.RefusalTold) e += ".Told()";
    if (m.DesktopLaunchTold) e += ".DesktopTold()";
    if (m.GoneAt != 0) e += ".GoneAtTime(" + At(m.GoneAt) + ")";
    if (m.SessionEnding) e += ".SessionEnding()";
    return e;
}

// What the shell saw.
struct See {
    TbLook l;
    // The time is the one fact set here; the others keep the defaults of TbLook. A check takes
    // such an empty look as no window answering, while the keep-hidden tick takes it as a window
    // on screen, so the tick rows for a hidden window have to say Held(false, false).
    See() { l.now = kNow; }
    // The setting that picks the reaction to a loss: 1 starts Thunderbird again, 3 starts it
    // hidden, 2 ends the agent. 0 does nothing, and neither does an unknown value such as 7.
    See& OnTBClose(std::uint8_t v) { l.onTBClose = v; return *this; }
    See& Max() { l.alwaysMax = true; return *this; }
    // The window already held answers. Without arguments it is plainly on screen; Held(true) is
    // minimised, and Held(false, false) is hidden without being minimised.
    See& Held(bool minimized = false, bool visible = true) { l.held = true; l.minimized = minimized; l.visible = visible; return *this; }
    // A window the search came up with, not yet held. Its process is 6 where Held() in the memory
    // uses 5, so a row shows whether the step took over the new owner or kept the old one.
    See& Found(plat::Window w, bool minimized = false, bool visible = true) {
        l.found = w; l.foundProcess = 6; l.placementRead = true; l.minimized = minimized; l.visible = visible; return *this;
    }
    // Found only for want of a main window ("- Thunderbird"), owned by this process.
    See& FoundOther(plat::Window w, std::uint32_t process) {
        // Found() sets process 6, so the owner given by the row has to be written after it.
        Found(w);
        l.foundOther = true;
        l.foundProcess = process;
        return *this;
    }
    // A hung window gets no verdict: a minimise asked 24000 ms ago still counts as in flight,
    // though the limit is 8000 ms.
    See& Hung() { l.hung = true; return *this; }
    See& Cloaked() { l.cloaked = true; return *this; }
    // Tells Thunderbird's own restart from a plain close. With it, a loss that would have a
    // reaction is waited out as AwaitRestart.
    See& Updater() { l.updaterRuns = true; return *this; }
    // A disabled main window stands for an open question of its own, as when a close asks whether
    // to save. The wait for the close then starts over.
    See& Disabled() { l.enabled = false; return *this; }
    // The program still has a process, whether or not a window was found. It decides between
    // launching at once and waiting for the old copy to end.
    See& Runs() { l.programRuns = true; return *this; }
    // Separates the two causes of a dropped close: the window is still there and ignored it, or it
    // had gone already.
    See& Exists() { l.windowExists = true; return *this; }
    See& Later(std::uint32_t ms) { l.now += ms; return *this; }
    // The delay before the start action, in milliseconds. It matters just at the agent's start,
    // and there only if an action is set and Thunderbird is not running or starting.
    See& StartDelay(std::uint32_t ms) { l.startDelay = ms; return *this; }
};

using E = TbEffect;
using Fx = std::vector<TbEffect>;

// One call of Decide as data. The rows share nothing, so they can be moved or added freely; a row
// gives its starting memory in full and does not build on the row before it.
struct TableRow {
    const char* name;
    // Expect also compares the state in here with the new one, to see whether the icon had to be
    // updated.
    TbMemory before;
    TbLook look;
    TbEvent event;
    TbMemory after;  // the whole memory the step leaves
    // Order is part of the expectation: an icon update before a launch is a different result from
    // one after it.
    Fx effects;
};

// Indexed by the effect's kind, so the names have to follow the order of that enum. An argument of
// 0 is left out: a launch with kSwHide reads "Launch" and a normal one "Launch(1)".
std::string Name(const TbEffect& e) {
    static const char* const names[] = {"Minimize", "Hide", "Show", "Close", "Launch", "Compose", "AddressBook",
                                        "KeepHiddenOn", "KeepHiddenOff", "TellRefused", "TellLaunchFailed",
                                        "TellDesktopLaunchFailed", "UpdateIcon", "EndAgent", "StartDelay"};
    return std::string(names[e.kind]) + (e.arg ? "(" + std::to_string(e.arg) + ")" : "");
}
// Joins the effects in order, so comparing two of these texts compares the kinds, the arguments
// and the sequence at once.
std::string Names(const Fx& fx) {
    std::string out;
    for (const auto& e : fx) out += Name(e) + " ";
    return out;
}

// Takes the finished step instead of calling Decide itself, so a test can look at the step further
// before or after this check.
void Expect(const TableRow& r, const TbStep& step) {
    SCOPED_TRACE(r.name);
    // Whatever the event: a step that changes the state updates the icon, so no later event meets a stale one.
    if (step.memory.State != r.before.State) {
        // Checked apart from the row's own effects, so a row whose expected list forgot the icon
        // fails here too instead of confirming the mistake.
        EXPECT_NE(Names(step.effects).find("UpdateIcon"), std::string::npos);
    }
    // The text comes first for a readable failure, with both sides written as builder chains.
    EXPECT_EQ(Describe(step.memory), Describe(r.after));
    // The comparison of the memories themselves also covers a fact that Describe does not print.
    EXPECT_TRUE(step.memory == r.after);
    EXPECT_EQ(Names(step.effects), Names(r.effects));
}

// The three looks differ in what they may do. A check may react to a loss or launch a waiting
// restart. A refresh comes before a user's action: it brings the state up to date and leaves the
// deciding to that action. The tick keeps a hidden start hidden.
const TbEvent kCheck{TbEvent::Check, 0}, kRefresh{TbEvent::Refresh, 0}, kTick{TbEvent::KeepHiddenTick, 0};

// Thunderbird gone, found again, starting, restarting: the look's rows when no window answers.
TEST(ControllerTable, WhenTheHeldWindowIsGoneOrNoneIsHeld) {
    // A held window that no longer answers is let go together with its processes, and GoneAt is
    // set to the time of the look. A check then reacts by onTBClose. For value 1 it launches at
    // once if no process is left, and otherwise records AwaitExit and sends no effect, because a
    // start while the old copy is ending would meet that copy. State stays stShown through such a
    // restart, so the icon need not change. A refresh that finds the same loss just updates the
    // state and the icon.
    const TableRow rows[] = {
        {"never seen: nothing", Mem().m, See().l, kCheck, Mem().m, {}},
        {"found on screen", Mem().m, See().Found(kW).l, kCheck, Mem().Holds(kW, 6).Main(6).Armed().State(stShown).m,
         {E{E::UpdateIcon}}},
        {"found minimised: hidden, icon first", Mem().m, See().Found(kW, true).l, kCheck,
         Mem().Holds(kW, 6).Main(6).Armed().State(stHidden).AskedAt(Ask::Hide, kNow).m,
         {E{E::UpdateIcon}, E{E::Hide}}},
        {"gone, OnTBClose 0", Mem().Held().State(stShown).m, See().l, kCheck, Mem().Armed().GoneAtTime(kNow).m,
         {E{E::UpdateIcon}}},
        {"a start that waited: launched once the old copy ended",
         Mem().GoneAgo(3000).State(stShown).Asked(Ask::AwaitExit, 3000).m,
         See().l, kCheck, Mem().State(stShown).AskedAt(Ask::Launch, kNow).GoneAtTime(kNow - 3000).m,
         {E{E::Launch, plat::kSwShowNormal}}},
        {"gone, OnTBClose 1: restart at once", Mem().Held().State(stShown).m, See().OnTBClose(1).l, kCheck,
         Mem().State(stShown).AskedAt(Ask::Launch, kNow).GoneAtTime(kNow).m, {E{E::Launch, plat::kSwShowNormal}}},
        {"gone, OnTBClose 1, the old copy still runs: wait for it", Mem().Held().State(stShown).m,
         See().OnTBClose(1).Runs().l, kCheck, Mem().State(stShown).AskedAt(Ask::AwaitExit,
         kNow).GoneAtTime(kNow).m, {}},
        {"gone, OnTBClose 3: restart hidden", Mem().Held().State(stShown).m, See().OnTBClose(3).l, kCheck,
         Mem().State(stHidden).AskedAt(Ask::LaunchHidden, kNow).KeepingSince(kNow).GoneAtTime(kNow).m,
         {E{E::Launch, plat::kSwHide}, E{E::UpdateIcon}, E{E::KeepHiddenOn}}},
        {"gone, OnTBClose 2: the agent ends", Mem().Held().State(stShown).m, See().OnTBClose(2).l, kCheck,
         Mem().Armed().GoneAtTime(kNow).m, {E{E::EndAgent}, E{E::UpdateIcon}}},
        {"gone, any other value: nothing", Mem().Held().State(stShown).m, See().OnTBClose(7).l, kCheck,
         Mem().Armed().GoneAtTime(kNow).m, {E{E::UpdateIcon}}},
        {"gone after a close through the agent", Mem().Held().Disarmed().State(stNotRunning).m, See().OnTBClose(1).l,
         kCheck, Mem().GoneAtTime(kNow).m, {}},
        {"gone, seen by a refresh: the action decides", Mem().Held().State(stShown).m, See().OnTBClose(1).l, kRefresh,
         Mem().Armed().GoneAtTime(kNow).m, {E{E::UpdateIcon}}},
        {"gone while kept hidden: the timer ends", Mem().Held().Keeping().State(stHidden).m, See().l, kCheck,
         Mem().Armed().KeptSince(kNow - 1000).GoneAtTime(kNow).m, {E{E::KeepHiddenOff}, E{E::UpdateIcon}}},
        {"starting, the program runs: the wish holds", Mem().State(stShown).Asked(Ask::Launch, 5000).m, See().Runs().l,
         kCheck, Mem().State(stShown).AskedAt(Ask::Launch, kNow - 5000).m, {}},
        {"starting, the program ended: not running, no reaction", Mem().State(stShown).Asked(Ask::Launch, 5000).m,
         See().OnTBClose(1).l, kCheck, Mem().m, {E{E::UpdateIcon}}},
        {"starting past the limit", Mem().State(stShown).Asked(Ask::Launch, kStartingLimitMs).m, See().l, kCheck,
         Mem().m, {E{E::UpdateIcon}}},
        {"hidden start ends without a window: the timer ends",
         Mem().Keeping().State(stHidden).Asked(Ask::LaunchHidden, 100).m,
         See().l, kCheck, Mem().KeptSince(kNow - 1000).m, {E{E::KeepHiddenOff}, E{E::UpdateIcon}}},
        {"started hidden, shown by a click meanwhile: shown when it appears",
         Mem().State(stShown).Asked(Ask::LaunchHidden, 100).m, See().Found(kW, false, false).l, kCheck,
         Mem().Holds(kW, 6).Main(6).Armed().State(stShown).RestoredFlag().AskedAt(Ask::Show, kNow).m,
         {E{E::Show, plat::kSwShow}, E{E::UpdateIcon}}},
        {"a restart waits while the old copy runs", Mem().State(stShown).Asked(Ask::AwaitExit, 1000).m, See().Runs().l,
         kCheck, Mem().State(stShown).AskedAt(Ask::AwaitExit, kNow - 1000).m, {}},
        {"a restart launches once the old copy ended", Mem().State(stHidden).Asked(Ask::AwaitExit, 1000).m, See().l,
         kCheck, Mem().State(stHidden).AskedAt(Ask::LaunchHidden, kNow).KeepingSince(kNow).m,
         {E{E::UpdateIcon}, E{E::Launch, plat::kSwHide}, E{E::KeepHiddenOn}}},
        {"a restart launches after its limit", Mem().State(stShown).Asked(Ask::AwaitExit, kAwaitExitLimitMs).m,
         See().Runs().l, kCheck, Mem().State(stShown).AskedAt(Ask::Launch, kNow).m,
         {E{E::Launch, plat::kSwShowNormal}}},
        {"a restart is not launched by a user's action", Mem().State(stShown).Asked(Ask::AwaitExit, 1000).m, See().l,
         kRefresh, Mem().State(stShown).AskedAt(Ask::AwaitExit, kNow - 1000).m, {}},
    };
    // A start in flight is the other half of these rows. Launch holds while the program runs, even
    // 5000 ms on, and falls back to stNotRunning without a reaction once it does not. AwaitExit
    // becomes a launch when the old copy has ended or its limit has passed, and State picks the
    // kind: stShown launches normally, stHidden launches hidden and starts the timer.
    for (const TableRow& r : rows) Expect(r, Decide(r.before, r.look, r.event));
}

// The compose window ends in "- Thunderbird" as an older version's main window does. Left alone by the main window
// of its own program, it is that program's other window: not held (a click asks for the main window by a start),
// and no reaction until the program's windows are all gone.
TEST(ControllerTable, OnlyTheOtherWindowsOfTheProgramAreLeft) {
    // What counts is whose window is left. One owned by process 5, the process of the known main
    // window, is not held: the window is let go while MainProcess stays 5 and the memory stays
    // armed. That remembered process delays the reaction, which comes when a later check finds
    // nothing at all. A window of process 6 is held as a main window would be, but MainProcess is
    // not set to 6, since its title does not prove it to be one.
    const TableRow rows[] = {
        {"its main window closed, its compose window left", Mem().Held().State(stShown).m,
         See().OnTBClose(1).FoundOther(kOther, 5).l, kCheck, Mem().Main(5).Armed().GoneAtTime(kNow).m,
         {E{E::UpdateIcon}}},
        {"still so at the next check", Mem().MainWas().State(stNotRunning).m,
         See().OnTBClose(1).FoundOther(kOther, 5).l,
         kCheck, Mem().Main(5).Armed().m, {}},
        {"then the compose window closes too: gone, the reaction", Mem().MainWas().State(stNotRunning).m,
         See().OnTBClose(1).l, kCheck, Mem().State(stShown).AskedAt(Ask::Launch, kNow).m,
         {E{E::UpdateIcon}, E{E::Launch, plat::kSwShowNormal}}},
        {"a start meanwhile waits for the main window", Mem().MainWas().State(stShown).Asked(Ask::Launch, 100).m,
         See().FoundOther(kOther, 5).Runs().l, kCheck, Mem().Main(5).Armed().State(stShown).AskedAt(Ask::Launch,
         kNow - 100).m, {}},
        {"an older version's only window is its main window", Mem().m, See().FoundOther(kOther, 6).l, kCheck,
         Mem().Holds(kOther, 6).Armed().State(stShown).m, {E{E::UpdateIcon}}},
        {"another program's such window is held as before", Mem().Held().State(stShown).m,
         See().FoundOther(kOther, 6).l, kCheck, Mem().Holds(kOther, 6).Main(5).Armed().State(stShown).m, {}},
    };
    // In the third row the restart begins although State is stNotRunning already. The trigger is
    // the remembered main process and not the state, so a step that cleared MainProcess too early
    // would lose the reaction.
    for (const TableRow& r : rows) {
        const TbStep step = Decide(r.before, r.look, r.event);
        Expect(r, step);
    }
}

// An update, an add-on install or the troubleshoot mode: the program's own updater ends it and starts its new copy.
// That is waited for, not reacted to; a plain close still gets its reaction at once.
TEST(ControllerTable, ThunderbirdsOwnRestart) {
    // The wait keeps State as it was and sends no effect, so the icon stays the same through an
    // update. It ends in one of three ways: a window appears and is held, neither the updater nor
    // the program runs any more, or kRestartLimitMs has passed. The last two bring the reaction
    // that was put off, and the memory has to stay armed for that. With OnTBClose 0 there is no
    // reaction to put off, so the loss is recorded at once.
    const TableRow rows[] = {
        {"gone while its updater runs, OnTBClose 2: waits", Mem().Held().State(stShown).m,
         See().OnTBClose(2).Updater().l,
         kCheck, Mem().Armed().State(stShown).AskedAt(Ask::AwaitRestart, kNow).GoneAtTime(kNow).m, {}},
        {"gone while its updater runs, OnTBClose 1: no launch racing it", Mem().Held().State(stHidden).m,
         See().OnTBClose(1).Updater().Runs().l, kCheck, Mem().Armed().State(stHidden).AskedAt(Ask::AwaitRestart,
         kNow).GoneAtTime(kNow).m, {}},
        {"gone while its updater runs, OnTBClose 0: nothing to wait for", Mem().Held().State(stShown).m,
         See().Updater().l, kCheck, Mem().Armed().GoneAtTime(kNow).m, {E{E::UpdateIcon}}},
        {"the new copy's window appears: held, no reaction",
         Mem().Armed().State(stShown).Asked(Ask::AwaitRestart, 3000).m,
         See().OnTBClose(2).Found(kOther).l, kCheck, Mem().Holds(kOther, 6).Main(6).Armed().State(stShown).m, {}},
        {"still updating", Mem().Armed().State(stShown).Asked(Ask::AwaitRestart, 3000).m,
         See().OnTBClose(2).Updater().l,
         kCheck, Mem().Armed().State(stShown).AskedAt(Ask::AwaitRestart, kNow - 3000).m, {}},
        {"the new copy starting without a window yet", Mem().Armed().State(stShown).Asked(Ask::AwaitRestart, 3000).m,
         See().OnTBClose(2).Runs().l, kCheck, Mem().Armed().State(stShown).AskedAt(Ask::AwaitRestart,
         kNow - 3000).m, {}},
        {"the updater ended and nothing runs: the reaction",
         Mem().Armed().State(stShown).Asked(Ask::AwaitRestart, 3000).m,
         See().OnTBClose(2).l, kCheck, Mem().Armed().m, {E{E::EndAgent}, E{E::UpdateIcon}}},
        {"past its time: the reaction", Mem().Armed().State(stShown).Asked(Ask::AwaitRestart, kRestartLimitMs).m,
         See().OnTBClose(1).Updater().l, kCheck, Mem().State(stShown).AskedAt(Ask::Launch, kNow).m,
         {E{E::Launch, plat::kSwShowNormal}}},
        {"a plain close: the reaction at once", Mem().Held().State(stShown).m, See().OnTBClose(2).Runs().l, kCheck,
         Mem().Armed().GoneAtTime(kNow).m, {E{E::EndAgent}, E{E::UpdateIcon}}},
    };
    // The wait keeps its first time: at 3000 ms old it stays at kNow - 3000. A step that renewed
    // it with each check would never reach the limit. In the last row the process still runs but
    // no updater does, so the loss counts as a plain close.
    for (const TableRow& r : rows) Expect(r, Decide(r.before, r.look, r.event));
}

// A window on another virtual desktop is visible but cloaked: not on screen for the user, so the look before a
// click counts it hidden and the click brings it to the user.
TEST(ControllerTable, ACloakedWindowIsNotOnScreen) {
    // Cloaking changes just the state: the window is not asked to hide, since it is on another
    // desktop and not minimised. Minimised as well, it is treated like other minimised windows and
    // gets the Hide request.
    const TableRow rows[] = {
        {"cloaked", Mem().Held().State(stShown).m, See().Held().Cloaked().l, kRefresh,
         Mem().Held().State(stHidden).m, {E{E::UpdateIcon}}},
        {"not cloaked", Mem().Held().State(stShown).m, See().Held().l, kRefresh, Mem().Held().State(stShown).m, {}},
        {"minimised and cloaked", Mem().Held().State(stShown).m, See().Held(true).Cloaked().l, kRefresh,
         Mem().Held().State(stHidden).AskedAt(Ask::Hide, kNow).m, {E{E::UpdateIcon}, E{E::Hide}}},
    };
    // A refresh is used because it precedes a click. With the state corrected to stHidden, the
    // toggle that follows picks restore; left at stShown it would minimise a window the user
    // cannot see.
    for (const TableRow& r : rows) Expect(r, Decide(r.before, r.look, r.event));
}

// The user's commands, as the menu, a click or the hotkey give them.
TEST(ControllerTable, Commands) {
    // The second member is the argument, a show mode for a launch and 0 where the event has none.
    // AlwaysMax turns the normal mode of a launch into kSwShowMaximized but leaves a hidden start
    // at kSwHide, or the window would come up on screen.
    const TbEvent launch{TbEvent::Launch, plat::kSwShowNormal}, hide{TbEvent::Hide, 0}, minimize{TbEvent::Minimize, 0},
        restore{TbEvent::Restore, 0}, close{TbEvent::Close, 0}, startHidden{TbEvent::StartHidden, 0};
    // A start depends on how lately the window went. With GoneAt 1000 ms back and the program
    // still running, the step records AwaitExit, and its time is that of the loss, not of the
    // click: kNow - 1000. The old copy thus gets one limit, counted from its going. At
    // kAwaitExitLimitMs, 20000 ms, the same click launches even though the program runs. With a
    // window held, the launch is just handed over and the memory stays as it was.
    const TableRow rows[] = {
        // The icon first: starting a program may let other messages through, a "TaskbarCreated" among them.
        {"launch", Mem().m, See().l, launch, Mem().State(stShown).AskedAt(Ask::Launch, kNow).m,
         {E{E::UpdateIcon}, E{E::Launch, plat::kSwShowNormal}}},
        {"launch, AlwaysMax", Mem().m, See().Max().l, launch, Mem().State(stShown).AskedAt(Ask::Launch, kNow).m,
         {E{E::UpdateIcon}, E{E::Launch, plat::kSwShowMaximized}}},
        // Right after its window went its process may still be ending: the start waits for it (a check launches).
        {"launch right after it closed, its old copy still ending", Mem().GoneAgo(1000).m, See().Runs().l, launch,
         Mem().State(stShown).AskedAt(Ask::AwaitExit, kNow - 1000).GoneAtTime(kNow - 1000).m, {E{E::UpdateIcon}}},
        {"hidden start right after it closed", Mem().GoneAgo(1000).m, See().Runs().l, startHidden,
         Mem().State(stHidden).AskedAt(Ask::AwaitExit, kNow - 1000).KeepingSince(kNow).GoneAtTime(kNow - 1000).m,
         {E{E::UpdateIcon}, E{E::KeepHiddenOn}}},
        {"launch right after it closed, its copy ended", Mem().GoneAgo(1000).m, See().l, launch,
         Mem().State(stShown).AskedAt(Ask::Launch, kNow).GoneAtTime(kNow - 1000).m,
         {E{E::UpdateIcon}, E{E::Launch, plat::kSwShowNormal}}},
        {"launch long after it closed", Mem().GoneAgo(kAwaitExitLimitMs).m, See().Runs().l, launch,
         Mem().State(stShown).AskedAt(Ask::Launch, kNow).GoneAtTime(kNow - 20000).m,
         {E{E::UpdateIcon}, E{E::Launch, plat::kSwShowNormal}}},
        {"launch while it runs: handed to it", Mem().Held().State(stShown).m, See().l, launch,
         Mem().Held().State(stShown).m,
         {E{E::Launch, plat::kSwShowNormal}}},
        {"hidden start", Mem().m, See().Max().l, startHidden, Mem().State(stHidden).AskedAt(Ask::LaunchHidden,
         kNow).KeepingSince(kNow).m,
         {E{E::UpdateIcon}, E{E::Launch, plat::kSwHide}, E{E::KeepHiddenOn}}},
        {"minimise", Mem().Held().State(stShown).m, See().l, minimize,
         Mem().Held().State(stHidden).AskedAt(Ask::Minimize, kNow).m,
         {E{E::Minimize}, E{E::UpdateIcon}}},
        {"minimise while starting: kept hidden when it appears", Mem().State(stShown).Asked(Ask::Launch, 10).m, See().l,
         minimize, Mem().State(stHidden).AskedAt(Ask::Launch, kNow - 10).KeepingSince(kNow).m,
         {E{E::KeepHiddenOn}, E{E::UpdateIcon}}},
        {"minimise with no window", Mem().State(stShown).m, See().l, minimize, Mem().State(stHidden).m,
         {E{E::UpdateIcon}}},
        {"hide", Mem().Held().State(stShown).m, See().l, hide, Mem().Held().State(stHidden).AskedAt(Ask::Hide,
         kNow).m, {E{E::UpdateIcon}, E{E::Hide}}},
        // Hidden without a minimise (a hidden start), maximised or not: shown as it was.
        {"restore a hidden window", Mem().Held().State(stHidden).m, See().l, restore,
         Mem().Held().State(stShown).RestoredFlag().AskedAt(Ask::Show, kNow).m,
         {E{E::Show, plat::kSwShow}, E{E::UpdateIcon}}},
        {"restore a minimised window", Mem().Held().State(stHidden).m, See().Held(true, false).l, restore,
         Mem().Held().State(stShown).RestoredFlag().AskedAt(Ask::Show, kNow).m,
         {E{E::Show, plat::kSwRestore}, E{E::UpdateIcon}}},
        {"restore, AlwaysMax", Mem().Held().State(stHidden).m, See().Max().l, restore,
         Mem().Held().State(stShown).RestoredFlag().AskedAt(Ask::Show, kNow).m,
         {E{E::Show, plat::kSwMaximize}, E{E::UpdateIcon}}},
        {"restore while starting: shown when it appears", Mem().State(stHidden).Asked(Ask::LaunchHidden, 10).m, See().l,
         restore, Mem().State(stShown).RestoredFlag().AskedAt(Ask::LaunchHidden, kNow - 10).m, {E{E::UpdateIcon}}},
        {"close", Mem().Held().State(stShown).m, See().l, close, Mem().Holds(kW, 5).Main(5).AskedAt(Ask::Close, kNow).m,
         {E{E::Close}, E{E::UpdateIcon}}},
        {"close while kept hidden", Mem().Held().Keeping().State(stHidden).m, See().l, close,
         Mem().Holds(kW, 5).Main(5).AskedAt(Ask::Close, kNow).KeptSince(kNow - 1000).m,
         {E{E::Close}, E{E::KeepHiddenOff}, E{E::UpdateIcon}}},
        {"close with no window", Mem().State(stShown).m, See().l, close, Mem().m, {E{E::UpdateIcon}}},
        {"a close the system dropped: told, nothing else", Mem().Held().State(stShown).m, See().Exists().l,
         TbEvent{TbEvent::CloseDropped, 0}, Mem().Held().State(stShown).Refuses(kW, Ask::None).Told().m,
         {E{E::TellRefused}}},
        {"a close that found the window gone", Mem().Held().State(stShown).m, See().l,
         TbEvent{TbEvent::CloseDropped, 0},
         Mem().Holds(kW, 5).Main(5).m, {E{E::UpdateIcon}}},
        {"a launch refused", Mem().State(stShown).Asked(Ask::Launch, 0).m, See().l, TbEvent{TbEvent::LaunchRefused, 0},
         Mem().m, {E{E::UpdateIcon}, E{E::TellLaunchFailed}}},
        // An elevated agent whose desktop shell could not start it: nothing started, said once per run.
        {"a launch as the desktop's user refused", Mem().State(stShown).Asked(Ask::Launch, 0).m, See().l,
         TbEvent{TbEvent::LaunchRefused, kRefusedAsDesktopUser}, Mem().DesktopTold().m,
         {E{E::UpdateIcon}, E{E::TellDesktopLaunchFailed}}},
        {"a hidden start refused so again: not told again",
         Mem().DesktopTold().Keeping().State(stHidden).Asked(Ask::LaunchHidden, 0).m,
         See().l, TbEvent{TbEvent::LaunchRefused, kRefusedAsDesktopUser}, Mem().KeptSince(kNow - 1000).DesktopTold().m,
         {E{E::KeepHiddenOff}, E{E::UpdateIcon}}},
        {"write mail refused so: told, Thunderbird as it was", Mem().Held().State(stShown).m, See().l,
         TbEvent{TbEvent::OpenRefused, 0}, Mem().Held().State(stShown).DesktopTold().m,
         {E{E::TellDesktopLaunchFailed}}},
        {"write mail refused so, told before: nothing", Mem().DesktopTold().State(stNotRunning).m, See().l,
         TbEvent{TbEvent::OpenRefused, 0}, Mem().DesktopTold().m, {}},
        {"write mail", Mem().Held().State(stShown).m, See().l, TbEvent{TbEvent::WriteMail, 0},
         Mem().Held().State(stShown).m,
         {E{E::Compose}}},
    };
    // Restore chooses its mode from the look: AlwaysMax gives kSwMaximize, a minimised window
    // kSwRestore, and neither of them kSwShow. During a start, minimise and restore keep the
    // pending launch with its time and change State, which decides what happens when the window
    // appears. A close disarms the memory, so the loss that follows brings no restart. A refused
    // launch drops the pending request, and a hidden one stops its timer too.
    for (const TableRow& r : rows) Expect(r, Decide(r.before, r.look, r.event));
}

// A request the window has not done yet: a busy window gets its time; a refusal is told once and ends when the
// window does what it left undone. A close is told apart from Thunderbird's own unload work by time.
TEST(ControllerTable, RequestsInFlightAndTheirVerdicts) {
    // A request has kRequestLimitMs, 8000 ms, to be done. After that the step gives it up, notes
    // the window and the request as refused, sets State to what is really seen and tells the user,
    // unless RefusalTold is set. A window that refused to hide is not asked again when it is next
    // minimised, which would otherwise repeat with each check. A refusal ends when the window does
    // the thing after all, and the usual next step follows: a minimised window is asked to hide.
    const TableRow rows[] = {
        {"minimise asked, busy for 5 s: not refused", Mem().Held().State(stHidden).Asked(Ask::Minimize, 5000).m,
         See().Held().l, kCheck, Mem().Held().State(stHidden).AskedAt(Ask::Minimize, kNow - 5000).m, {}},
        {"minimise asked, undone past its time: refused, told", Mem().Held().State(stHidden).Asked(Ask::Minimize,
         kRequestLimitMs).m,
         See().Held().l, kCheck, Mem().Held().State(stShown).Refuses(kW, Ask::Minimize).Told().m,
         {E{E::TellRefused}, E{E::UpdateIcon}}},
        {"refused, told before: not told again", Mem().Held().Told().State(stHidden).Asked(Ask::Minimize,
         kRequestLimitMs).m,
         See().Held().l, kCheck, Mem().Held().State(stShown).Refuses(kW, Ask::Minimize).Told().m, {E{E::UpdateIcon}}},
        {"undone past its time, but hung: waits",
         Mem().Held().State(stHidden).Asked(Ask::Minimize, 3 * kRequestLimitMs).m,
         See().Held().Hung().l, kCheck, Mem().Held().State(stHidden).AskedAt(Ask::Minimize, kNow - 24000).m, {}},
        {"a refused minimise done after all: the refusal ends, hidden",
         Mem().Held().RefusingNow(Ask::Minimize).State(stShown).m, See().Held(true).l, kCheck,
         Mem().Held().State(stHidden).AskedAt(Ask::Hide, kNow).m,
         {E{E::UpdateIcon}, E{E::Hide}}},
        {"a window that refused to hide, minimised: not asked again",
         Mem().Held().RefusingNow(Ask::Hide).State(stShown).m, See().Held(true).l, kCheck,
         Mem().Held().State(stHidden).Refuses(kW, Ask::Hide).m,
         {E{E::UpdateIcon}}},
        {"close answered, unloading: still the close asked for",
         Mem().Held().Disarmed().State(stNotRunning).Asked(Ask::Close, kCloseStayMs - 1).Answered().m,
         See().Held().l, kCheck, Mem().Holds(kW, 5).Main(5).State(stShown).AskedAt(Ask::Close,
         kNow - 9999).Answered().m, {E{E::UpdateIcon}}},
        {"close answered, still there long after: told to stay",
         Mem().Held().Disarmed().State(stNotRunning).Asked(Ask::Close, kCloseStayMs).Answered().m,
         See().Held().l, kCheck, Mem().Held().State(stShown).m, {E{E::UpdateIcon}}},
        {"close answered, its question open: it may still go",
         Mem().Held().Disarmed().State(stShown).Asked(Ask::Close, 3 * kCloseStayMs).Answered().m,
         See().Held().Disabled().l, kCheck, Mem().Holds(kW, 5).Main(5).State(stShown).AskedAt(Ask::Close,
         kNow).Answered().m, {}},
        {"close not answered: it may still go",
         Mem().Held().Disarmed().State(stShown).Asked(Ask::Close, 3 * kCloseStayMs).m,
         See().Held().l, kCheck, Mem().Holds(kW, 5).Main(5).State(stShown).AskedAt(Ask::Close, kNow - 30000).m, {}},
        // Shown through the agent and minimised by its user before a check saw it shown: hidden, as any minimise.
        {"show asked of a hidden window, seen minimised: minimised by its user",
         Mem().Held().State(stShown).Asked(Ask::Show, 50).m,
         See().Held(true).l, kCheck, Mem().Held().State(stHidden).AskedAt(Ask::Hide, kNow).m,
         {E{E::UpdateIcon}, E{E::Hide}}},
        {"show asked of a minimised window, still minimised: not done yet",
         Mem().Held().State(stShown).Asked(Ask::Show, 50).FromMinimized().m, See().Held(true).l, kCheck,
         Mem().Held().State(stShown).AskedAt(Ask::Show, kNow - 50).FromMinimized().m, {}},
        {"show asked of a hidden window, still hidden: not done yet",
         Mem().Held().State(stShown).Asked(Ask::Show, 50).m,
         See().Held(false, false).l, kCheck, Mem().Held().State(stShown).AskedAt(Ask::Show, kNow - 50).m, {}},
        {"close answered, gone: no reaction",
         Mem().Held().Disarmed().State(stShown).Asked(Ask::Close, 2000).Answered().m,
         See().OnTBClose(1).l, kCheck, Mem().GoneAtTime(kNow).m, {E{E::UpdateIcon}}},
    };
    // A close is judged differently. Once answered it has kCloseStayMs: at 9999 ms the window may
    // still be unloading, at 10000 ms it was told to stay, so the request is dropped and the
    // memory armed again. An open question moves the request's time to kNow, so the count begins
    // when the question is closed. Without an answer the request stays in flight, here at 30000
    // ms.
    for (const TableRow& r : rows) Expect(r, Decide(r.before, r.look, r.event));
}

// The agent's start, the start action after its delay and the agent's own end, each on Thunderbird as the look just
// found it.
TEST(ControllerTable, TheStartActionAndTheAgentsEnd) {
    // The argument carries the setting. For AgentStarts and StartDue, 1 means a shown start and 2
    // a hidden one; AgentStarts also takes 0 for no action. For AgentEnds, 1 closes Thunderbird as
    // well and 0 just gives it back.
    const TbEvent shownStart{TbEvent::StartDue, 1}, hiddenStart{TbEvent::StartDue, 2}, endAndClose{TbEvent::AgentEnds, 1},
        end{TbEvent::AgentEnds, 0}, agentShown{TbEvent::AgentStarts, 1}, agentHidden{TbEvent::AgentStarts, 2},
        agentNothing{TbEvent::AgentStarts, 0};
    // At the agent's start a delay leaves the memory untouched and sends StartDelay with its 5000
    // ms; StartDue does the work when that time is over. The delay is skipped if no action is set,
    // or if Thunderbird is running or starting, since there is nothing to start then. A shown
    // start with a window held launches again without a change of state, while a hidden start
    // leaves a window that is on screen alone.
    const TableRow rows[] = {
        {"agent starts, OnStart 1: launched, the icon first", Mem().m, See().l, agentShown,
         Mem().State(stShown).AskedAt(Ask::Launch, kNow).m,
         {E{E::UpdateIcon}, E{E::Launch, plat::kSwShowNormal}}},
        {"agent starts, OnStart 2: started hidden", Mem().m, See().l, agentHidden,
         Mem().State(stHidden).AskedAt(Ask::LaunchHidden, kNow).KeepingSince(kNow).m,
         {E{E::UpdateIcon}, E{E::Launch, plat::kSwHide}, E{E::KeepHiddenOn}}},
        {"agent starts, OnStart 0: nothing", Mem().m, See().StartDelay(5000).l, agentNothing, Mem().m, {}},
        {"agent starts with a delay: the action waits for it", Mem().m, See().StartDelay(5000).l, agentHidden,
         Mem().m, {E{E::StartDelay, 5000}}},
        {"agent starts, Thunderbird runs: taken up as it is, no delay", Mem().Held().State(stHidden).m,
         See().StartDelay(5000).l, agentShown, Mem().Held().State(stHidden).m, {}},
        {"agent starts, Thunderbird starting by itself: nothing", Mem().State(stShown).Asked(Ask::Launch, 10).m,
         See().l,
         agentHidden, Mem().State(stShown).AskedAt(Ask::Launch, kNow - 10).m, {}},
        {"hidden start, not running", Mem().m, See().l, hiddenStart, Mem().State(stHidden).AskedAt(Ask::LaunchHidden,
         kNow).KeepingSince(kNow).m,
         {E{E::UpdateIcon}, E{E::Launch, plat::kSwHide}, E{E::KeepHiddenOn}}},
        {"hidden start, the user has it on screen: left so", Mem().Held().State(stShown).m, See().l, hiddenStart,
         Mem().Held().State(stShown).m, {}},
        {"shown start, running: handed to the running copy", Mem().Held().State(stShown).m, See().l, shownStart,
         Mem().Held().State(stShown).m, {E{E::Launch, plat::kSwShowNormal}}},
        {"end, hidden: given back", Mem().Held().State(stHidden).m, See().l, end,
         Mem().Held().State(stShown).RestoredFlag().AskedAt(Ask::Show, kNow).m,
         {E{E::Show, plat::kSwShow}, E{E::UpdateIcon}}},
        {"end and close, hidden: shown first, so its question is seen", Mem().Held().State(stHidden).m,
         See().Held(true, false).l,
         endAndClose, Mem().Holds(kW, 5).Main(5).RestoredFlag().AskedAt(Ask::Close, kNow).m,
         {E{E::Show, plat::kSwRestore}, E{E::UpdateIcon}, E{E::Close}, E{E::UpdateIcon}}},
        {"end and close, shown", Mem().Held().State(stShown).m, See().l, endAndClose,
         Mem().Holds(kW, 5).Main(5).AskedAt(Ask::Close, kNow).m,
         {E{E::Close}, E{E::UpdateIcon}}},
        {"end and close, not running", Mem().m, See().l, endAndClose, Mem().m, {}},
    };
    // The end with a close is two steps in one: the restore's Show and icon update, then the
    // close's own. That is why UpdateIcon appears twice and why the pending request is Close,
    // which replaced the Show. A Thunderbird hidden at the agent's end has to be shown, or its
    // user would have no icon left to reach it by.
    for (const TableRow& r : rows) Expect(r, Decide(r.before, r.look, r.event));
}

// Windows asks whether the session may end, then closes Thunderbird itself: nothing acts on Thunderbird until it
// says the end was cancelled, and from then on everything does again.
TEST(ControllerTable, TheSessionsEnd) {
    // One event serves both ways: argument 1 sets SessionEnding and 0 clears it.
    const TbEvent ends{TbEvent::SessionEnds, 1}, cancelled{TbEvent::SessionEnds, 0};
    // The rows run through the kinds of event that would normally act: checks, clicks, the tick,
    // the delayed start and the agent's end. Expected and starting memory are the same in them.
    // Even a window that no longer answers stays held, and GoneAt stays unset, because the look is
    // not taken into the memory while the session is ending.
    const TableRow rows[] = {
        {"asked: nothing acts yet", Mem().Held().State(stHidden).m, See().l, ends,
         Mem().Held().State(stHidden).SessionEnding().m, {}},
        {"its window gone, OnTBClose 1: no restart", Mem().Held().SessionEnding().State(stShown).m,
         See().OnTBClose(1).l,
         kCheck, Mem().Held().State(stShown).SessionEnding().m, {}},
        {"OnTBClose 2: the agent does not end by itself", Mem().Held().SessionEnding().State(stShown).m,
         See().OnTBClose(2).l, kCheck, Mem().Held().State(stShown).SessionEnding().m, {}},
        {"a click starts nothing", Mem().SessionEnding().m, See().l, TbEvent{TbEvent::Launch, plat::kSwShowNormal},
         Mem().SessionEnding().m, {}},
        {"a click shows nothing", Mem().Held().SessionEnding().State(stHidden).m, See().l, TbEvent{TbEvent::Restore, 0},
         Mem().Held().State(stHidden).SessionEnding().m, {}},
        {"the keep-hidden timer hides nothing", Mem().Held().Keeping().SessionEnding().State(stHidden).m, See().l,
         kTick,
         Mem().Held().State(stHidden).KeepingSince(kNow - 1000).SessionEnding().m, {}},
        {"the delayed start action starts nothing", Mem().SessionEnding().m, See().l, TbEvent{TbEvent::StartDue, 2},
         Mem().SessionEnding().m, {}},
        {"the agent's end gives nothing back and closes nothing", Mem().Held().SessionEnding().State(stHidden).m,
         See().Held(true, false).l, TbEvent{TbEvent::AgentEnds, 1}, Mem().Held().State(stHidden).SessionEnding().m, {}},
        {"cancelled: nothing else happens", Mem().Held().State(stShown).m, See().l, cancelled,
         Mem().Held().State(stShown).m, {}},
    };
    // In the tick row the timer stays marked as running, with its old start time, so it can go on
    // after a cancel.
    for (const TableRow& r : rows) Expect(r, Decide(r.before, r.look, r.event));
    // The fact itself: set by the question, ended by the cancel.
    EXPECT_TRUE(Decide(Mem().m, See().l, ends).memory.SessionEnding);
    // Starts from a memory that has the flag, so the result shows the cancel clearing it and not
    // just a flag that was not set.
    EXPECT_FALSE(Decide(Mem().SessionEnding().m, See().l, cancelled).memory.SessionEnding);
    // A close asked before is still answered, so a Thunderbird told to stay is told apart after a cancel.
    const TbStep answered = Decide(Mem().Held().SessionEnding().Asked(Ask::Close, 10).m, See().l,
         TbEvent{TbEvent::CloseAnswered, kW});
    // The one event here that changes the memory while the session is ending. Without the mark, a
    // close answered in that time would look unanswered after a cancel and its wait would have no
    // end.
    EXPECT_TRUE(answered.memory.Pending.answered);
    // After the cancel, a check that finds Thunderbird gone reacts as always.
    const TbStep after = Decide(Decide(Mem().Held().SessionEnding().State(stShown).m, See().l, cancelled).memory,
                                See().OnTBClose(2).l, kCheck);
    // Works because the window was still held in the memory through the session's end: the check
    // after the cancel finds it gone and takes that as a fresh loss, which OnTBClose 2 answers by
    // ending the agent.
    EXPECT_EQ(Names(after.effects), Names({E{E::EndAgent}, E{E::UpdateIcon}}));
}

// The keep-hidden timer's tick.
TEST(ControllerTable, KeepHiddenTick) {
    // The tick hides a window that shows itself during a hidden start and stamps HiddenSince when
    // it does. The start has settled once that stamp is kKeepHiddenSettledMs old: at 9999 ms the
    // timer goes on, at 10000 ms it ends. A window that was invisible from the beginning has no
    // stamp, so even 20000 ms of it settle nothing. A window that shows itself again after 5000 ms
    // is hidden and the stamp is renewed, so the count starts over.
    const TableRow rows[] = {
        {"restored through the agent: the timer ends", Mem().Held().Keeping().RestoredFlag().State(stShown).m,
         See().l, kTick, Mem().Held().State(stShown).RestoredFlag().KeptSince(kNow - 1000).m, {E{E::KeepHiddenOff}}},
        {"a window on screen is hidden: the settling counts from now", Mem().Held().Keeping().State(stHidden).m,
         See().l, kTick,
         Mem().Held().State(stHidden).AskedAt(Ask::Hide, kNow).KeepingSince(kNow - 1000).HiddenSinceAt(kNow).m,
         {E{E::UpdateIcon}, E{E::Hide}}},
        {"a hidden window is asked nothing", Mem().Held().Keeping().State(stHidden).m, See().Held(false, false).l,
         kTick, Mem().Held().State(stHidden).KeepingSince(kNow - 1000).m, {}},
        // Thunderbird makes its window invisible and shows it once it has loaded (at a slow logon, long after):
        // invisible since its making is no hide that settles the start.
        {"invisible since its making, long: its show is still to come", Mem().Held().Keeping(20000).State(stHidden).m,
         See().Held(false, false).l, kTick, Mem().Held().State(stHidden).KeepingSince(kNow - 20000).m, {}},
        {"its late show is hidden", Mem().Held().Keeping(20000).State(stHidden).m, See().l, kTick,
         Mem().Held().State(stHidden).AskedAt(Ask::Hide, kNow).KeepingSince(kNow - 20000).HiddenSinceAt(kNow).m,
         {E{E::UpdateIcon}, E{E::Hide}}},
        {"no window yet: the wish holds", Mem().Keeping().State(stHidden).Asked(Ask::LaunchHidden, 10).m, See().l,
         kTick, Mem().State(stHidden).AskedAt(Ask::LaunchHidden, kNow - 10).KeepingSince(kNow - 1000).m,
         {E{E::UpdateIcon}}},
        // Settled: Thunderbird is free to show itself (its own shortcut, its new-mail notification).
        {"hidden for a while: settled", Mem().Held().Keeping(20000).HiddenFor(kKeepHiddenSettledMs).State(stHidden).m,
         See().Held(false, false).l, kTick,
         Mem().Held().State(stHidden).KeptSince(kNow - 20000).HiddenSinceAt(kNow - 10000).m, {E{E::KeepHiddenOff}}},
        {"hidden, not long enough", Mem().Held().Keeping(20000).HiddenFor(kKeepHiddenSettledMs - 1).State(stHidden).m,
         See().Held(false, false).l, kTick,
         Mem().Held().State(stHidden).KeepingSince(kNow - 20000).HiddenSinceAt(kNow - 9999).m, {}},
        {"shown by itself before it settled: hidden", Mem().Held().Keeping(20000).HiddenFor(5000).State(stHidden).m,
         See().l, kTick,
         Mem().Held().State(stHidden).AskedAt(Ask::Hide, kNow).KeepingSince(kNow - 20000).HiddenSinceAt(kNow).m,
         {E{E::UpdateIcon}, E{E::Hide}}},
        {"long after the start: settled", Mem().Held().Keeping(kKeepHiddenLimitMs).State(stHidden).m, See().l, kTick,
         Mem().Held().State(stHidden).KeptSince(kNow - 60000).m, {E{E::KeepHiddenOff}}},
        {"no window long after the start: the timer ends", Mem().Keeping(kKeepHiddenLimitMs).State(stHidden).m,
         See().l, kTick, Mem().State(stHidden).KeptSince(kNow - 60000).m, {E{E::KeepHiddenOff}}},
        // A tick already queued when the start settled: Thunderbird shown by itself meanwhile is not hidden.
        {"a tick after the start settled hides nothing",
         Mem().Held().State(stShown).KeptSince(kNow - 20000).HiddenSinceAt(kNow - 10000).m, See().l, kTick,
         Mem().Held().State(stShown).KeptSince(kNow - 20000).HiddenSinceAt(kNow - 10000).m, {E{E::KeepHiddenOff}}},
    };
    // Apart from settling, the timer ends after kKeepHiddenLimitMs, 60000 ms from its start, with
    // or without a window, and also when the user restored Thunderbird through the agent. Its
    // start time stays in the memory in these cases. KeepHiddenOff is sent even for a late tick
    // that finds the timer marked as ended, and that tick must not touch the window.
    for (const TableRow& r : rows) Expect(r, Decide(r.before, r.look, r.event));
}


// A look at a held window that answers, with the request in flight: the state after, the request still in flight,
// what is asked of the window, and whether the user is told that Thunderbird leaves requests undone.
TEST(ControllerTable, ALookAtAnAnsweringWindow) {
    // What is seen is judged against the request in flight. With none, State follows the window,
    // and a minimised one is asked to hide. After a minimise, a window still on screen means not
    // done yet, minimised leads on to Hide, and hidden is already the end of both steps. After a
    // hide, a window on screen cannot be unfinished work, since it was minimised or hidden before:
    // something else has shown it, so State becomes stShown. A running keep-hidden timer is the
    // exception, and State stays stHidden.
    const TableRow rows[] = {
        {"nothing asked, minimised by the user", Mem().Held().State(stShown).m, See().Held(true, true).l, kCheck,
         Mem().Held().State(stHidden).AskedAt(Ask::Hide, kNow).m, {E{E::UpdateIcon}, E{E::Hide}}},
        {"nothing asked, hidden", Mem().Held().State(stShown).m, See().Held(false, false).l, kCheck,
         Mem().Held().State(stHidden).m, {E{E::UpdateIcon}}},
        {"nothing asked, on screen", Mem().Held().State(stShown).m, See().Held(false, true).l, kCheck,
         Mem().Held().State(stShown).m, {}},
        {"nothing asked, shown by other means", Mem().Held().State(stHidden).m, See().Held(false, true).l, kCheck,
         Mem().Held().State(stShown).m, {E{E::UpdateIcon}}},
        // The tick's last hide was still in flight when the start settled; Thunderbird shows itself (its shortcut,
        // a notification): shown, and nothing asks it to hide again.
        {"hide asked before the start settled, shown by Thunderbird",
         Mem().Held().State(stHidden).Asked(Ask::Hide, 11000).KeptSince(kNow - 20000).HiddenSinceAt(kNow - 11000).m,
         See().Held(false, true).l, kCheck,
         Mem().Held().State(stShown).KeptSince(kNow - 20000).HiddenSinceAt(kNow - 11000).m, {E{E::UpdateIcon}}},
        {"nothing asked, a hidden start keeps it", Mem().Held().State(stHidden).Keeping().m,
         See().Held(false, true).l, kCheck,
         Mem().Held().State(stHidden).KeepingSince(kNow - 1000).m, {}},
        {"minimise asked, not done yet", Mem().Held().State(stHidden).Asked(Ask::Minimize, 0).m,
         See().Held(false, true).l, kCheck,
         Mem().Held().State(stHidden).AskedAt(Ask::Minimize, kNow).m, {}},
        {"minimise asked, minimised", Mem().Held().State(stHidden).Asked(Ask::Minimize, 0).m,
         See().Held(true, true).l, kCheck,
         Mem().Held().State(stHidden).AskedAt(Ask::Hide, kNow).m, {E{E::UpdateIcon}, E{E::Hide}}},
        {"minimise asked, hidden", Mem().Held().State(stHidden).Asked(Ask::Minimize, 0).m, See().Held(false, false).l,
         kCheck,
         Mem().Held().State(stHidden).m, {}},
        {"minimise asked, refused", Mem().Held().State(stHidden).Asked(Ask::Minimize, kRequestLimitMs).m,
         See().Held(false, true).l, kCheck,
         Mem().Held().State(stShown).Refuses(kW, Ask::Minimize).Told().m, {E{E::TellRefused}, E{E::UpdateIcon}}},
        {"minimise asked, hung", Mem().Held().State(stHidden).Asked(Ask::Minimize, kRequestLimitMs).m,
         See().Held(false, true).Hung().l, kCheck,
         Mem().Held().State(stHidden).AskedAt(Ask::Minimize, kNow - 8000).m, {}},
        // Busy for seconds (a big folder, a cold start, a resume), not yet called hung by Windows: not refused.
        {"minimise asked, busy within its time", Mem().Held().State(stHidden).Asked(Ask::Minimize,
         kRequestLimitMs - 1).m, See().Held(false, true).l, kCheck,
         Mem().Held().State(stHidden).AskedAt(Ask::Minimize, kNow - 7999).m, {}},
        {"show asked, busy within its time", Mem().Held().State(stShown).Asked(Ask::Show, kRequestLimitMs - 1).m,
         See().Held(false, false).l, kCheck,
         Mem().Held().State(stShown).AskedAt(Ask::Show, kNow - 7999).m, {}},
        {"hide asked, still minimised", Mem().Held().State(stHidden).Asked(Ask::Hide, 0).m, See().Held(true, true).l,
         kCheck,
         Mem().Held().State(stHidden).AskedAt(Ask::Hide, kNow).m, {}},
        {"hide asked, refused", Mem().Held().State(stHidden).Asked(Ask::Hide, kRequestLimitMs).m,
         See().Held(true, true).l, kCheck,
         Mem().Held().State(stHidden).Refuses(kW, Ask::Hide).Told().m, {E{E::TellRefused}}},
        {"hide asked, hidden", Mem().Held().State(stHidden).Asked(Ask::Hide, 0).m, See().Held(false, false).l, kCheck,
         Mem().Held().State(stHidden).m, {}},
        {"hide asked, shown by other means", Mem().Held().State(stHidden).Asked(Ask::Hide, 0).m,
         See().Held(false, true).l, kCheck,
         Mem().Held().State(stShown).m, {E{E::UpdateIcon}}},
        {"show asked, not done yet", Mem().Held().State(stShown).Asked(Ask::Show, 0).m, See().Held(false, false).l,
         kCheck,
         Mem().Held().State(stShown).AskedAt(Ask::Show, kNow).m, {}},
        {"show asked, on screen", Mem().Held().State(stShown).Asked(Ask::Show, 0).m, See().Held(false, true).l, kCheck,
         Mem().Held().State(stShown).m, {}},
        {"show asked, refused", Mem().Held().State(stShown).Asked(Ask::Show, kRequestLimitMs).m,
         See().Held(false, false).l, kCheck,
         Mem().Held().State(stHidden).Refuses(kW, Ask::Show).Told().m, {E{E::TellRefused}, E{E::UpdateIcon}}},
        {"show asked, hung", Mem().Held().State(stShown).Asked(Ask::Show, kRequestLimitMs).m,
         See().Held(false, false).Hung().l, kCheck,
         Mem().Held().State(stShown).AskedAt(Ask::Show, kNow - 8000).m, {}},
        {"close asked, its question open", Mem().Held().State(stNotRunning).Asked(Ask::Close, kRequestLimitMs).m,
         See().Held(false, true).Disabled().l, kCheck,
         Mem().Held().State(stShown).AskedAt(Ask::Close, kNow).m, {E{E::UpdateIcon}}},
        {"close asked, minimised meanwhile", Mem().Held().State(stNotRunning).Asked(Ask::Close, 0).m,
         See().Held(true, true).l, kCheck,
         Mem().Held().State(stHidden).AskedAt(Ask::Close, kNow).m, {E{E::UpdateIcon}}},
    };
    // A refused request falls back to what is seen, so the outcomes differ: a refused minimise
    // ends in stShown, a refused show in stHidden, and a refused hide keeps stHidden because the
    // window is still minimised. That last row needs no icon update for the same reason. A close
    // in flight keeps its request while State follows the window, to stShown or stHidden.
    for (const TableRow& r : rows) Expect(r, Decide(r.before, r.look, r.event));
}

}  // namespace
