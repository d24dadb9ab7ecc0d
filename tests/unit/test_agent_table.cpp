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
    Mem& Held() { m.Window = kW; m.WindowProcess = 5; m.IgnoreClose = false; return *this; }
    Mem& Asked(Ask ask, std::uint32_t ago, std::uint32_t checks = 0) { m.Pending = {ask, kNow - ago, checks, false}; return *this; }
    Mem& Answered() { m.Pending.answered = true; return *this; }
    Mem& Keeping() { m.KeepingHidden = true; return *this; }
    Mem& Disarmed() { m.IgnoreClose = true; return *this; }
    Mem& RefusingNow() { m.Refusing = m.Window; return *this; }
    Mem& Told() { m.RefusalTold = true; return *this; }
    Mem& RestoredFlag() { m.Restored = true; return *this; }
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
    See& Hung() { l.hung = true; return *this; }
    See& Disabled() { l.enabled = false; return *this; }
    See& Runs() { l.programRuns = true; return *this; }
    See& Exists() { l.windowExists = true; return *this; }
    See& Later(std::uint32_t ms) { l.now += ms; return *this; }
};

using E = TbEffect;
using Fx = std::vector<TbEffect>;

struct Row {
    const char* name;
    TbMemory before;
    TbLook look;
    TbEvent event;
    std::uint8_t state;
    Ask ask;
    Fx effects;
};

std::string Name(const TbEffect& e) {
    static const char* const names[] = {"Minimize", "Hide", "Show", "Close", "Launch", "Compose", "AddressBook",
                                        "KeepHiddenOn", "KeepHiddenOff", "TellRefused", "TellLaunchFailed",
                                        "UpdateIcon", "EndAgent"};
    return std::string(names[e.kind]) + (e.arg ? "(" + std::to_string(e.arg) + ")" : "");
}
std::string Names(const Fx& fx) {
    std::string out;
    for (const auto& e : fx) out += Name(e) + " ";
    return out;
}

void Expect(const Row& r, const TbStep& step) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(step.memory.State, r.state);
    EXPECT_EQ(step.memory.Pending.ask, r.ask);
    EXPECT_EQ(Names(step.effects), Names(r.effects));
}

const TbEvent kCheck{TbEvent::Check, 0}, kRefresh{TbEvent::Refresh, 0}, kTick{TbEvent::KeepHiddenTick, 0};

// Thunderbird gone, found again, starting, restarting: the look's rows when no window answers.
TEST(ControllerTable, WhenTheHeldWindowIsGoneOrNoneIsHeld) {
    const Row rows[] = {
        {"never seen: nothing", Mem().m, See().l, kCheck, stNotRunning, Ask::None, {}},
        {"found on screen", Mem().m, See().Found(kW).l, kCheck, stShown, Ask::None, {E{E::UpdateIcon}}},
        {"found minimised: hidden, icon first", Mem().m, See().Found(kW, true).l, kCheck, stHidden, Ask::Hide,
         {E{E::UpdateIcon}, E{E::Hide}}},
        {"gone, OnTBClose 0", Mem().Held().State(stShown).m, See().l, kCheck, stNotRunning, Ask::None, {E{E::UpdateIcon}}},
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
         Ask::Show, {E{E::Show, plat::kSwRestore}, E{E::UpdateIcon}}},
        {"a restart waits while the old copy runs", Mem().State(stShown).Asked(Ask::AwaitExit, 1000).m, See().Runs().l,
         kCheck, stShown, Ask::AwaitExit, {}},
        {"a restart launches once the old copy ended", Mem().State(stHidden).Asked(Ask::AwaitExit, 1000).m, See().l,
         kCheck, stHidden, Ask::LaunchHidden,
         {E{E::Launch, plat::kSwHide}, E{E::UpdateIcon}, E{E::KeepHiddenOn}}},
        {"a restart launches after its limit", Mem().State(stShown).Asked(Ask::AwaitExit, kAwaitExitLimitMs).m,
         See().Runs().l, kCheck, stShown, Ask::Launch, {E{E::Launch, plat::kSwShowNormal}}},
        {"a restart is not launched by a user's action", Mem().State(stShown).Asked(Ask::AwaitExit, 1000).m, See().l,
         kRefresh, stShown, Ask::AwaitExit, {}},
    };
    for (const Row& r : rows) Expect(r, Decide(r.before, r.look, r.event));
}

