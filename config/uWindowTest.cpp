/*
 * Puts into words what a search for Thunderbird's window finds with given settings: the window
 * taken, the others with a reason for each one listed, and the program file that would be started.
 * The shorter RunWindowTest gathers the facts from the settings file, the open windows and the
 * disk, and ComposeTestAnswer turns them into text and two flags without asking the system itself.
 * The longer RunWindowTest calls the shorter one first, then appends the unread mail and tray
 * sections to its text. Window titles pass through ShortText, so that each stays on one line.
 */
#include "uWindowTest.h"

#include "uTrayPrefs.h"

#include "PlatConfig.h"
#include "uSettings.h"
#include "uSettingsContract.h"

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";
const std::string kIndent = "    ";
// Each window starts its line with a bullet; a reason follows on a line of its own, so a narrow box that
// wraps the long lines still shows where each window begins.
const std::string kBullet = "\xE2\x80\xA2 ";
constexpr const char* kBreak = "\r\n";

// UTF-8 bytes after a character's first have the form 10xxxxxx: 0x82 matches, while 0x41 and 0xE2
// begin a character.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// "title" (program) on one line.
std::string WindowLine(const TCandidate& c) {
    const std::string title = c.Title.utf8.empty() ? "(no title)" : "\"" + ShortText(c.Title.utf8) + "\"";
    const std::string program = c.ExeName.empty() ? "program unknown" : ShortText(c.ExeName);
    return title + " (" + program + ")";
}

std::string Quoted(const std::string& text) { return "\"" + ShortText(text) + "\""; }

// Why a window the agent passes over is not taken, in the words of the rule in force.
std::string Reason(const TCandidate& c, const TRule& rule) {
    // wyMain and wyOther are not refusals: such windows could be taken, but another one goes
    // before them. The remaining cases name the test that the window did not pass.
    switch (c.Verdict.Why) {
        case wyMain: return "also looks like the main window, but M-Perch takes the one above";
        case wyOther: return "taken only when no main window is open (a compose or message window)";
        case wyTitle:
            return "its title does not end in \"- Mozilla Thunderbird\" or \"- Thunderbird\"";
        case wyUntitled: return "it has no title, and with the exe name check only titled windows are taken";
        case wyExeName:
            return "its program is " + (c.ExeName.empty() ? std::string("unknown") : Quoted(c.ExeName)) + ", not " +
                   (rule.TBExe.empty() ? std::string("the empty exe name") : Quoted(rule.TBExe)) +
                   " as in the exe name field";
        default: return "its window class is not one of Thunderbird's";
    }
}

}  // namespace

std::string ShortText(const std::string& utf8, std::size_t maxChars) {
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Only first bytes step the counter, and it is compared before it steps. With maxChars 2,
        // "abc" is cut at the "c" and gives "ab" with the ellipsis, while "ab" ends the loop first
        // and comes back uncut.
        if (!IsContinuation(c) && chars++ == maxChars) {
            // Cut at a character's first byte, so no character is split.
            out += kEllipsis;
            return out;
        }
        // A line break inside a title would otherwise start a new line in the answer. Bytes from
        // 0x80 up pass unchanged, which keeps multi-byte characters whole.
        out += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    return out;
}

std::string ProgramFileOf(const std::string& folder, const std::string& exeName) {
    // The empty test has to come first, as back() must not be called on an empty string; with no
    // folder the result is the bare exe name, without a leading backslash.
    if (folder.empty() || folder.back() == '\\') return folder + exeName;
    return folder + "\\" + exeName;
}

