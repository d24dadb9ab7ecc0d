#include "uThunderbird.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "MPerch.h"
#include "PlatAgent.h"
#include "uMisc.h"
#include "uParams.h"

namespace {

bool IsAcceptedClass(const std::string& className) {
    return className == "MozillaUIWindowClass" || className == "MozillaWindowClass";
}

// How a title marks a window. The product's short name after a dash also ends the titles of compose and
// message windows, which share the main window's class; the full name and the whole titles mark the main one.
enum : std::uint8_t { rkNone = 0, rkOther = 1, rkMain = 2 };

// Hyphen, en dash and em dash, in UTF-8: localised builds put either dash before the product name.
const char* const kDashes[] = {"-", "\xE2\x80\x93", "\xE2\x80\x94"};

// "<dash><product>" at the end of the Unicode title, the product part compared as every ending is.
bool EndsWithDashAnd(const std::string& utf8, const std::string& product) {
    if (!EndsWith(product, utf8)) return false;
    const std::string_view head(utf8.data(), utf8.size() - product.size());
    for (const std::string_view dash : kDashes)
        if (head.size() >= dash.size() && head.substr(head.size() - dash.size()) == dash) return true;
    return false;
}

std::uint8_t TitleRank(const plat::WindowTitle& title, const std::string& addTitle) {
    if (EndsWithDashAnd(title.utf8, " Mozilla Thunderbird")) return rkMain;
    if (EndsWithDashAnd(title.utf8, " Thunderbird")) return rkOther;
    const std::string& ansi = title.ansi;
    if (ansi == "Mozilla Thunderbird" || ansi == "Thunderbird" || ansi == "Mail & Newsgroups") return rkMain;
    return !addTitle.empty() && ansi == addTitle ? rkMain : rkNone;
}

// The one recognition rule, for IsMailClientWindow and the search alike; exeName() fetches the owner's name
// and is called only in exe-name mode for an accepted class.
template <class ExeName>
std::uint8_t Judge(const std::string& className, const plat::WindowTitle& title, const TParams& params,
                   ExeName exeName) {
    if (!IsAcceptedClass(className)) return rkNone;
    if (params.ExeCheck) {
        // An untitled window is refused before its owner is looked up: that lookup costs a process snapshot.
        if (title.utf8.empty() || exeName() != params.TBExe) return rkNone;
        return TitleRank(title, params.AddTitle) == rkOther ? rkOther : rkMain;
    }
    return TitleRank(title, params.AddTitle);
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

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Whether any process runs the program file: file names compare without letter case, as Windows matches them.
bool ProgramRuns(const std::string& programFile) {
    const auto slash = programFile.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? programFile : programFile.substr(slash + 1);
    if (name.empty()) return false;
    const plat::ProcessSnapshot snapshot = plat::TakeProcessSnapshot();
    if (!snapshot) return false;
    plat::ProcessEntry entry;
    for (bool more = plat::FirstProcess(snapshot, entry); more; more = plat::NextProcess(snapshot, entry)) {
        const std::size_t n = strnlen(entry.exeFile, sizeof entry.exeFile);
        if (n != name.size()) continue;
        if (std::equal(name.begin(), name.end(), entry.exeFile,
                       [](char a, char b) { return LowerAscii(a) == LowerAscii(b); }))
            return true;
    }
    return false;
}

// One search takes at most one process snapshot: browsers of the same family share the window class, and a
// snapshot per such window made every search cost one per open browser window. It is taken when the first
// window needs a name and released when the search ends, so a search never sees an older process list.
struct SearchContext {
    const TParams* params;
    plat::Window found;
    plat::ProcessSnapshot snapshot;
    bool snapshotTaken;
    plat::WindowTitle title;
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

// The first window the rule takes for the main window ends the walk; failing one, the first window it
// accepts at all (a compose window, for instance) is kept.
bool VisitWindow(plat::Window window, void* context) {
    auto& search = *static_cast<SearchContext*>(context);
    // The title is read only for a window of an accepted class (the rule refuses every other class first):
    // under Wine each read of another process's window is a round trip to the server, and a search without
    // the mail client reads every top-level window.
    const std::string className = ReadClass(window);
    if (!IsAcceptedClass(className)) return true;
    plat::ReadWindowTitle(window, search.title);
    const std::uint8_t rank =
        Judge(className, search.title, *search.params, [&] { return SearchExeName(search, window); });
    if (rank == rkMain) {
        search.found = window;
        return false;
    }
    if (rank == rkOther && search.found == plat::NoWindow) search.found = window;
    return true;
}

}  // namespace

bool IsMailClientWindow(const std::string& className, const plat::WindowTitle& title, plat::Window window,
                        const TParams& params) {
    return Judge(className, title, params, [&] { return GetExeName(window); }) != rkNone;
}

bool IsMailClientWindow(const std::string& className, const std::string& title, plat::Window window,
                        const TParams& params) {
    return IsMailClientWindow(className, plat::WindowTitle{title, title}, window, params);
}

std::string GetExeName(plat::Window window) {
    const std::uint32_t processId = plat::WindowProcessId(window);
    if (processId == 0) return {};
    const plat::ProcessSnapshot snapshot = plat::TakeProcessSnapshot();
    if (!snapshot) return {};
    return ExeNameIn(snapshot, processId);
}

Follow FollowWindow(std::uint8_t state, Ask ask, Seen seen, bool keepingHidden, bool overdue, bool refusing) {
    switch (ask) {
    case Ask::Minimize:
        // Until Thunderbird gets to the request its window still reads as on screen; that is no reason to count
        // it shown again, unless it never does.
        if (seen == Seen::OnScreen) return overdue ? Follow{stShown, Ask::None, false, true} : Follow{stHidden, ask, false, false};
        return {stHidden, Ask::None, seen == Seen::Minimized && !refusing, false};
    case Ask::Hide:
        // Asked once: a busy window would otherwise collect a request at every check.
        if (seen == Seen::Minimized) return overdue ? Follow{stHidden, Ask::None, false, true} : Follow{stHidden, ask, false, false};
        if (seen == Seen::Hidden) return {stHidden, Ask::None, false, false};
        break;  // on screen again, shown by other means: as with nothing asked
    case Ask::Show:
        if (seen == Seen::OnScreen) return {stShown, Ask::None, false, false};
        return overdue ? Follow{stHidden, Ask::None, false, true} : Follow{stShown, ask, false, false};
    case Ask::Close:
        // The state follows the window while its question may be open; nothing else is asked of it meanwhile.
        return {seen == Seen::OnScreen ? stShown : stHidden, ask, false, false};
    default: break;
    }
    switch (seen) {
    case Seen::Minimized: return {stHidden, Ask::None, !refusing, false};
    case Seen::Hidden: return {stHidden, Ask::None, false, false};
    default:
        // On screen: shown, unless a hidden start keeps it hidden (its next tick hides it). That covers a window
        // shown again by other means and one caught invisible during its own start-up.
        return {keepingHidden && state == stHidden ? stHidden : stShown, Ask::None, false, false};
    }
}

void TThunderbird::Search() {
    SearchContext search{&Params(), plat::NoWindow, {}, false, {}};
    plat::EnumTopWindows(VisitWindow, &search);
    search.snapshot.reset();
    Window = search.found;
    SeenOnScreen = plat::NoWindow;
    if (Window != plat::NoWindow) {
        WindowProcess = plat::WindowProcessId(Window);
        State = stShown;
        IgnoreClose = false;
    } else {
        WindowProcess = 0;
        State = stNotRunning;
    }
}

const TParams& TThunderbird::Params() const { return Agent ? *Agent->Params : *DirectParams; }

void TThunderbird::UpdateIcon() {
    if (Agent && Agent->Tray) Agent->Tray->UpdateIcon();
}

std::string TThunderbird::ProgramFile() const { return Params().ThunderbirdPath + Params().TBExe; }

void TThunderbird::AskFor(Ask ask) { Pending = {ask, plat::TickCount(), 0, false}; }

void TThunderbird::Check() { Look(true, false); }

void TThunderbird::Refresh() { Look(false, true); }

void TThunderbird::Look(bool react, bool verifyOwner) {
    const std::uint8_t before = State;
    // A handle is reused once its window is gone; before an action the owner is compared too, so that no
    // request goes to another program's window.
    const bool held = Window != plat::NoWindow && (!verifyOwner || plat::WindowProcessId(Window) == WindowProcess);
    if (!held || !ReadPlacement()) WindowGone(react);
    if (State != before) UpdateIcon();
}

void TThunderbird::WindowGone(bool react) {
    // The window a hidden start kept hidden has gone: the timer must not hide the next one.
    if (Window != plat::NoWindow && KeepingHidden) StopKeepingHidden();
    const std::uint8_t wish = State;
    const Ask ask = Pending.ask;
    Search();
    if (Window != plat::NoWindow) {
        if (ask == Ask::Launch || ask == Ask::LaunchHidden) {
            FoundWhileStarting(ask, wish);
            return;
        }
        // What was asked of the old window is void; a restart that waited has nothing left to do.
        Pending = {};
        ReadPlacement();
        return;
    }
    switch (ask) {
    case Ask::Launch:
    case Ask::LaunchHidden:
        // A cold start takes seconds before the main window exists: the state the user wants holds meanwhile.
        if (StillStarting()) {
            State = wish;
            return;
        }
        Pending = {};
        if (KeepingHidden) StopKeepingHidden();
        break;
    case Ask::AwaitExit:
        State = wish;
        // Launched only once the old copy has ended: a start meanwhile would be handed to the dying copy or
        // refused by it. A user's action does not launch from here; the next check does.
        if (!react) return;
        if (plat::TickCount() - Pending.since < kAwaitExitLimitMs && ProgramRuns(ProgramFile())) return;
        Pending = {};
        if (wish == stHidden)
            StartHidden();
        else
            Launch(plat::kSwShowNormal);
        return;
    default:
        Pending = {};
        break;
    }
    if (react && State == stNotRunning && !IgnoreClose) ReactToClose();
}

void TThunderbird::ReactToClose() {
    switch (Params().OnTBClose) {
    case 1:
    case 3:
        IgnoreClose = true;
        // Its window goes first, its process seconds later: the restart waits for that (next checks).
        if (ProgramRuns(ProgramFile())) {
            AskFor(Ask::AwaitExit);
            State = Params().OnTBClose == 1 ? stShown : stHidden;
        } else if (Params().OnTBClose == 1) {
            Launch(plat::kSwShowNormal);
        } else {
            StartHidden();
        }
        break;
    case 2:
        // Sent, not posted: the agent's shutdown runs right here, inside this check.
        plat::SendMsg(Agent->AgentWindow, plat::kWmQuit, 0, 0);
        break;
    default: break;
    }
}

void TThunderbird::FoundWhileStarting(Ask launch, std::uint8_t wish) {
    Pending = {};
    if (wish == stHidden) {
        // Hidden as a hidden start hides it: the keep-hidden timer runs (a click asked for it, or the start).
        State = stHidden;
        ReadPlacement();
    } else if (launch == Ask::LaunchHidden && !plat::IsShown(Window)) {
        // Started hidden, and the user asked for it meanwhile.
        Restore();
    } else {
        ReadPlacement();
    }
}

bool TThunderbird::StillStarting() const {
    // Unsigned difference: right across the tick count's wrap.
    if (plat::TickCount() - Pending.since >= kStartingLimitMs) return false;
    // By the program's name, not the process the shell started: that one may hand over to another and end.
    return ProgramRuns(ProgramFile());
}

bool TThunderbird::ReadPlacement() {
    std::uint32_t showCmd = 0;
    if (!plat::ReadShowCommand(Window, showCmd)) return false;
    // A start or a restart is over once its window answers (a launch while Thunderbird runs, for instance).
    if (Awaiting()) Pending = {};
    // The placement never says "hidden": a window hidden without being minimised first (started hidden, or
    // hidden by an agent that has since gone) would read as shown. So visibility is asked too, except in the
    // usual case, a window counted shown that a check has already seen on screen: that costs one call per tick.
    Seen seen = showCmd == plat::kSwShowMinimized ? Seen::Minimized : Seen::OnScreen;
    if (!(State == stShown && SeenOnScreen == Window) && !plat::IsShown(Window)) seen = Seen::Hidden;
    bool overdue = false;
    switch (Pending.ask) {
    case Ask::Minimize:
    case Ask::Hide:
    case Ask::Show:
        // A window that answers other messages and still has not done it, a few checks on, has refused (it
        // runs with higher rights and the system drops our requests); a hung one has merely not got to it.
        ++Pending.checks;
        overdue = Pending.checks >= kRequestChecks && plat::TickCount() - Pending.since >= kRequestLimitMs &&
                  !plat::IsHung(Window);
        break;
    case Ask::Close:
        // Told to stay: its answer came, and it is still here, without a question of its own open.
        if (Pending.answered && ++Pending.checks >= kCloseSettleChecks && plat::IsEnabled(Window)) {
            Pending = {};
            IgnoreClose = false;
        }
        break;
    default: break;
    }
    const Follow follow = FollowWindow(State, Pending.ask, seen, KeepingHidden, overdue, Refusing == Window);
    State = follow.state;
    if (follow.ask != Pending.ask) Pending = {};
    if (follow.refused) {
        Refusing = Window;
        TellRefused();
    }
    if (follow.askHide) Hide();
    SeenOnScreen = State == stShown && seen != Seen::Hidden ? Window : plat::NoWindow;
    return true;
}

void TThunderbird::TellRefused() {
    if (RefusalTold || !Agent || !Agent->Tray || !Agent->Lang) return;
    RefusalTold = true;
    Agent->Tray->Balloon(kTrayTip, Agent->Lang->HigherRights);
}

bool TThunderbird::Launch(int show) {
    // Thunderbird not appearing from this launch is no reason to react as if it had been closed. A launch
    // while it runs (the delayed start action) leaves the reaction to its closing as it was.
    const bool running = State != stNotRunning && Window != plat::NoWindow && !Awaiting();
    if (State == stNotRunning) IgnoreClose = true;
    State = stShown;
    const std::string& profile = Params().ProfileName;
    const std::string parameters = "-p \"" + profile + "\"";
    if (Params().AlwaysMax && show == plat::kSwShowNormal) show = plat::kSwShowMaximized;
    const std::string program = ProgramFile();
    // No profile means no parameter text at all, not an empty one.
    if (!plat::ShellExecuteFile("open", program, profile.empty() ? nullptr : parameters.c_str(), "", show)) {
        Pending = {};
        State = stNotRunning;
        UpdateIcon();
        // Nothing will appear and nothing else would say why.
        if (Agent && Agent->Tray && Agent->Lang) Agent->Tray->Balloon(kTrayTip, FillIn(Agent->Lang->LaunchFailed, program));
        return false;
    }
    // Handed to the running copy: the held window stays the present one, nothing to wait for.
    if (running)
        Pending = {};
    else
        AskFor(show == plat::kSwHide ? Ask::LaunchHidden : Ask::Launch);
    return true;
}

void TThunderbird::StartHidden() {
    if (!Launch(plat::kSwHide)) return;
    Hide();
    KeepHidden();
}

void TThunderbird::KeepHidden() {
    Restored = false;
    if (KeepingHidden) return;
    KeepingHidden = true;
    plat::SetTimer(Agent->AgentWindow, kKeepHiddenTimer, 50);
}

void TThunderbird::StopKeepingHidden() {
    KeepingHidden = false;
    if (Agent) plat::KillTimer(Agent->AgentWindow, kKeepHiddenTimer);
}

void TThunderbird::KeepHiddenTick() {
    if (Restored || !KeepingHidden) {
        StopKeepingHidden();
        return;
    }
    // Asked again only while the window is on screen: a hung window would otherwise collect a request
    // every 50 ms for as long as it hangs.
    if (Window != plat::NoWindow && !plat::IsShown(Window)) {
        if (State != stHidden) {
            State = stHidden;
            UpdateIcon();
        }
        return;
    }
    Hide();
}

void TThunderbird::Hide() {
    State = stHidden;
    // The icon first: the window goes when Thunderbird gets to the request, and must not leave before it.
    UpdateIcon();
    // While a start is on its way there is no window to ask: the wish is kept and applied when it appears.
    if (Awaiting() || Window == plat::NoWindow) return;
    plat::ShowWindowAsync(Window, plat::kSwHide);
    AskFor(Ask::Hide);
}

void TThunderbird::Minimize() {
    State = stHidden;
    if (Awaiting()) {
        // A click while Thunderbird starts: hidden once its window appears, as a hidden start would be.
        if (Starting()) KeepHidden();
        UpdateIcon();
        return;
    }
    // Posted: a busy or hung Thunderbird would hold a sent message, and the agent with it. Until it has
    // minimised, the window still reads as on screen; that is no reason to count it shown again.
    plat::PostMsg(Window, plat::kWmSysCommand, plat::kScMinimize, 0);
    if (Window != plat::NoWindow)
        AskFor(Ask::Minimize);
    else
        Pending = {};
    UpdateIcon();
}

void TThunderbird::Restore() {
    State = stShown;
    Restored = true;
    if (Awaiting()) {
        // Shown once its window appears; the keep-hidden timer ends at its next tick.
        UpdateIcon();
        return;
    }
    if (Window != plat::NoWindow) {
        // Until Thunderbird gets to the request its window still reads hidden; that is no reason to count it so.
        AskFor(Ask::Show);
        plat::ShowWindowAsync(Window, Params().AlwaysMax ? plat::kSwMaximize : plat::kSwRestore);
        plat::SetForegroundWindow(Window);
    } else {
        Pending = {};
    }
    UpdateIcon();
}

void TThunderbird::Close() {
    IgnoreClose = true;
    State = stNotRunning;
    Pending = {};
    if (KeepingHidden) StopKeepingHidden();
    // Asked, never forced: Thunderbird may answer with its own questions (an unsent draft) and may be told
    // to stay. Sent without waiting: its answer comes back as a message once its handler has returned.
    if (Window != plat::NoWindow &&
        plat::SendMsgWithAnswer(Window, plat::kWmClose, 0, 0, Agent ? Agent->AgentWindow : plat::NoWindow,
                                kCloseAnsweredMessage))
        AskFor(Ask::Close);
    UpdateIcon();
}

void TThunderbird::CloseAnswered(plat::Window window) {
    if (Pending.ask != Ask::Close || window != Window) return;
    Pending.answered = true;
    Pending.checks = 0;
}

void TThunderbird::WriteMail() {
    plat::ShellExecuteFile("open", ProgramFile(), "-compose", "", Params().AlwaysMax ? plat::kSwShowMaximized : plat::kSwShow);
}

void TThunderbird::OpenAddressBook() {
    plat::ShellExecuteFile("open", ProgramFile(), "-addressbook", "",
                           Params().AlwaysMax ? plat::kSwShowMaximized : plat::kSwShow);
}
