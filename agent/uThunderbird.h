// The agent's one object that knows Thunderbird: which window is its main window and in which state it is.
#pragma once

#include <cstdint>
#include <string>

#include "Plat.h"

class TParams;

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

    explicit TThunderbird(const TParams& params) : Params(params) {}

    // Walks the top-level windows and keeps the first one the rule accepts.
    void Search();

private:
    const TParams& Params;
};
