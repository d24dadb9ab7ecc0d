// Thunderbird's controller as one decision: (memory, look, event) -> (memory, effects). Plain values only, so
// every case is a row of a table that runs on Linux; uThunderbird looks, decides and carries the effects out.
#pragma once

#include <cstdint>
#include <vector>

#include "Plat.h"

// How long a start or a restart waits at most for the last process of the program to end.
inline constexpr std::uint32_t kAwaitExitLimitMs = 20000;

enum : std::uint8_t { stNotRunning = 1, stHidden = 2, stShown = 3 };

// The one request the controller has asked of Thunderbird and waits to see done. The wish of a start (shown or
// hidden) is State itself, so the icon tells what the user asked for while the window is not there yet.
enum class Ask : std::uint8_t {
    None,
    Launch,        // started shown; its main window not seen yet
    LaunchHidden,  // started with SW_HIDE; its main window not seen yet
    AwaitExit,     // a restart waits for the last process of the program to end before it launches
    Minimize,      // SC_MINIMIZE posted
    Hide,          // SW_HIDE asked of a minimised window
    Show,          // restore (or maximise) asked of a hidden window
    Close,         // WM_CLOSE sent; Thunderbird may answer with its own question and be told to stay
    AwaitRestart,  // its window went while its own updater runs: its new copy is waited for, not reacted to
};

// What a look at the held window found.
enum class Seen : std::uint8_t { Minimized, Hidden, OnScreen };

// The memory the controller keeps between events. Each fact says when it ends.
struct TbMemory {
    // The process whose window the last search took for Thunderbird's main window by its full title (0: none).
    // Its windows the rule takes only for want of a main window (compose, message) are its other windows, not its
    // main one. Ends when a search finds nothing, or a main window of another process.
    std::uint32_t MainProcess = 0;
    // The reaction to Thunderbird's going is disarmed. Ends (false) when a search finds a window, or when a close
    // asked through the agent was answered with "stay".
    bool IgnoreClose = true;
    // The main window as last found, and the process that owned it then. Replaced by each search.
    plat::Window Window = plat::NoWindow;
    std::uint32_t WindowProcess = 0;
    std::uint8_t State = stNotRunning;
    // Set by a restore through the agent; ends the keep-hidden timer at its next tick. Cleared by a hidden start.
    bool Restored = false;

    // The request in flight and since when it waits. Ends when the window does it, refuses it, goes, or another
    // request replaces it. For a close, the time restarts with its answer and with each look that sees a question
    // of Thunderbird's own open.
    struct PendingRequest {
        Ask ask = Ask::None;
        std::uint32_t since = 0;
        // For Ask::Close: Thunderbird has answered the close request (its handler has returned).
        bool answered = false;
        // For Ask::Show: the window was minimised on screen when asked, so it reads minimised until it does it;
        // one that was hidden and reads minimised was shown and then minimised by its user.
        bool fromMinimized = false;
    };
    PendingRequest Pending;
    // The keep-hidden timer runs: from a hidden start until the start has settled (its window stayed hidden for
    // a while after the tick hid it, or long after the start), its tick sees Restored, the window it hid goes, a
    // close through the agent, or a start that ends without a window. KeepSince: when it began; HiddenSince: when
    // the tick last found the held window on screen and asked it to hide (0: it has not, the window may still be
    // invisible from its making).
    bool KeepingHidden = false;
    std::uint32_t KeepSince = 0, HiddenSince = 0;
    // The window that left a request undone while answering other messages (run with higher rights than the
    // agent, say), and what it left undone: a minimised one is not asked to hide again. Ends with another window,
    // when the window does what it left undone after all, and when the user asks for something again.
    plat::Window Refusing = plat::NoWindow;
    Ask Refused = Ask::None;
    // The user has been told of a refusal: once per agent run.
    bool RefusalTold = false;
    // The user has been told that an elevated agent could not start Thunderbird (or its other windows) with the
    // desktop's rights: once per agent run.
    bool DesktopLaunchTold = false;

    // When the held window was last found gone with no other to take its place (0: not since it was found).
    // Thunderbird's process ends seconds after its window: a start meanwhile would reach the dying copy.
    std::uint32_t GoneAt = 0;