// The user's commands, as the menu, a click or the hotkey give them.
TEST(ControllerTable, Commands) {
    const TbEvent launch{TbEvent::Launch, plat::kSwShowNormal}, hide{TbEvent::Hide, 0}, minimize{TbEvent::Minimize, 0},
        restore{TbEvent::Restore, 0}, close{TbEvent::Close, 0}, startHidden{TbEvent::StartHidden, 0};
    const Row rows[] = {
        {"launch", Mem().m, See().l, launch, stShown, Ask::Launch, {E{E::Launch, plat::kSwShowNormal}}},
        {"launch, AlwaysMax", Mem().m, See().Max().l, launch, stShown, Ask::Launch, {E{E::Launch, plat::kSwShowMaximized}}},
        {"launch while it runs: handed to it", Mem().Held().State(stShown).m, See().l, launch, stShown, Ask::None,
         {E{E::Launch, plat::kSwShowNormal}}},
        {"hidden start", Mem().m, See().Max().l, startHidden, stHidden, Ask::LaunchHidden,
         {E{E::Launch, plat::kSwHide}, E{E::UpdateIcon}, E{E::KeepHiddenOn}}},
        {"minimise", Mem().Held().State(stShown).m, See().l, minimize, stHidden, Ask::Minimize,
         {E{E::Minimize}, E{E::UpdateIcon}}},
        {"minimise while starting: kept hidden when it appears", Mem().State(stShown).Asked(Ask::Launch, 10).m, See().l,
         minimize, stHidden, Ask::Launch, {E{E::KeepHiddenOn}, E{E::UpdateIcon}}},
        {"minimise with no window", Mem().State(stShown).m, See().l, minimize, stHidden, Ask::None, {E{E::UpdateIcon}}},
        {"hide", Mem().Held().State(stShown).m, See().l, hide, stHidden, Ask::Hide, {E{E::UpdateIcon}, E{E::Hide}}},
        {"restore", Mem().Held().State(stHidden).m, See().l, restore, stShown, Ask::Show,
         {E{E::Show, plat::kSwRestore}, E{E::UpdateIcon}}},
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
        {"write mail", Mem().Held().State(stShown).m, See().l, TbEvent{TbEvent::WriteMail, 0}, stShown, Ask::None,
         {E{E::Compose}}},
    };
    for (const Row& r : rows) Expect(r, Decide(r.before, r.look, r.event));
}

// The keep-hidden timer's tick.
TEST(ControllerTable, KeepHiddenTick) {
    const Row rows[] = {
        {"restored through the agent: the timer ends", Mem().Held().Keeping().RestoredFlag().State(stShown).m,
         See().l, kTick, stShown, Ask::None, {E{E::KeepHiddenOff}}},
        {"a window on screen is hidden", Mem().Held().Keeping().State(stHidden).m, See().l, kTick, stHidden, Ask::Hide,
         {E{E::UpdateIcon}, E{E::Hide}}},
        {"a hidden window is asked nothing", Mem().Held().Keeping().State(stHidden).m, See().Held(false, false).l, kTick,
         stHidden, Ask::None, {}},
        {"no window yet: the wish holds", Mem().Keeping().State(stHidden).Asked(Ask::LaunchHidden, 10).m, See().l,
         kTick, stHidden, Ask::LaunchHidden, {E{E::UpdateIcon}}},
    };
    for (const Row& r : rows) Expect(r, Decide(r.before, r.look, r.event));
}

}  // namespace
