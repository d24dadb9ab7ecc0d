// The Test button's answer: which window the agent would take for Thunderbird's with the values the dialog
// holds now, why it passes over the others, and which program it would start. The reasons come from the
// recognition unit the agent itself uses; this unit only puts them into words. No windows.h here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "uRecognition.h"
#include "uUnread.h"

// Titles and names longer than this many characters are cut, with an ellipsis, so the box stays readable.
constexpr std::size_t kShownChars = 80;
// Windows listed beside the one taken; the rest are counted.
constexpr std::size_t kShownWindows = 10;

// A UTF-8 text for one line of the answer: control characters become blanks, and a text longer than
// maxChars characters is cut on a character boundary and ends in an ellipsis.
std::string ShortText(const std::string& utf8, std::size_t maxChars = kShownChars);

// The program the agent starts: the folder, given a final backslash when it has none, and the exe name.
std::string ProgramFileOf(const std::string& folder, const std::string& exeName);

// What was found about the program the agent would start.
struct TProgramCheck {
    std::string folder;   // as the dialog holds it; empty: none set
    std::string exeName;  // as the dialog holds it
    bool folderExists = false;
    bool fileExists = false;
};

struct TTestAnswer {
    std::string text;            // UTF-8, lines separated by CR LF
    bool windowFound = false;    // the agent would hold a window
    bool programFound = false;   // the program file exists
};

// Puts the search's result into words. Every text given is UTF-8; held indexes candidates or is npos.
TTestAnswer ComposeTestAnswer(const std::vector<TCandidate>& candidates, std::size_t held, const TRule& rule,
                              const TProgramCheck& program);

// The dialog's values, in the system's ANSI code page as the settings file holds them.
struct TTestValues {
    bool exeCheck = false;
    std::string exeName;
    std::string folder;
};

// The section on unread mail: a heading, then the count source's own lines (profile, folders, files, counts or
// why none), each cut to a readable length.
std::string ComposeUnreadSection(const std::vector<std::string>& reportLines);
// The section on Thunderbird's own tray icon beside ours: its options in prefs.js and what follows (uTrayPrefs).
std::string ComposeTrayPrefsSection(const std::vector<std::string>& lines);

// Applies the rule to the top-level windows open now, with these values and AddTitle as the settings file
// holds it, and looks for the program file. Reads only: nothing is written.
TTestAnswer RunWindowTest(const TTestValues& values);
// The same, then where the unread count would come from with these settings, read as the agent reads them.
TTestAnswer RunWindowTest(const TTestValues& values, const TUnreadSettings& unread);