    // Windows has asked whether the session may end and has not said that the end was cancelled: it closes
    // Thunderbird itself, so nothing is started, shown, hidden or reacted to, and the agent's end gives nothing
    // back. Ends when Windows says the end was cancelled (otherwise the agent ends with the session).
    bool SessionEnding = false;

    // The whole memory: a row of the table states all of it.
    bool operator==(const TbMemory& o) const {
        return MainProcess == o.MainProcess && IgnoreClose == o.IgnoreClose && Window == o.Window &&
               WindowProcess == o.WindowProcess && State == o.State && Restored == o.Restored &&
               Pending.ask == o.Pending.ask && Pending.since == o.Pending.since && Pending.answered == o.Pending.answered &&
               Pending.fromMinimized == o.Pending.fromMinimized && KeepingHidden == o.KeepingHidden &&
               KeepSince == o.KeepSince && HiddenSince == o.HiddenSince && Refusing == o.Refusing &&
               Refused == o.Refused && RefusalTold == o.RefusalTold && DesktopLaunchTold == o.DesktopLaunchTold &&
               GoneAt == o.GoneAt && SessionEnding == o.SessionEnding;
    }
    bool operator!=(const TbMemory& o) const { return !(*this == o); }

    bool GoneRecently(std::uint32_t now) const { return GoneAt != 0 && now - GoneAt < kAwaitExitLimitMs; }
    bool Starting() const { return Pending.ask == Ask::Launch || Pending.ask == Ask::LaunchHidden; }
    // A start is on its way (launched, or waiting for the old copy to end): the state is the user's wish.
    bool Awaiting() const { return Starting() || Pending.ask == Ask::AwaitExit || Pending.ask == Ask::AwaitRestart; }
};

// What the shell saw just before the event. Only what the event and the memory need is read (NeedsProgramList);
// the rest keeps its default.
struct TbLook {
    std::uint32_t now = 0;
    // Settings, as read at this use.
    bool alwaysMax = false;
    std::uint8_t onTBClose = 0;
    // The held window answered its placement read (for a check or a refresh).
    bool held = false;
    // When not held: the window a search found (none: nothing), its process, and whether its placement answered.
    plat::Window found = plat::NoWindow;
    std::uint32_t foundProcess = 0;
    bool placementRead = false;
    // The found window was taken only for want of a main window (a "- Thunderbird" title).
    bool foundOther = false;
    // The placement said minimised; the window is visible; its thread has stopped reading messages; it has no
    // modal question of its own open.
    bool minimized = false;
    bool visible = true;
    bool hung = false;
    bool enabled = true;
    // Visible but cloaked (on another virtual desktop): not on screen for the user. Asked before a user's action.
    bool cloaked = false;
    // A process of the program file runs in this session; the program's own updater (a process of that name from
    // the program's folder) runs.
    bool programRuns = false;
    bool updaterRuns = false;
    // The held window still exists (after a close request that could not be delivered).
    bool windowExists = false;
    // TBStartDelay, as read at the agent's start.
    std::uint32_t startDelay = 0;
};

struct TbEvent {
    enum Kind : std::uint8_t {
        Check,           // the periodic look; Thunderbird gone is reacted to
        Refresh,         // the look before a user's action; the action that follows decides
        Launch,          // arg: the show command
        StartHidden,
        Hide,
        Minimize,
        Restore,
        Close,
        WriteMail,
        OpenAddressBook,
        KeepHiddenTick,
        CloseAnswered,   // arg: the window that answered
        LaunchRefused,   // the shell could not start the program at all; arg: kRefusedAsDesktopUser or 0
        OpenRefused,     // an elevated agent could not open the compose window or address book with the desktop's rights
        CloseDropped,    // the system dropped the close request while the window still exists (or not: windowExists)
        AgentStarts,     // the agent's start, after its first look; arg: OnStart
        StartDue,        // the start action after its delay; arg: OnStart
        AgentEnds,       // the agent's own end; arg: 1 when Thunderbird is to be closed with it
        SessionEnds,     // arg: 1 when Windows asks whether the session may end, 0 when it says the end was cancelled
    };
    Kind kind = Check;
    std::uintptr_t arg = 0;
};