TTestAnswer ComposeTestAnswer(const std::vector<TCandidate>& candidates, std::size_t held, const TRule& rule,
                              const TProgramCheck& program) {
    TTestAnswer answer;
    std::string& t = answer.text;
    // RunWindowTest starts held at the largest size_t, which is never below the size, so this one
    // comparison covers "none taken" and also guards the index into candidates below.
    const bool holds = held < candidates.size();
    answer.windowFound = holds;

    // Counts the held window as well, which is why the warning about several main windows needs
    // more than one.
    std::size_t mains = 0;
    for (const auto& c : candidates)
        if (c.Verdict.Rank == rkMain) ++mains;

    if (holds) {
        const TCandidate& h = candidates[held];
        t += h.Verdict.Rank == rkMain ? "Thunderbird's main window, as M-Perch would take it:"
                                      : "No main window of Thunderbird is open, so M-Perch would take this one instead:";
        t += kBreak;
        t += kBullet + WindowLine(h) + kBreak;
        if (mains > 1) {
            t += kBreak;
            t += std::to_string(mains) +
                 " windows look like Thunderbird's main window; M-Perch takes the first of them, the one above. A "
                 "message opened in its own window is titled like the main window: close the message window, and "
                 "M-Perch takes the main window for sure.";
            t += kBreak;
        }
    } else {
        t += "M-Perch would find no Thunderbird window, so it would show Thunderbird as not running.";
        t += kBreak;
    }

    t += kBreak;
    if (candidates.empty()) {
        t += "No window of Thunderbird's window classes is open.";
        t += kBreak;
    } else if (candidates.size() > (holds ? 1u : 0u)) {
        // Reached only when there is something to list: with a window held that takes at least two
        // candidates, with none held one is enough.
        t += holds ? "Other windows of Thunderbird's window classes:" : "Windows of Thunderbird's window classes:";
        t += kBreak;
        std::size_t listed = 0, more = 0;
        bool titleRefused = false;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (i == held) continue;
            const TCandidate& c = candidates[i];
            // Noted before the limit is checked, so a title refused among the windows that are
            // merely counted still brings up the paragraph on whole titles.
            titleRefused = titleRefused || c.Verdict.Why == wyTitle;
            // With 13 windows to list, ten get their own lines and more ends at 3, which gives
            // "and 3 more windows."
            if (listed == kShownWindows) {
                ++more;
                continue;
            }
            ++listed;
            t += kBullet + WindowLine(c) + kBreak + kIndent + Reason(c, rule) + "." + kBreak;
        }
        if (more > 0) t += kBullet + "and " + std::to_string(more) + (more == 1 ? " more." : " more windows.") + kBreak;
        if (titleRefused) {
            t += "Whole titles taken as well: \"Mozilla Thunderbird\", \"Thunderbird\", \"Mail & Newsgroups\"";
            if (!rule.AddTitle.empty()) t += ", and " + Quoted(rule.AddTitle) + " (AddTitle in MPerch.ini)";
            t += ".";
            t += kBreak;
        }
    }

    t += kBreak;
    // Returns with programFound still false; windowFound and the text on windows are already in
    // the answer.
    if (program.exeName.empty()) {
        t += "The exe name is empty, so M-Perch has no program to start.";
        return answer;
    }
    const std::string file = ProgramFileOf(program.folder, program.exeName);
    t += "M-Perch starts Thunderbird as:";
    t += kBreak;
    t += file + kBreak;
    // The order of these tests matters. RunWindowTest leaves folderExists and fileExists false
    // when no folder is set, so testing them first would report a missing folder that nobody
    // named.
    if (program.folder.empty()) {
        t += "No Thunderbird folder is set, so Windows has to find " + Quoted(program.exeName) +
             " by its name. Set the folder (Detect or Select) to be sure.";
    } else if (!program.folderExists) {
        t += "The folder " + Quoted(program.folder) + " does not exist.";
    } else if (!program.fileExists) {
        t += "This file does not exist.";
    } else {
        t += "This file exists.";
        answer.programFound = true;
    }
    return answer;
}

std::string ComposeUnreadSection(const std::vector<std::string>& reportLines) {
    // Paths are the point here: cut only what would not fit a screen.
    constexpr std::size_t kLineChars = 260;
    std::string t = "Unread mail (the count on the icon):";
    t += kBreak;
    for (const auto& line : reportLines) t += ShortText(line, kLineChars) + kBreak;
    return t;
}

TTestAnswer RunWindowTest(const TTestValues& values, const TUnreadSettings& unread) {
    TTestAnswer answer = RunWindowTest(values);
    TUnreadSource source;
    source.Configure(unread);
    // The text so far ends without a line break, so the first one closes its last line and the
    // second leaves a blank line before the new section. ComposeUnreadSection ends its own last
    // line, so a single break is enough after it.
    answer.text += kBreak;
    answer.text += kBreak;
    answer.text += ComposeUnreadSection(source.ReportLines());
    answer.text += kBreak;
    answer.text += ComposeTrayPrefsSection(TrayPrefsLines(ReadTrayPrefs(ReadProfilePrefs(unread))));
    // A message box shows a final line break as an empty last line.
    while (answer.text.size() >= 2 && answer.text.compare(answer.text.size() - 2, 2, kBreak) == 0)
        answer.text.resize(answer.text.size() - 2);
    return answer;
}

std::string ComposeTrayPrefsSection(const std::vector<std::string>& lines) {
    std::string t = "Thunderbird's own tray (its prefs.js):";
    t += kBreak;
    // The same limit as kLineChars in ComposeUnreadSection, but written separately, so changing
    // one does not change the other.
    for (const auto& line : lines) t += ShortText(line, 260) + kBreak;
    return t;
}

TTestAnswer RunWindowTest(const TTestValues& values) {
    TRule rule;
    rule.ExeCheck = values.exeCheck;
    rule.TBExe = values.exeName;
    rule.AddTitle = TSettingsReader(SettingsPath()).Text(SettingKey::AddTitle);  // as the agent reads it
    // Starts as the value that ComposeTestAnswer reads as no window taken.
    std::size_t held = static_cast<std::size_t>(-1);
    std::vector<TCandidate> candidates = ListCandidates(rule, held);

    TProgramCheck program;
    program.folder = values.folder;
    program.exeName = rule.TBExe;
    if (!values.folder.empty()) {
        // Asked without its final backslash, unless that is a drive's root ("C:" alone is a current folder).
        std::string folder = values.folder;
        // "C:\Mail\" is asked as "C:\Mail", while "C:\" has just three characters and keeps its
        // backslash. Only this copy is trimmed; program.folder keeps the text as the dialog holds
        // it, and the answer quotes that.
        if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
        program.folderExists = plat::FolderExists(folder);
    }
    // Without a folder the shell looks the name up itself: there is no one file to look for.
    if (!values.folder.empty() && !values.exeName.empty())
        program.fileExists = plat::FileExists(ProgramFileOf(values.folder, values.exeName));
    return ComposeTestAnswer(candidates, held, rule, program);
}
