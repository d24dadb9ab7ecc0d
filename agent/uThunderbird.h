// The agent's one object that knows Thunderbird: which window is its main window and in which state it is.
#pragma once

#include <cstdint>
#include <string>

#include "Plat.h"

class TParams;
struct TAgent;

enum : std::uint8_t { stNotRunning = 1, stHidden = 2, stShown = 3 };

// The recognition rule. The owner's executable name is fetched (through GetExeName) only in exe-name mode
// and only for a window of an accepted class.
bool IsMailClientWindow(const std::string& className, const std::string& title, plat::Window window,
                        const TParams& params);

// Executable file name of the process that owns the window, or empty.
std::string GetExeName(plat::Window window);

class TThunderbird {
public:
    bool IgnoreClose = true;
    plat::Window Window = plat::NoWindow;
    std::uint8_t State = stNotRunning;
    bool Restored = false;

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
    void Launch(int show);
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

    const TParams* DirectParams = nullptr;
    TAgent* Agent = nullptr;
    // The keep-hidden timer runs: from a hidden start until its tick sees Restored.
    bool KeepingHidden = false;
    // The window that the last placement read found on screen while counted shown; a new search clears it
    // (a handle may be reused).
    plat::Window SeenOnScreen = plat::NoWindow;
};

// Timer identifiers on the agent window.
inline constexpr std::uintptr_t kCheckTimer = 1, kKeepHiddenTimer = 2, kStartDelayTimer = 3;