struct TbEffect {
    enum Kind : std::uint8_t {
        Minimize,        // post SC_MINIMIZE to the held window
        Hide,            // ShowWindowAsync(SW_HIDE)
        Show,            // arg: SW_SHOW, SW_RESTORE or SW_MAXIMIZE; then to the foreground
        Close,           // WM_CLOSE with its answer as a message; may be dropped (CloseDropped)
        Launch,          // arg: the show command; may be refused (LaunchRefused)
        Compose,         // the program with -compose
        AddressBook,     // the program with -addressbook
        KeepHiddenOn,
        KeepHiddenOff,
        TellRefused,     // the "higher rights" balloon
        TellLaunchFailed,
        TellDesktopLaunchFailed,  // an elevated agent could not start the program with the desktop's rights
        UpdateIcon,
        EndAgent,        // the reaction "close M-Perch": runs the agent's end at once
        StartDelay,      // arg: ms until the start action is due (StartDue)
    };
    Kind kind;
    std::uintptr_t arg = 0;
    bool operator==(const TbEffect& o) const { return kind == o.kind && arg == o.arg; }
};

// LaunchRefused's arg when the agent runs elevated and the desktop's shell did not start the program for it: the
// program was not started with the agent's own rights instead.
inline constexpr std::uintptr_t kRefusedAsDesktopUser = 1;

struct TbStep {
    TbMemory memory;
    std::vector<TbEffect> effects;
};

// The controller's table. A failed Launch effect discards the effects after it and becomes LaunchRefused on the
// memory this step left; a dropped Close is decided as CloseDropped on the memory before the Close (nothing
// happened).
TbStep Decide(const TbMemory& memory, const TbLook& look, const TbEvent& event);

// What a search's result makes of the memory: the window found is held (none, when only the other windows of the
// program whose main window has gone are left), a new window has refused nothing, and the state follows. The one
// way the memory takes a search's result, for the check and for a plain search alike.
TbMemory AfterSearch(const TbMemory& memory, const TbLook& look);
// The search found only the other windows (compose, message) of the program whose main window has gone: the
// program runs, but its main window is not there; a start asks it for one.
bool OthersOnly(const TbMemory& memory, const TbLook& look);

// Whether the look must read the process list: a start or a restart waits on the program, and a reaction that
// restarts waits for the old copy (each within its time).
bool NeedsProgramList(const TbMemory& memory, std::uint8_t onTBClose, std::uint32_t now);

// The outcome of one look at the held window while a request may be in flight: the rows of the controller's
// table for a window that answers.
struct Follow {
    std::uint8_t state;
    Ask ask;        // the request still in flight afterwards
    bool askHide;   // hide the (minimised) window now; the request becomes Ask::Hide
    bool refused;   // the window did not do what it was asked in time: the state follows it from now on
};
// overdue: the request has waited its time, and the window is not hung.
// keepingHidden: a hidden start keeps the window hidden (its own timer hides a window on screen).
// refusing: this window has refused a request before, so a minimised one is not asked to hide again.
Follow FollowWindow(std::uint8_t state, const TbMemory::PendingRequest& pending, Seen seen, bool keepingHidden,
                    bool overdue, bool refusing);

// How long a launch counts as starting at most while its program runs without a main window.
inline constexpr std::uint32_t kStartingLimitMs = 60000;
// How long the program's own restart (an update, an add-on install) is waited for at most.
inline constexpr std::uint32_t kRestartLimitMs = 120000;
// A request to hide, minimise or show that is not done this long after it was asked, by a window that is not
// hung, has been refused. Longer than the 5 s after which Windows calls a window hung: a busy window either
// gets to it before, or reads hung meanwhile.
inline constexpr std::uint32_t kRequestLimitMs = 8000;
// Thunderbird destroys its window a while after it has answered WM_CLOSE (its unload work): its window still
// there, enabled (no question of its own open), this long after the answer or its last question, was told to stay.
inline constexpr std::uint32_t kCloseStayMs = 10000;
// A hidden start has settled, and Thunderbird is free to show itself, once its window stayed hidden this long
// after the keep-hidden timer last hid it, or this long after the start.
inline constexpr std::uint32_t kKeepHiddenSettledMs = 10000, kKeepHiddenLimitMs = 60000;
// The keep-hidden timer's period.
inline constexpr std::uint32_t kKeepHiddenPeriodMs = 50;
