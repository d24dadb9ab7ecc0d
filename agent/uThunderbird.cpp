#include "uThunderbird.h"

#include <cstring>

#include "MPerch.h"
#include "PlatAgent.h"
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
struct SearchContext {
    const TParams* params;
    plat::Window found;
    plat::ProcessSnapshot snapshot;
    bool snapshotTaken;
};

std::string SearchExeName(SearchContext& search, plat::Window window) {
    const std::uint32_t processId = plat::WindowProcessId(window);
    if (processId == 0) return {};
    if (!search.snapshotTaken) {
        search.snapshot = plat::TakeProcessSnapshot();
        search.snapshotTaken = true;
    }
    if (!search.snapshot) return {};
    return ExeNameIn(search.snapshot, processId);
}

bool VisitWindow(plat::Window window, void* context) {
    auto& search = *static_cast<SearchContext*>(context);
    // The rule of IsMailClientWindow, with the owner's name from the search's one snapshot. The title is read
    // only for a window of an accepted class: under Wine each read of another process's window is a round trip
    // to the server, and a search without the mail client reads every top-level window.
    if (!IsAcceptedClass(ReadText(plat::ReadClassName, window))) return true;
    const std::string title = ReadText(plat::ReadWindowText, window);
    const TParams& params = *search.params;
    const bool accepted = params.ExeCheck ? !title.empty() && SearchExeName(search, window) == params.TBExe
                                          : IsThunderbirdTitle(title, params.AddTitle);
    if (!accepted) return true;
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
    return ExeNameIn(snapshot, processId);
}

void TThunderbird::Search() {
    SearchContext search{&Params(), plat::NoWindow, {}, false};
    plat::EnumTopWindows(VisitWindow, &search);
    search.snapshot.reset();
    Window = search.found;
    SeenOnScreen = plat::NoWindow;
    if (Window != plat::NoWindow) {
        State = stShown;
        IgnoreClose = false;
    } else {
        State = stNotRunning;
    }
}

const TParams& TThunderbird::Params() const { return Agent ? *Agent->Params : *DirectParams; }

void TThunderbird::UpdateIcon() {
    if (Agent && Agent->Tray) Agent->Tray->UpdateIcon();
}

std::string TThunderbird::ProgramFile() const { return Params().ThunderbirdPath + Params().TBExe; }

void TThunderbird::Check() {
    const std::uint8_t before = State;
    if (Window == plat::NoWindow || !ReadPlacement()) {
        Search();
        if (Window != plat::NoWindow) ReadPlacement();
        if (State == stNotRunning && !IgnoreClose) {
            switch (Params().OnTBClose) {
            case 1:
                IgnoreClose = true;
                Launch(plat::kSwShowNormal);
                break;
            case 3:
                IgnoreClose = true;
                StartHidden();
                break;
            case 2:
                // Sent, not posted: the agent's shutdown runs right here, inside this check.
                plat::SendMsg(Agent->AgentWindow, plat::kWmQuit, 0, 0);
                break;
            default:
                break;
            }
        }
    }
    if (State != before) UpdateIcon();
}

bool TThunderbird::ReadPlacement() {
    std::uint32_t showCmd = 0;
    if (!plat::ReadShowCommand(Window, showCmd)) return false;
    // The placement never says "hidden": a window hidden without being minimised first (started hidden, or
    // hidden by an agent that has since gone) would read as shown. So visibility is asked too, except in the
    // usual case, a window counted shown that a check has already seen on screen: that costs one call per tick.
    if (!(State == stShown && SeenOnScreen == Window) && !plat::IsShown(Window)) showCmd = plat::kSwHide;
    switch (showCmd) {
    case plat::kSwShowMinimized: Hide(); break;
    case plat::kSwRestore: State = stShown; break;
    case plat::kSwHide: State = stHidden; break;
    case plat::kSwShowNormal:
    case plat::kSwShowMaximized:
        // Shown again by other means (or caught invisible during its own start-up): the window is on screen,
        // so the state says so. While a hidden start keeps it hidden, its next tick hides it instead.
        if (State == stHidden && !KeepingHidden) State = stShown;
        break;
    default: break;
    }
    SeenOnScreen = State == stShown && showCmd != plat::kSwHide ? Window : plat::NoWindow;
    return true;
}

void TThunderbird::Launch(int show) {
    State = stShown;
    const std::string& profile = Params().ProfileName;
    const std::string parameters = "-p \"" + profile + "\"";
    if (Params().AlwaysMax && show == plat::kSwShowNormal) show = plat::kSwShowMaximized;
    // No profile means no parameter text at all, not an empty one.
    plat::ShellExecuteFile("open", ProgramFile(), profile.empty() ? nullptr : parameters.c_str(), "", show);
}

void TThunderbird::StartHidden() {
    Launch(plat::kSwHide);
    Hide();
    Restored = false;
    KeepingHidden = true;
    plat::SetTimer(Agent->AgentWindow, kKeepHiddenTimer, 50);
}

void TThunderbird::KeepHiddenTick() {
    if (Restored) {
        KeepingHidden = false;
        plat::KillTimer(Agent->AgentWindow, kKeepHiddenTimer);
    } else {
        Hide();
    }
}

void TThunderbird::Hide() {
    State = stHidden;
    plat::ShowWindow(Window, plat::kSwHide);
    UpdateIcon();
}

void TThunderbird::Minimize() {
    plat::SendMsg(Window, plat::kWmSysCommand, plat::kScMinimize, 0);
    State = stHidden;
    UpdateIcon();
}

void TThunderbird::Restore() {
    State = stShown;
    Restored = true;
    plat::ShowWindow(Window, Params().AlwaysMax ? plat::kSwMaximize : plat::kSwRestore);
    plat::SetForegroundWindow(Window);
    UpdateIcon();
}

void TThunderbird::Close() {
    IgnoreClose = true;
    State = stNotRunning;
    plat::SendMsg(Window, plat::kWmClose, 0, 0);
    plat::SendMsg(Window, plat::kWmDestroy, 0, 0);
    UpdateIcon();
}

void TThunderbird::WriteMail() {
    plat::ShellExecuteFile("open", ProgramFile(), "-compose", "", Params().AlwaysMax ? plat::kSwShowMaximized : plat::kSwShow);
}

void TThunderbird::OpenAddressBook() {
    plat::ShellExecuteFile("open", ProgramFile(), "-addressbook", "",
                           Params().AlwaysMax ? plat::kSwShowMaximized : plat::kSwShow);
}
