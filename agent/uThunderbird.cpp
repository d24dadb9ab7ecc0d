#include "uThunderbird.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "MPerch.h"
#include "PlatAgent.h"
#include "uMisc.h"
#include "uParams.h"

namespace {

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

}  // namespace

TRule RecognitionRule(const TParams& params) { return {params.ExeCheck, params.TBExe, params.AddTitle}; }

void TThunderbird::Search() {
    Window = FindMainWindow(RecognitionRule(Params()), &SearchCache);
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
        // The window a hidden start kept hidden has gone: the timer must not hide the next one.
        if (Window != plat::NoWindow && KeepingHidden) StopKeepingHidden();
        const std::uint8_t launched = State;
        Search();
        if (Window != plat::NoWindow) {
            Starting = false;
            ReadPlacement();
        } else if (Starting && StillStarting()) {
            // A cold start takes seconds before the main window exists: the launch's state holds meanwhile.
            State = launched;
        } else {
            if (Starting) {
                Starting = false;
                if (KeepingHidden) StopKeepingHidden();
            }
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
    }
    if (State != before) UpdateIcon();
}

bool TThunderbird::StillStarting() const {
    // Unsigned difference: right across the tick count's wrap.
    if (plat::TickCount() - StartedAt >= kStartingLimitMs) return false;
    // By the program's name, not the process the shell started: that one may hand over to another and end.
    return ProgramRuns(ProgramFile());
}

bool TThunderbird::ReadPlacement() {
    std::uint32_t showCmd = 0;
    if (!plat::ReadShowCommand(Window, showCmd)) return false;
    // The placement never says "hidden": a window hidden without being minimised first (started hidden, or
    // hidden by an agent that has since gone) would read as shown. So visibility is asked too, except in the
    // usual case, a window counted shown that a check has already seen on screen: that costs one call per tick.
    if (!(State == stShown && SeenOnScreen == Window) && !plat::IsShown(Window)) showCmd = plat::kSwHide;
    if (showCmd != plat::kSwShowMinimized) HideAsked = false;
    if (showCmd == plat::kSwShowMinimized || showCmd == plat::kSwHide) MinimizeAsked = false;
    if (showCmd != plat::kSwHide) RestoreAsked = false;
    switch (showCmd) {
    case plat::kSwShowMinimized:
        if (HideAsked)
            State = stHidden;
        else
            Hide();
        break;
    case plat::kSwRestore: State = stShown; break;
    case plat::kSwHide:
        if (!RestoreAsked) State = stHidden;
        break;
    case plat::kSwShowNormal:
    case plat::kSwShowMaximized:
        // On screen: shown, unless a hidden start keeps it hidden (its next tick hides it). That covers a
        // window shown again by other means, one caught invisible during its own start-up, and one that
        // stayed after the agent asked it to close (its user said no).
        if ((State == stHidden && !KeepingHidden && !MinimizeAsked) || State == stNotRunning) State = stShown;
        break;
    default: break;
    }
    SeenOnScreen = State == stShown && showCmd != plat::kSwHide ? Window : plat::NoWindow;
    return true;
}

bool TThunderbird::Launch(int show) {
    // Thunderbird not appearing from this launch is no reason to react as if it had been closed. A launch
    // while it runs (the delayed start action) leaves the reaction to its closing as it was.
    if (State == stNotRunning) IgnoreClose = true;
    State = stShown;
    const std::string& profile = Params().ProfileName;
    const std::string parameters = "-p \"" + profile + "\"";
    if (Params().AlwaysMax && show == plat::kSwShowNormal) show = plat::kSwShowMaximized;
    const std::string program = ProgramFile();
    // No profile means no parameter text at all, not an empty one.
    if (!plat::ShellExecuteFile("open", program, profile.empty() ? nullptr : parameters.c_str(), "", show)) {
        Starting = false;
        State = stNotRunning;
        UpdateIcon();
        // Nothing will appear and nothing else would say why.
        if (Agent && Agent->Tray && Agent->Lang) Agent->Tray->Balloon(kTrayTip, FillIn(Agent->Lang->LaunchFailed, program));
        return false;
    }
    Starting = true;
    StartedAt = plat::TickCount();
    return true;
}

void TThunderbird::StartHidden() {
    if (!Launch(plat::kSwHide)) return;
    Hide();
    Restored = false;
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
    RestoreAsked = false;
    // The icon first: the window goes when Thunderbird gets to the request, and must not leave before it.
    UpdateIcon();
    plat::ShowWindowAsync(Window, plat::kSwHide);
    HideAsked = true;
}

void TThunderbird::Minimize() {
    // Posted: a busy or hung Thunderbird would hold a sent message, and the agent with it. Until it has
    // minimised, the window still reads as on screen; that is no reason to count it shown again.
    plat::PostMsg(Window, plat::kWmSysCommand, plat::kScMinimize, 0);
    MinimizeAsked = Window != plat::NoWindow;
    RestoreAsked = false;
    State = stHidden;
    UpdateIcon();
}

void TThunderbird::Restore() {
    State = stShown;
    Restored = true;
    MinimizeAsked = false;
    // Until Thunderbird gets to the request its window still reads hidden; that is no reason to count it so.
    RestoreAsked = Window != plat::NoWindow;
    plat::ShowWindowAsync(Window, Params().AlwaysMax ? plat::kSwMaximize : plat::kSwRestore);
    plat::SetForegroundWindow(Window);
    UpdateIcon();
}

void TThunderbird::Close() {
    IgnoreClose = true;
    State = stNotRunning;
    MinimizeAsked = false;
    RestoreAsked = false;
    if (KeepingHidden) StopKeepingHidden();
    // Asked, never forced: Thunderbird may answer with its own questions (an unsent draft) and may be told
    // to stay. Posted, so the agent does not wait for the answer; the checks that follow see what it did.
    plat::PostMsg(Window, plat::kWmClose, 0, 0);
    UpdateIcon();
}

void TThunderbird::WriteMail() {
    plat::ShellExecuteFile("open", ProgramFile(), "-compose", "", Params().AlwaysMax ? plat::kSwShowMaximized : plat::kSwShow);
}

void TThunderbird::OpenAddressBook() {
    plat::ShellExecuteFile("open", ProgramFile(), "-addressbook", "",
                           Params().AlwaysMax ? plat::kSwShowMaximized : plat::kSwShow);
}
