// The agent's one object that knows Thunderbird: which window is its main window and in which state it is.
#pragma once

#include <cstdint>
#include <string>

#include "Plat.h"
#include "uRecognition.h"

class TParams;
struct TAgent;

enum : std::uint8_t { stNotRunning = 1, stHidden = 2, stShown = 3 };

// The recognition rule's settings as the settings record holds them.
TRule RecognitionRule(const TParams& params);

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
};

// What a look at the held window found.
enum class Seen : std::uint8_t { Minimized, Hidden, OnScreen };

// The outcome of one look at the held window while a request may be in flight: the rows of the controller's
// table for a window that answers.
struct Follow {
    std::uint8_t state;
    Ask ask;        // the request still in flight afterwards
    bool askHide;   // hide the (minimised) window now; the request becomes Ask::Hide
    bool refused;   // the window did not do what it was asked in time: the state follows it from now on
};
// overdue: the request has waited its few checks and its time, and the window is not hung.
// keepingHidden: a hidden start keeps the window hidden (its own timer hides a window on screen).
// refusing: this window has refused a request before, so a minimised one is not asked to hide again.
Follow FollowWindow(std::uint8_t state, Ask ask, Seen seen, bool keepingHidden, bool overdue, bool refusing);

class TThunderbird {
public:
    bool IgnoreClose = true;
    plat::Window Window = plat::NoWindow;
    std::uint8_t State = stNotRunning;
    bool Restored = false;

    // The request in flight, when it was asked and how many checks have seen it not done yet.
    struct PendingRequest {
        Ask ask = Ask::None;
        std::uint32_t since = 0;
        std::uint32_t checks = 0;
        // For Ask::Close: Thunderbird has answered the close request (its handler has returned).
        bool answered = false;
    };
    PendingRequest Pending;
    // The keep-hidden timer runs: from a hidden start until its tick sees Restored or the window goes.
    bool KeepingHidden = false;

    // Recognition only, with the settings given directly.
    explicit TThunderbird(const TParams& params) : DirectParams(&params) {}
    // The agent's controller: settings, tray icon and agent window are reached through the agent at each use,
    // since the controller is created before the settings record.
    explicit TThunderbird(TAgent& agent) : Agent(&agent) {}

    // Walks the top-level windows and keeps the first one the rule accepts.
    void Search();

    // The periodic look at Thunderbird: placement of the held window, or a new search and the reaction to
    // Thunderbird having gone away. Updates the icon when the state changed.
    void Check();
    // The same look before a user's action, so that it acts on Thunderbird as it is now; a Thunderbird gone
    // since the last check is not taken as closed here (the action that follows decides), and a held handle
    // that another program's window has taken over counts as gone.
    void Refresh();
    // Acts on the held window's placement; false when it cannot be read.
    bool ReadPlacement();
    // False when the shell could not start the program at all: the state is then "not running" at once.
    bool Launch(int show);
    void StartHidden();
    void Hide();
    void Minimize();
    void Restore();
    void Close();
    void WriteMail();
    void OpenAddressBook();
    // Each tick of the keep-hidden timer.
    void KeepHiddenTick();
    // Thunderbird's window has returned from the close request sent to it.
    void CloseAnswered(plat::Window window);

    bool Starting() const { return Pending.ask == Ask::Launch || Pending.ask == Ask::LaunchHidden; }
    // A start is on its way (launched, or waiting for the old copy to end): the state is the user's wish.
    bool Awaiting() const { return Starting() || Pending.ask == Ask::AwaitExit; }

private:
    const TParams& Params() const;
    void UpdateIcon();
    std::string ProgramFile() const;
    bool StillStarting() const;
    void StopKeepingHidden();
    void KeepHidden();
    void AskFor(Ask ask);
    void Look(bool react, bool verifyOwner);
    void WindowGone(bool react);
    void ReactToClose();
    void FoundWhileStarting(Ask launch, std::uint8_t wish);
    void TellRefused();
    // Another of Thunderbird's windows (compose, address book) through the program and its command-line option.
    void OpenWindow(const char* option);

    const TParams* DirectParams = nullptr;
    TAgent* Agent = nullptr;
    // The process that owned the held window when it was found: a handle now owned by another is not ours.
    std::uint32_t WindowProcess = 0;
    // The window that the last placement read found on screen while counted shown; a new search clears it
    // (a handle may be reused).
    plat::Window SeenOnScreen = plat::NoWindow;
    // The window that left a request undone while answering other messages (run with higher rights than the
    // agent, say): a minimised one is not asked to hide again, and the user is told once per agent run.
    plat::Window Refusing = plat::NoWindow;
    bool RefusalTold = false;
    TSearchCache SearchCache;
};

// How long a launch counts as starting at most while its program runs without a main window.
inline constexpr std::uint32_t kStartingLimitMs = 60000;
// How long a restart waits at most for the last process of the program to end.
inline constexpr std::uint32_t kAwaitExitLimitMs = 20000;
// A request to hide, minimise or show that is not done after this many checks and this long, by a window
// that is not hung, has been refused.
inline constexpr std::uint32_t kRequestChecks = 4, kRequestLimitMs = 3000;
// After Thunderbird answered a close request, this many checks that still see its window, enabled (no
// question of its own open), mean that it was told to stay.
inline constexpr std::uint32_t kCloseSettleChecks = 3;
// Sent to the agent's window when Thunderbird's window has answered the close request (wParam: that window).
inline constexpr std::uint32_t kCloseAnsweredMessage = 0x0400 + 11;

// Timer identifiers on the agent window.
inline constexpr std::uintptr_t kCheckTimer = 1, kKeepHiddenTimer = 2, kStartDelayTimer = 3;
