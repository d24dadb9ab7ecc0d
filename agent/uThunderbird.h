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

class TThunderbird {
public:
    bool IgnoreClose = true;
    plat::Window Window = plat::NoWindow;
    std::uint8_t State = stNotRunning;
    bool Restored = false;
    // Launched, and its main window not seen yet: the state the launch set holds until the window appears,
    // no process of the program runs any more, or kStartingLimitMs pass.
    bool Starting = false;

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

private:
    const TParams& Params() const;
    void UpdateIcon();
    std::string ProgramFile() const;
    bool StillStarting() const;
    void StopKeepingHidden();

    const TParams* DirectParams = nullptr;
    TAgent* Agent = nullptr;
    // The keep-hidden timer runs: from a hidden start until its tick sees Restored.
    bool KeepingHidden = false;
    // The window that the last placement read found on screen while counted shown; a new search clears it
    // (a handle may be reused).
    plat::Window SeenOnScreen = plat::NoWindow;
    // A hide was asked of the window and it still reads minimised: a busy window has not got to it yet, and
    // asking again at every check would only pile requests up in its queue.
    bool HideAsked = false;
    // A minimise, or a show, was asked and the window has not got to it yet.
    bool MinimizeAsked = false;
    bool RestoreAsked = false;
    std::uint32_t StartedAt = 0;
    TSearchCache SearchCache;
};

// How long a launch counts as starting at most while its program runs without a main window.
inline constexpr std::uint32_t kStartingLimitMs = 60000;

// Timer identifiers on the agent window.
inline constexpr std::uintptr_t kCheckTimer = 1, kKeepHiddenTimer = 2, kStartDelayTimer = 3;
