#include "uTray.h"

#include <cstddef>
#include <cstring>

#include "PlatText.h"
#include "uAgent.h"
#include "uParams.h"
#include "uThunderbird.h"

TrayStep DecideTrayStep(std::uint8_t state, bool noIconShow, std::uint8_t iconStatus, bool balloonUp) {
    if (balloonUp) noIconShow = false;
    if (state == stShown && noIconShow && iconStatus != isNone) return TrayStep::Remove;
    if (state == stShown && !noIconShow && iconStatus != isOn) return TrayStep::ShowOn;
    if (state == stHidden && iconStatus != isOn) return TrayStep::ShowOn;
    if (state == stNotRunning && iconStatus != isOff) return TrayStep::ShowOff;
    return TrayStep::None;
}

void TTray::LoadPictures(int size) {
    IconSize = size;
    IconOn = plat::LoadIconSized("ON", size);
    IconOff = plat::LoadIconSized("OFF", size);
    DrawBadges();
}

void TTray::DrawBadges() {
    BadgedOn.reset();
    BadgedOff.reset();
    if (Badge.empty()) return;
    if (IconOn) BadgedOn = plat::DrawBadge(IconOn, IconSize, Badge);
    if (IconOff) BadgedOff = plat::DrawBadge(IconOff, IconSize, Badge);
}

const plat::Icon& TTray::Picture(std::uint8_t status) const {
    if (status == isOn) return BadgedOn ? BadgedOn : IconOn;
    return BadgedOff ? BadgedOff : IconOff;
}

void TTray::SetUnread(const std::string& badge, const std::string& tip) {
    const bool newBadge = badge != Badge;
    if (!newBadge && tip == IconData.szTip) return;
    Badge = badge;
    IconData.szTip = tip;
    if (newBadge) DrawBadges();
    // A refused add is tried again at the next check, with what is set now.
    if (IconStatus != isNone && !AddRefused) Show(IconStatus);
}

void TTray::ReloadPictures(int size) {
    if (size == IconSize) return;
    LoadPictures(size);
    // The shell keeps its own copy of the picture, so the old handles may go before the icon is modified.
    if (IconStatus != isNone) Show(IconStatus);
}

void TTray::Create() {
    LoadPictures(plat::SmallIconSize(plat::NoWindow));
    TaskbarCreatedMsg = plat::RegisterMessage(kTaskbarCreatedMessage);
    IconData = plat::TrayIconData{};
    IconData.uID = kTrayIconId;
    IconData.uFlags = plat::kNifMessage | plat::kNifIcon | plat::kNifTip;
    IconData.uCallbackMessage = kTrayCallbackMessage;
    IconData.szTip = kTrayTip;
    IconStatus = isNone;
}

void TTray::SetWindow(plat::Window window) {
    IconData.hWnd = window;
    // An elevated agent hears no message from Explorer, which runs below it, unless let through; the icon's own
    // callbacks come through the shell anyway, so nothing else is opened.
    plat::AllowMessageFromLowerIntegrity(window, TaskbarCreatedMsg);
    UpdateIcon();
}

void TTray::UpdateIcon() {
    // Until the settings are loaded, NoIconShow counts as off.
    const bool noIconShow = Agent.Params && Agent.Params->NoIconShow;
    // Unsigned difference: right across the tick count's wrap.
    if (BalloonUp && plat::TickCount() - BalloonAt >= kBalloonHoldMs) BalloonUp = false;
    switch (DecideTrayStep(Agent.Thunderbird->State, noIconShow, IconStatus, BalloonUp)) {
    case TrayStep::Remove: Remove(); break;
    case TrayStep::ShowOn: ShowOn(); break;
    case TrayStep::ShowOff: ShowOff(); break;
    case TrayStep::None:
        if (AddRefused) Show(IconStatus);
        break;
    }
}

void TTray::TaskbarRecreated() {
    IconStatus = isNone;
    AddRefused = false;
    ReloadPictures(plat::SmallIconSize(IconData.hWnd));
    UpdateIcon();
}

void TTray::DpiChanged(unsigned dpi) { ReloadPictures(plat::SmallIconSizeForDpi(IconData.hWnd, dpi)); }

void TTray::Show(std::uint8_t status) {
    IconData.hIcon = Picture(status).get();
    const bool adding = IconStatus == isNone || AddRefused;
    bool taken = plat::NotifyIcon(adding ? plat::kNimAdd : plat::kNimModify, IconData);
    // A shell that did not answer an earlier add in time may have carried it out all the same; then it refuses
    // another add of the same icon and only a modify tells that the icon is there.
    if (adding && !taken) taken = plat::NotifyIcon(plat::kNimModify, IconData);
    IconStatus = status;
    if (!adding) return;
    // At logon a busy shell refuses the add and no "TaskbarCreated" follows: the next checks add it again.
    AddRefused = !taken;
    if (AddRefused) return;
    std::vector<PendingBalloon> pending;
    pending.swap(PendingBalloons);
    for (const PendingBalloon& b : pending) ShowBalloon(b);
}

void TTray::ShowOn() { Show(isOn); }
void TTray::ShowOff() { Show(isOff); }

void TTray::Remove() {
    plat::NotifyIcon(plat::kNimDelete, IconData);
    IconStatus = isNone;
    AddRefused = false;
}

void TTray::Balloon(const std::string& title, const std::string& text, void (*shown)()) {
    BalloonUp = true;
    BalloonAt = plat::TickCount();
    if (IconStatus != isNone && !AddRefused) {
        ShowBalloon({title, text, shown});
        return;
    }
    if (PendingBalloons.size() == kMaxPendingBalloons) PendingBalloons.erase(PendingBalloons.begin());
    PendingBalloons.push_back({title, text, shown});
    // With NoIconShow there may be no icon to carry it: one is added for it, once the window is known.
    if (IconData.hWnd != plat::NoWindow) UpdateIcon();
}

void TTray::BalloonGone() {
    BalloonUp = false;
    UpdateIcon();
}

void TTray::ShowBalloon(const PendingBalloon& balloon) {
    // A copy: the balloon flag must not ride along with the icon's later modifications, or each would show it again.
    plat::TrayIconData data = IconData;
    data.uFlags = plat::kNifInfo;
    data.dwInfoFlags = plat::kNiifInfo;
    // Cut to the record's fields between two characters: a cut inside one would show half of it.
    data.szInfoTitle = plat::CutToUtf16Units(balloon.title, plat::kInfoTitleUnits - 1);
    data.szInfo = plat::CutToUtf16Units(balloon.text, plat::kInfoUnits - 1);
    if (plat::NotifyIcon(plat::kNimModify, data) && balloon.shown) balloon.shown();
}

void TTray::Destroy() {
    Remove();
    BadgedOn.reset();
    BadgedOff.reset();
    IconOn.reset();
    IconOff.reset();
}
