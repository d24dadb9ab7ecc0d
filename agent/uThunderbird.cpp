#include "uThunderbird.h"

#include <cstring>

#include "uMisc.h"
#include "uParams.h"

namespace {

bool IsAcceptedClass(const std::string& className) {
    return className == "MozillaUIWindowClass" || className == "MozillaWindowClass";
}

bool IsThunderbirdTitle(const std::string& title, const std::string& addTitle) {
    static const std::string endings[] = {"- Mozilla Thunderbird", "- Thunderbird"};
    for (const auto& ending : endings)
        if (EndsWith(ending, title)) return true;
    if (title == "Mozilla Thunderbird" || title == "Thunderbird" || title == "Mail & Newsgroups") return true;
    return !addTitle.empty() && title == addTitle;
}

// Class names and titles are read through one zero-filled 128-byte buffer with a count of 127,
// so at most 126 characters of each are seen.
constexpr int kReadCount = 127;

std::string ReadText(int (*read)(plat::Window, char*, int), plat::Window window) {
    char buffer[kReadCount + 1] = {};
    read(window, buffer, kReadCount);
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

struct SearchContext {
    const TParams* params;
    plat::Window found;
};

bool VisitWindow(plat::Window window, void* context) {
    auto& search = *static_cast<SearchContext*>(context);
    const std::string className = ReadText(plat::ReadClassName, window);
    const std::string title = ReadText(plat::ReadWindowText, window);
    if (!IsMailClientWindow(className, title, window, *search.params)) return true;
    search.found = window;
    return false;
}

}  // namespace

bool IsMailClientWindow(const std::string& className, const std::string& title, plat::Window window,
                        const TParams& params) {
    if (!IsAcceptedClass(className)) return false;
    if (params.ExeCheck) return GetExeName(window) == params.TBExe && !title.empty();
    return IsThunderbirdTitle(title, params.AddTitle);
}

std::string GetExeName(plat::Window window) {
    const std::uint32_t processId = plat::WindowProcessId(window);
    if (processId == 0) return {};
    const plat::ProcessSnapshot snapshot = plat::TakeProcessSnapshot();
    if (!snapshot) return {};
    plat::ProcessEntry entry;
    for (bool more = plat::FirstProcess(snapshot, entry); more; more = plat::NextProcess(snapshot, entry))
        if (entry.processId == processId) return std::string(entry.exeFile, strnlen(entry.exeFile, sizeof entry.exeFile));
    return {};
}

void TThunderbird::Search() {
    SearchContext search{&Params, plat::NoWindow};
    plat::EnumTopWindows(VisitWindow, &search);
    Window = search.found;
    if (Window != plat::NoWindow) {
        State = stShown;
        IgnoreClose = false;
    } else {
        State = stNotRunning;
    }
}
