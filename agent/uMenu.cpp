#include "uMenu.h"

#include "version.h"
#include "PlatAgent.h"
#include "PlatText.h"
#include "uAgent.h"
#include "uLang.h"
#include "uMisc.h"
#include "uParams.h"
#include "uRecognition.h"
#include "uSettingsContract.h"
#include "uThunderbird.h"
#include "uTray.h"

std::vector<MenuItem> ComposeMenu(std::uint8_t state, const TParams& params, const TLang& lang) {
    std::vector<MenuItem> items;
    switch (state) {
    case stHidden: items.push_back({cmShow, plat::kMfDefault, lang.ShowTB}); break;
    case stShown: items.push_back({cmHide, plat::kMfDefault, lang.HideTB}); break;
    default: items.push_back({cmStart, plat::kMfDefault, lang.StartTB}); break;
    }
    if (state != stNotRunning) {
        items.push_back({cmCloseTB, plat::kMfString, lang.CloseTB});
        if (params.MenuWriteMail) items.push_back({cmWriteMail, plat::kMfString, lang.WriteTB});
        if (params.MenuAddressBook) items.push_back({cmAddressBook, plat::kMfString, lang.AddrBookTB});
    }
    items.push_back({0, plat::kMfSeparator, ""});
    items.push_back({cmSettings, plat::kMfString, lang.SettingsMP});
    items.push_back({cmAbout, plat::kMfString, lang.AboutMP});
    items.push_back({cmQuit, plat::kMfString, lang.CloseMP});
    return items;
}

// An unknown state yields cmStart here, which CommandAllowed then refuses, because it wants
// exactly stNotRunning.
std::uint32_t DefaultCommand(std::uint8_t state) {
    switch (state) {
    case stHidden: return cmShow;
    case stShown: return cmHide;
    default: return cmStart;
    }
}

bool CommandAllowed(std::uint32_t command, std::uint8_t state, const TParams& params) {
    switch (command) {
    case cmStart: return state == stNotRunning;
    case cmHide: return state == stShown;
    case cmShow: return state == stHidden;
    case cmCloseTB: return state == stShown || state == stHidden;
    case cmWriteMail: return state != stNotRunning && params.MenuWriteMail;
    case cmAddressBook: return state != stNotRunning && params.MenuAddressBook;
    case cmAbout:
    case cmSettings:
    case cmQuit: return true;
    default: return false;
    }
}

std::string AboutText(const TLang& lang, bool withGuide) {
    std::string text = MPERCH_PRODUCT_NAME " " MPERCH_VERSION_TEXT "\rby " MPERCH_AUTHOR;
    if (!lang.TranslatedBy.empty()) text += "\r\r Translation by " + lang.TranslatedBy;
    if (withGuide) text += std::string("\r\rHelp opens the user guide, ") + kUserGuideFile + ".";
    return text;
}

namespace {

std::string BesideAgent(const char* file) { return ExtractPath(plat::ModuleFileName()) + file; }

}  // namespace

void TMenu::Popup() {
    const plat::Menu menu = plat::CreatePopupMenu();
    for (const MenuItem& item : ComposeMenu(Agent.Thunderbird->State, *Agent.Params, *Agent.Lang))
        plat::AppendMenuItem(menu, item.flags, item.id, item.text.c_str());
    plat::SetMenuDefaultItemByPosition(menu, 0);
    const plat::Point cursor = plat::CursorPos();
    // Without the foreground, the menu would not close when the user clicks elsewhere.
    plat::SetForegroundWindow(Agent.AgentWindow);
    plat::TrackPopupMenu(menu, plat::kTpmRightAlign, cursor, Agent.AgentWindow);
}

void TMenu::DefaultAction() { Execute(DefaultCommand(Agent.Thunderbird->State)); }

void TMenu::Execute(std::uint32_t command) {
    TThunderbird& tb = *Agent.Thunderbird;
    // The state may have changed since the menu was built (its modal loop keeps the timers running).
    if (!CommandAllowed(command, tb.State, *Agent.Params)) return;
    switch (command) {
    case cmStart: tb.Launch(plat::kSwShowNormal); break;
    case cmHide: tb.Minimize(); break;
    case cmShow: tb.Restore(); break;
    case cmCloseTB: tb.Close(); break;
    case cmWriteMail: tb.WriteMail(); break;
    case cmAddressBook: tb.OpenAddressBook(); break;
    case cmAbout: ShowAbout(); break;
    case cmSettings: OpenSettings(); break;
    case cmQuit: plat::SendMsg(Agent.AgentWindow, plat::kWmQuit, 0, 0); break;
    default: break;
    }
}

void TMenu::ShowAbout() {
    // A build without the guide beside it offers no button that would do nothing.
    const bool guide = FileExists(BesideAgent(kUserGuideFile));
    plat::ShowMessageBox(Agent.AgentWindow, AboutText(*Agent.Lang, guide), kTrayTip,
                         plat::kMbOk | plat::kMbIconInformation | (guide ? plat::kMbHelp : 0));
}

void TMenu::OpenGuide() {
    const std::string guide = BesideAgent(kUserGuideFile);
    if (FileExists(guide)) plat::ShellExecuteFile("open", guide, nullptr, nullptr, plat::kSwShowNormal);
}

void TMenu::OpenSettings() {
    const std::string program = BesideAgent(kConfigProgram);
    const plat::Window dialog = FindDialogOf(kDialogCaption, program);
    if (dialog == plat::NoWindow) {
        // Started by the foreground process (the menu's choice made the agent that), it may take the foreground.
        plat::ShellExecuteFile("open", program, nullptr, ExtractPath(program).c_str(), plat::kSwShowNormal);
        return;
    }
    // The user's choice in the menu gave the agent the foreground; the dialog's process gets the right too, so
    // that the dialog comes to the front instead of flashing in the taskbar, whichever of the two sets it.
    plat::AllowForegroundFor(dialog);
    plat::ShowState shown;
    if (plat::ReadShowState(dialog, shown) && shown.minimized) plat::ShowWindowAsync(dialog, plat::kSwRestore);
    plat::SetForegroundWindow(dialog);
}
