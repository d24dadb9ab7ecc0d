#include "uRecognition.h"

#include <cstring>
#include <string_view>

namespace {

// Hyphen, en dash and em dash, in UTF-8: localised builds put either dash before the product name.
const char* const kDashes[] = {"-", "\xE2\x80\x93", "\xE2\x80\x94"};

// The tail compared by the platform's locale comparison, as every ending of the rule always was.
bool EndsWith(const std::string& suffix, const std::string& text) {
    if (suffix.size() > text.size() || suffix.empty()) return false;
    return plat::CompareLocale(text.c_str() + (text.size() - suffix.size()), suffix.c_str()) == 2;
}

// "<dash><product>" at the end of the Unicode title.
bool EndsWithDashAnd(const std::string& utf8, const std::string& product) {
    if (!EndsWith(product, utf8)) return false;
    const std::string_view head(utf8.data(), utf8.size() - product.size());
    for (const std::string_view dash : kDashes)
        if (head.size() >= dash.size() && head.substr(head.size() - dash.size()) == dash) return true;
    return false;
}

// Class names are read through one zero-filled 128-byte buffer with a count of 127, so at most 126
// characters are seen: longer than both accepted names, so no accepted class is lost.
constexpr int kReadCount = 127;

std::string ReadClass(plat::Window window) {
    char buffer[kReadCount + 1] = {};
    plat::ReadClassName(window, buffer, kReadCount);
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

// Walks a snapshot for the process's exe name; empty when the process is not in it.
std::string ExeNameIn(const plat::ProcessSnapshot& snapshot, std::uint32_t processId) {
    plat::ProcessEntry entry;
    for (bool more = plat::FirstProcess(snapshot, entry); more; more = plat::NextProcess(snapshot, entry))
        if (entry.processId == processId) return std::string(entry.exeFile, strnlen(entry.exeFile, sizeof entry.exeFile));
    return {};
}

// One search takes at most one process snapshot: browsers of the same family share the window class, and a
// snapshot per such window made every search cost one per open browser window. It is taken when the first
// window needs a name and released when the search ends, so a search never sees an older process list.
class TOwners {
public:
    std::string ExeName(plat::Window window) {
        const std::uint32_t processId = plat::WindowProcessId(window);
        if (processId == 0) return {};
        if (!taken_) {
            snapshot_ = plat::TakeProcessSnapshot();
            taken_ = true;
        }
        if (!snapshot_) return {};
        return ExeNameIn(snapshot_, processId);
    }

private:
    plat::ProcessSnapshot snapshot_;
    bool taken_ = false;
};

// Every window of an accepted class in z-order, its title read only then: under Wine each read of another
// process's window is a round trip to the server.
struct TWalk {
    const TRule* rule;
    TOwners owners;
    std::vector<TCandidate> candidates;
    bool stopAtMain;
    bool allNames;
};

bool VisitWindow(plat::Window window, void* context) {
    auto& walk = *static_cast<TWalk*>(context);
    TCandidate c;
    c.ClassName = ReadClass(window);
    if (!IsAcceptedClass(c.ClassName)) return true;
    c.Window = window;
    plat::ReadWindowTitle(window, c.Title);
    c.Verdict = JudgeWindow(c.ClassName, c.Title, *walk.rule, [&] { return c.ExeName = walk.owners.ExeName(window); });
    if (walk.allNames && c.ExeName.empty()) c.ExeName = walk.owners.ExeName(window);
    const bool main = c.Verdict.Rank == rkMain;
    walk.candidates.push_back(std::move(c));
    return !(main && walk.stopAtMain);
}

// The first window taken for the main window, failing one the first taken at all (a compose window).
std::size_t Held(const std::vector<TCandidate>& candidates) {
    std::size_t other = std::string::npos;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].Verdict.Rank == rkMain) return i;
        if (candidates[i].Verdict.Rank == rkOther && other == std::string::npos) other = i;
    }
    return other;
}

}  // namespace

bool IsAcceptedClass(const std::string& className) {
    return className == "MozillaUIWindowClass" || className == "MozillaWindowClass";
}

std::uint8_t TitleRank(const plat::WindowTitle& title, const std::string& addTitle) {
    if (EndsWithDashAnd(title.utf8, " Mozilla Thunderbird")) return rkMain;
    if (EndsWithDashAnd(title.utf8, " Thunderbird")) return rkOther;
    const std::string& ansi = title.ansi;
    if (ansi == "Mozilla Thunderbird" || ansi == "Thunderbird" || ansi == "Mail & Newsgroups") return rkMain;
    return !addTitle.empty() && ansi == addTitle ? rkMain : rkNone;
}

TVerdict JudgeWindow(const std::string& className, const plat::WindowTitle& title, const TRule& rule,
                     const std::function<std::string()>& exeName) {
    return JudgeWindow(className, title, rule, [&] { return exeName ? exeName() : std::string(); });
}

bool IsMailClientWindow(const std::string& className, const plat::WindowTitle& title, plat::Window window,
                        const TRule& rule) {
    return JudgeWindow(className, title, rule, [&] { return GetExeName(window); }).Rank != rkNone;
}

bool IsMailClientWindow(const std::string& className, const std::string& title, plat::Window window,
                        const TRule& rule) {
    return IsMailClientWindow(className, plat::WindowTitle{title, title}, window, rule);
}

std::string GetExeName(plat::Window window) {
    const std::uint32_t processId = plat::WindowProcessId(window);
    if (processId == 0) return {};
    const plat::ProcessSnapshot snapshot = plat::TakeProcessSnapshot();
    if (!snapshot) return {};
    return ExeNameIn(snapshot, processId);
}

std::vector<TCandidate> ListCandidates(const TRule& rule, std::size_t& held) {
    TWalk walk{&rule, {}, {}, false, true};
    plat::EnumTopWindows(VisitWindow, &walk);
    held = Held(walk.candidates);
    return std::move(walk.candidates);
}

plat::Window FindMainWindow(const TRule& rule, TSearchCache* /*cache*/) {
    TWalk walk{&rule, {}, {}, true, false};
    plat::EnumTopWindows(VisitWindow, &walk);
    const std::size_t held = Held(walk.candidates);
    return held == std::string::npos ? plat::NoWindow : walk.candidates[held].Window;
}
