#include "uTray.h"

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
    // The status records the request, not the shell's answer: a refused add is repaired by "TaskbarCreated".
    plat::NotifyIcon(IconStatus == isNone ? plat::kNimAdd : plat::kNimModify, IconData);
    IconStatus = status;
}

void TTray::ShowOn() { Show(IconOn, isOn); }
void TTray::ShowOff() { Show(IconOff, isOff); }

void TTray::Remove() {
    plat::NotifyIcon(plat::kNimDelete, IconData);
    IconStatus = isNone;
}

void TTray::Destroy() {
    Remove();
    IconOn.reset();
    IconOff.reset();
}
