// Which top-level window is Thunderbird's main window: the rule, and the search that applies it. Both programs
// build this unit, so what the dialog's test reports is what the agent does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Plat.h"
#include "PlatText.h"

// The three settings the rule reads.
struct TRule {
    bool ExeCheck = false;
    std::string TBExe;
    std::string AddTitle;
};

// How a window is taken. The product's short name after a dash also ends the titles of compose and message
// windows, which share the main window's class; the full name and the whole titles mark the main one.
enum : std::uint8_t { rkNone = 0, rkOther = 1, rkMain = 2 };
// Why: taken as the main window; accepted only when no main window is there (compose/message ending);
// class not accepted; title does not end as the rule asks; untitled (exe-name mode); owner exe differs.
enum : std::uint8_t { wyMain = 0, wyOther, wyClass, wyTitle, wyUntitled, wyExeName };

struct TVerdict {
    std::uint8_t Rank = rkNone;
    std::uint8_t Why = wyClass;
};

bool IsAcceptedClass(const std::string& className);

// The title part of the rule. Endings are judged on the Unicode form, so an en or em dash before the product
// name counts as a hyphen whatever the code page; whole titles and AddTitle are compared
// in Unicode as well.
std::uint8_t TitleRank(const plat::WindowTitle& title, const std::string& addTitle);

// The one rule; exeName() is called only in exe-name mode, for an accepted class with a title.
template <class ExeName>
TVerdict JudgeWindow(const std::string& className, const plat::WindowTitle& title, const TRule& rule,
                     ExeName&& exeName) {
    if (!IsAcceptedClass(className)) return {rkNone, wyClass};
    if (rule.ExeCheck) {
        // An untitled window is refused before its owner is looked up: that lookup costs a process snapshot.
        if (title.utf8.empty()) return {rkNone, wyUntitled};
        // Windows names files without letter case, and the start and restart look for the process so too.
        if (!plat::EqualNoCase(exeName(), rule.TBExe)) return {rkNone, wyExeName};
        return TitleRank(title, rule.AddTitle) == rkOther ? TVerdict{rkOther, wyOther} : TVerdict{rkMain, wyMain};
    }
    switch (TitleRank(title, rule.AddTitle)) {
    case rkMain: return {rkMain, wyMain};
    case rkOther: return {rkOther, wyOther};
    default: return {rkNone, wyTitle};
    }
}
TVerdict JudgeWindow(const std::string& className, const plat::WindowTitle& title, const TRule& rule,
                     const std::function<std::string()>& exeName);

// The rule for one window, its owner looked up on its own snapshot when the rule needs it.
bool IsMailClientWindow(const std::string& className, const plat::WindowTitle& title, plat::Window window,
                        const TRule& rule);
// The same for a title that is ASCII, where both forms are the same text.
bool IsMailClientWindow(const std::string& className, const std::string& title, plat::Window window,
                        const TRule& rule);

// Executable file name of the process that owns the window, or empty.
std::string GetExeName(plat::Window window);

struct TCandidate {
    plat::Window Window = plat::NoWindow;
    std::string ClassName;
    plat::WindowTitle Title;
    std::string ExeName;
    TVerdict Verdict;
};

// Every top-level window of an accepted class, in the order the search visits them, each with its owner's exe
// file name (one process snapshot for the whole list) and the verdict the agent's search gives it; held is the
// index of the window the agent would hold, or npos when none.
std::vector<TCandidate> ListCandidates(const TRule& rule, std::size_t& held);

// What the last search learnt: the verdict on each window of an accepted class it judged, by what the verdict
// depends on (class, title, and in exe-name mode the owning process), not by handle, which another window may
// get once the first has closed. A browser window that stays open is judged once.
struct TSearchCache {
    struct Entry {
        std::string ClassName;
        std::string Title;  // UTF-8
        std::uint32_t ProcessId = 0;  // 0 in title mode
        TVerdict Verdict;
    };
    TRule Rule;  // the entries hold for this rule only
    std::vector<Entry> Entries;
};

// The window the agent holds: the first rkMain in search order, else the first rkOther, else NoWindow. rank, when
// given, says which of the two it is.
plat::Window FindMainWindow(const TRule& rule, TSearchCache* cache = nullptr, std::uint8_t* rank = nullptr);

// The configuration dialog of one copy: a dialog box (class "#32770") with this caption whose process runs
// `program` (letter case ignored), other than the process `except` (0: none); NoWindow when there is none. A
// portable copy elsewhere has a dialog of the same caption for its own settings file.
plat::Window FindDialogOf(const std::string& caption, const std::string& program, std::uint32_t except = 0);
