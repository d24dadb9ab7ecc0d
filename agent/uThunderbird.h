// The agent's one object that knows Thunderbird: which window is its main window and in which state it is.
#pragma once

#include <cstdint>
#include <string>

#include "Plat.h"
#include "uController.h"
#include "uRecognition.h"

class TParams;
struct TAgent;
namespace plat {
struct ShowState;
}

// The recognition rule's settings as the settings record holds them.
TRule RecognitionRule(const TParams& params);

// The shell of the controller's table (uController): it looks at Thunderbird, decides with Decide and carries
// the effects out. The memory is its base, so State, Window, IgnoreClose and Restored read as before.
class TThunderbird : public TbMemory {
public:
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
    // The agent's start, after its first look: the start action (OnStart) now, or its delay timer.
    void AgentStarts(std::uint8_t onStart);
    // The start action (OnStart) once its delay has passed, after a look.
    void StartDue(std::uint8_t onStart);
    // Windows asks whether the session may end (true), or says that the end was cancelled (false).
    void SessionEnds(bool ending);
    // The agent's exit action, after a look: a hidden Thunderbird is shown, and closed when closeIt.
    void AgentEnds(bool closeIt);

private:
    const TParams& Params() const;
    std::string ProgramFile() const;
    TbLook BaseLook() const;
    TbLook LaunchLook() const;
    // Reads what the memory needs of a window whose placement answered.
    void LookAtWindow(TbLook& look, plat::Window window, const plat::ShowState& shown) const;
    void Look(TbEvent::Kind kind, bool verifyOwner);
    // Decides the event and carries its effects out; false when a launch among them was refused.
    bool Run(const TbLook& look, TbEvent event);
    enum class Outcome { Done, Failed, FailedAsDesktopUser };
    Outcome Carry(const TbEffect& effect);
    // Starts the program file: the plain way, or, from an elevated agent, with the desktop's rights or not at all.
    Outcome StartProgram(const char* parameters, int show);
    // Another of Thunderbird's windows (compose, address book) through the program and its command-line option.
    Outcome OpenWindow(const char* option);

    const TParams* DirectParams = nullptr;
    TAgent* Agent = nullptr;
    TSearchCache SearchCache;
};

// The file name of Thunderbird's own updater, which ends the program and starts its new copy.
inline constexpr const char* kUpdaterName = "updater.exe";
