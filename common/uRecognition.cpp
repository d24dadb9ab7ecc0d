#include "uRecognition.h"

#include <algorithm>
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
    std::string ExeName(std::uint32_t processId) {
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

const char* const kClasses[] = {"MozillaUIWindowClass", "MozillaWindowClass"};

// The windows of one class in z-order, asked of the window manager, which filters them by class: a desktop
// full of other programs' windows costs nothing more. visit(window) returns false to stop. The walk starts
// again from the top when the window it continues from has gone meanwhile (the next would not be found),
// and a window is visited once.
template <class Visit>
void ForEachOfClass(const char* className, Visit&& visit) {
    std::vector<plat::Window> visited;
    plat::Window after = plat::NoWindow;
    for (int restarts = 0;;) {
        const plat::Window window = plat::FindClassWindow(className, after);
        if (window == plat::NoWindow) {
            if (after == plat::NoWindow || restarts++ == 3 || plat::WindowExists(after)) return;
            after = plat::NoWindow;
            continue;
        }
        after = window;
        if (std::find(visited.begin(), visited.end(), window) != visited.end()) continue;
        visited.push_back(window);
        if (!visit(window)) return;
    }
}

// Which of two windows comes first in z-order: the rare case of candidates of both classes. Only handles are
// compared; nothing of the windows is read.
struct TOrder {
    plat::Window a, b, first;
};

bool VisitOrder(plat::Window window, void* context) {
    auto& order = *static_cast<TOrder*>(context);
    if (window != order.a && window != order.b) return true;
    order.first = window;
    return false;
}

plat::Window Upper(plat::Window a, plat::Window b) {
    if (a == plat::NoWindow || b == plat::NoWindow) return a == plat::NoWindow ? b : a;
    TOrder order{a, b, plat::NoWindow};
    plat::EnumTopWindows(VisitOrder, &order);
    return order.first == plat::NoWindow ? a : order.first;
}

bool SameRule(const TRule& a, const TRule& b) {
    return a.ExeCheck == b.ExeCheck && a.TBExe == b.TBExe && a.AddTitle == b.AddTitle;
}

// One search's judging of windows: a window like one the last search judged (the same class, title and, in
// exe-name mode, owner) gets its verdict without an owner lookup.
class TJudge {
public:
    TJudge(const TRule& rule, TSearchCache* cache) : rule_(rule), cache_(cache) {
        if (cache_ && SameRule(cache_->Rule, rule)) old_ = std::move(cache_->Entries);
    }
    ~TJudge() {
        if (!cache_) return;
        cache_->Rule = rule_;
        cache_->Entries = std::move(fresh_);
    }
    TJudge(const TJudge&) = delete;
    TJudge& operator=(const TJudge&) = delete;

    TVerdict operator()(plat::Window window) {
        TSearchCache::Entry e;
        e.ClassName = ReadClass(window);
        plat::ReadWindowTitle(window, title_);
        e.Title = title_.utf8;
        if (rule_.ExeCheck) e.ProcessId = plat::WindowProcessId(window);
        if (const TSearchCache::Entry* known = Known(e)) return known->Verdict;
        bool lookupFailed = false;
        e.Verdict = JudgeWindow(e.ClassName, title_, rule_, [&] {
            std::string name = owners_.ExeName(e.ProcessId);
            lookupFailed = name.empty();
            return name;
        });
        // A name that could not be looked up (no snapshot) is no verdict to keep.
        if (cache_ && !lookupFailed) fresh_.push_back(e);
        return e.Verdict;
    }

private:
    const TSearchCache::Entry* Known(const TSearchCache::Entry& e) {
        const auto same = [&](const TSearchCache::Entry& k) {
            return k.ProcessId == e.ProcessId && k.Title == e.Title && k.ClassName == e.ClassName;
        };
        for (const auto& k : fresh_)
            if (same(k)) return &k;
        for (const auto& k : old_)
            if (same(k)) {
                fresh_.push_back(k);
                return &fresh_.back();
            }
        return nullptr;
    }

    const TRule& rule_;
    TSearchCache* cache_;
    std::vector<TSearchCache::Entry> old_, fresh_;
    TOwners owners_;
    plat::WindowTitle title_;
};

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
    // AddTitle comes from the settings file as Unicode text, so whole titles are compared in Unicode too: a
    // title with characters outside the code page still matches.
    const std::string& text = title.utf8;
    if (text == "Mozilla Thunderbird" || text == "Thunderbird" || text == "Mail & Newsgroups") return rkMain;
    return !addTitle.empty() && text == addTitle ? rkMain : rkNone;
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
    std::vector<TCandidate> list;
    TOwners owners;
    for (const char* className : kClasses) {
        ForEachOfClass(className, [&](plat::Window window) {
            TCandidate c;
            c.ClassName = ReadClass(window);
            if (!IsAcceptedClass(c.ClassName)) return true;
            c.Window = window;
            plat::ReadWindowTitle(window, c.Title);
            c.ExeName = owners.ExeName(plat::WindowProcessId(window));
            c.Verdict = JudgeWindow(c.ClassName, c.Title, rule, [&] { return c.ExeName; });
            list.push_back(std::move(c));
            return true;
        });
    }
    // Both classes' windows in the one z-order, the order the search takes them in.
    const std::size_t firstOfSecond = static_cast<std::size_t>(
        std::find_if(list.begin(), list.end(), [](const TCandidate& c) { return c.ClassName == kClasses[1]; }) -
        list.begin());
    if (firstOfSecond != 0 && firstOfSecond != list.size()) {
        std::vector<plat::Window> order;
        plat::EnumTopWindows(
            [](plat::Window window, void* context) {
                static_cast<std::vector<plat::Window>*>(context)->push_back(window);
                return true;
            },
            &order);
        const auto position = [&](plat::Window w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
        std::stable_sort(list.begin(), list.end(),
                         [&](const TCandidate& x, const TCandidate& y) { return position(x.Window) < position(y.Window); });
    }
    held = Held(list);
    return list;
}

plat::Window FindMainWindow(const TRule& rule, TSearchCache* cache, std::uint8_t* rank) {
    TJudge judge(rule, cache);
    // Per class, the first window taken for the main window (its walk ends there) and the first taken at all.
    plat::Window main[2] = {}, other[2] = {};
    for (int k = 0; k < 2; ++k) {
        ForEachOfClass(kClasses[k], [&](plat::Window window) {
            const TVerdict v = judge(window);
            if (v.Rank == rkOther && other[k] == plat::NoWindow) other[k] = window;
            if (v.Rank != rkMain) return true;
            main[k] = window;
            return false;
        });
    }
    const bool isMain = main[0] != plat::NoWindow || main[1] != plat::NoWindow;
    const plat::Window found = isMain ? Upper(main[0], main[1]) : Upper(other[0], other[1]);
    if (rank) *rank = isMain ? rkMain : found != plat::NoWindow ? rkOther : rkNone;
    return found;
}

namespace {

struct DialogSearch {
    std::string caption, program;
    std::uint32_t except = 0;
    plat::Window found = plat::NoWindow;
};

bool VisitDialog(plat::Window window, void* context) {
    auto& search = *static_cast<DialogSearch*>(context);
    char className[16] = {};
    if (plat::ReadClassName(window, className, sizeof className) <= 0 || std::string(className) != "#32770") return true;
    plat::WindowTitle title;
    plat::ReadWindowTitle(window, title);
    if (title.utf8 != search.caption) return true;
    const std::uint32_t process = plat::WindowProcessId(window);
    if (process == 0 || process == search.except) return true;
    const std::string program = plat::ProcessImagePath(process);
    if (program.empty() || !plat::EqualNoCase(program, search.program)) return true;
    search.found = window;
    return false;
}

}  // namespace

plat::Window FindDialogOf(const std::string& caption, const std::string& program, std::uint32_t except) {
    DialogSearch search{caption, program, except};
    plat::EnumTopWindows(VisitDialog, &search);
    return search.found;
}
