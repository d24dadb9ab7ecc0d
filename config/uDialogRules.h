// The dialog's rules apart from its window: which controls are in use, what a control's notification means,
// and the line under the hotkey. No windows.h, so every rule has its rows on Linux.
#pragma once

#include <cstdint>
#include <string>

#include "uLayout.h"
#include "uMainLogic.h"
#include "uSettingsContract.h"

// Controls in use ---------------------------------------------------------------------------------------------

struct TInUse {
    bool delay = false;        // only while a start action is chosen
    bool hotkeyLists = false;  // only while the hotkey is on
};
TInUse ControlsInUse(const TFormValues& values);

// One agent at a time, of any copy: Start while none runs and no earlier click still waits for one; Close while
// one runs.
struct TAgentButtons {
    bool start = false;
    bool close = false;
};
TAgentButtons AgentButtons(bool agentFound, bool startHeld);

// Notifications -------------------------------------------------------------------------------------------------

// What a control reports, whatever its kind's own code for it.
enum class Notice : std::uint8_t { Clicked, Changed, FocusIn, FocusOut, Other };
// What the dialog does about it: a button's action, a change to mark (with what follows from it), a hint.
enum class Reaction : std::uint8_t { None, ShowHint, HideHint, Press, Change, HotkeyToggle, HotkeyChoice, TrayStartChoice };
// Notices raised while the controls are being filled (`loading`) change nothing; a button works all the same.
Reaction ReactionTo(int control, Notice notice, bool loading);

// The hotkey line ----------------------------------------------------------------------------------------------

// What the dialog knows of the hotkey the running agent holds: it asks the agent (MPerchHotkey) and, when it
// gets no answer (an older agent, a hung one), falls back on the settings file the agent read.
struct THotkeyFacts {
    bool on = false;              // the hotkey box is checked
    std::uint32_t modifiers = 0;  // the combination chosen
    std::uint32_t key = 0;
    bool free = false;            // registering it for a moment just worked
    bool ownAgent = false;        // this copy's agent runs
    bool answered = false;        // it answered the question
    THotkeyAnswer answer;         // what it answered
    THotkeySetting saved;         // the saved hotkey, for an agent that did not answer
};
// Whether the running agent of this copy holds the chosen combination now.
bool HeldByRunningAgent(const THotkeyFacts& facts);
// The line under the hotkey; empty while the hotkey is off.
std::string HotkeyLineFor(const THotkeyFacts& facts);
