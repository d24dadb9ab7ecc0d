// The dialog's rules apart from its window: which controls are in use, what a control's notification means,
// and the line under the hotkey. No windows.h, so every rule has its rows on Linux.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
// A drop-down list's list opens over the place where the focus hint shows: the hint goes while it is open.
enum class Notice : std::uint8_t { Clicked, Changed, FocusIn, FocusOut, ListOpened, ListClosed, Other };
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

// The first run -------------------------------------------------------------------------------------------------

// "Win+T", as the user reads a combination the dialog can set.
std::string HotkeyName(std::uint32_t modifiers, std::uint32_t key);

struct TCombination {
    std::uint32_t modifiers;
    std::uint32_t key;
};
// The combinations offered in place of a default that cannot work, best first: the Windows key with a letter or a
// digit of the Key list. Ctrl, Alt or Shift with a letter would take that key from every program.
std::vector<TCombination> HotkeyCandidates();

// What the first run does about the default hotkey (Win+T), which Windows 10 and 11 hold: keep it when it is
// free (or this copy's agent holds it), else choose the first free candidate, else turn the hotkey off; `line`
// says why, for the line under the hotkey.
struct THotkeyOffer {
    bool changed = false;
    bool on = true;
    TCombination combination{kModWin, 'T'};
    std::string line;
};
THotkeyOffer OfferHotkey(const std::function<bool(const TCombination&)>& isFree);

// What happens when the user signs in to Windows, said plainly on the first run.
std::string SignInLine(bool startupShortcut);

// The note under the Thunderbird path: red while the path is blank (the agent then starts thunderbird.exe from its
// own folder) or nothing was found; a path found by the first run's Detect is shown whole or shortened in its
// middle, the whole path in its hint; nothing once the user set a path.
enum class PathNote : std::uint8_t { Blank, NotFound, Detected, None };
PathNote PathNoteFor(const std::string& path, const std::string& detected, bool detectFailed);
// The line on the form while it applies: another copy running comes first, then Thunderbird not found (the warning
// before Start is pressed), then the first run's sign-in line.
std::string FormNote(const std::string& otherCopy, bool firstRun, bool thunderbirdNotFound, bool startupShortcut);

// A long path shortened in its middle, as Windows shows long paths: `head` followed by the path with its middle
// replaced by an ellipsis (U+2026), cut between characters, the end kept at least as long as the start (the last
// folder names it); the whole path when `fits` takes it.
std::string ShortenPathToFit(const std::string& head, const std::string& path,
                             const std::function<bool(const std::string& text)>& fits);
