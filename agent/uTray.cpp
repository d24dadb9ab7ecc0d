#include "uTray.h"

#include <cstddef>
#include <cstring>

#include "MPerch.h"

TrayStep DecideTrayStep(std::uint8_t state, bool noIconShow, std::uint8_t iconStatus) {
    if (state == stShown && noIconShow && iconStatus != isNone) return TrayStep::Remove;
    if (state == stShown && !noIconShow && iconStatus != isOn) return TrayStep::ShowOn;
    if (state == stHidden && iconStatus != isOn) return TrayStep::ShowOn;
    if (state == stNotRunning && iconStatus != isOff) return TrayStep::ShowOff;
    return TrayStep::None;
}

void TTray::Create() {
    IconOn = plat::LoadIcon16("ON");
    IconOff = plat::LoadIcon16("OFF");
    TaskbarCreatedMsg = plat::RegisterMessage("TaskbarCreated");
    IconData = plat::TrayIconData{};
    IconData.uID = 1;
    IconData.uFlags = plat::kNifMessage | plat::kNifIcon | plat::kNifTip;
    IconData.uCallbackMessage = kTrayCallbackMessage;
    std::strncpy(IconData.szTip, kTrayTip, sizeof IconData.szTip - 1);
    IconStatus = isNone;
}

void TTray::SetWindow(plat::Window window) {
    IconData.hWnd = window;
    UpdateIcon();
}

void TTray::UpdateIcon() {
    // Until the settings are loaded, NoIconShow counts as off.
    const bool noIconShow = Agent.Params && Agent.Params->NoIconShow;
    switch (DecideTrayStep(Agent.Thunderbird->State, noIconShow, IconStatus)) {
    case TrayStep::Remove: Remove(); break;
    case TrayStep::ShowOn: ShowOn(); break;
    case TrayStep::ShowOff: ShowOff(); break;
    case TrayStep::None: break;
    }
}

void TTray::TaskbarRecreated() {
    IconStatus = isNone;
    UpdateIcon();
}

void TTray::Show(const plat::Icon& icon, std::uint8_t status) {
    IconData.hIcon = icon.get();
    const bool adding = IconStatus == isNone;
    // The status records the request, not the shell's answer: a refused add is repaired by "TaskbarCreated".
    plat::NotifyIcon(adding ? plat::kNimAdd : plat::kNimModify, IconData);
    IconStatus = status;
    if (!adding) return;
    std::vector<PendingBalloon> pending;
    pending.swap(PendingBalloons);
    for (const PendingBalloon& b : pending) ShowBalloon(b.title, b.text);
}

void TTray::ShowOn() { Show(IconOn, isOn); }
void TTray::ShowOff() { Show(IconOff, isOff); }

void TTray::Remove() {
    plat::NotifyIcon(plat::kNimDelete, IconData);
    IconStatus = isNone;
}

namespace {

// Copies as much of text as fits with its terminating zero.
template <std::size_t N>
void CopyCut(char (&field)[N], const std::string& text) {
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field, n);
    field[n] = '\0';
}

}  // namespace

void TTray::Balloon(const std::string& title, const std::string& text) {
    if (IconStatus != isNone) {
        ShowBalloon(title, text);
        return;
    }
    if (PendingBalloons.size() == kMaxPendingBalloons) PendingBalloons.erase(PendingBalloons.begin());
    PendingBalloons.push_back({title, text});
}

void TTray::ShowBalloon(const std::string& title, const std::string& text) {
    // A copy: the balloon flag must not ride along with the icon's later modifications, or each would show it again.
    plat::TrayIconData data = IconData;
    data.uFlags = plat::kNifInfo;
    data.dwInfoFlags = plat::kNiifInfo;
    CopyCut(data.szInfoTitle, title);
    CopyCut(data.szInfo, text);
    plat::NotifyIcon(plat::kNimModify, data);
}

void TTray::Destroy() {
    Remove();
    IconOn.reset();
    IconOff.reset();
}
