#include "uLayout.h"

namespace {

constexpr const char* kHintPath =
    "Path to the folder where Mozilla Thunderbird is installed (Example: C:\\Program files\\Mozilla Thunderbird\\)";
constexpr const char* kHintCheckExe =
    "M-Perch can get the exe names which belong to the windows. This is a good way to detect the Thunderbird "
    "window.\r\nBut in some cases this doesn't work so you might want to disable it.";

}  // namespace

const std::vector<ControlLayout> kControls = {
    {idLabelStatus1, kFormSheet, Kind::Label, "MPerch Status:", 8, 16, 72, 13, nullptr, 0, false},
    {idLabelStatus2, kFormSheet, Kind::Label, "Closed", 88, 16, 32, 13, nullptr, 0, false},
    {idLabel2, kFormSheet, Kind::Label,
     "Move the mouse pointer over the text controls to get additional information.", 8, 48, 366, 13, nullptr, 0,
     false},
    {idButtonClose, kFormSheet, Kind::Button, "Close", 312, 8, 75, 25, nullptr, 0, true},
    {idButtonStart, kFormSheet, Kind::Button, "Start", 224, 8, 75, 25, nullptr, 0, false},
    {idButtonSave, kFormSheet, Kind::DefaultButton, "Save", 224, 360, 75, 25, nullptr, 0, true},
    {idButtonExit, kFormSheet, Kind::Button, "Exit", 312, 360, 75, 25, nullptr, 0, false},
    {idButtonAbout, kFormSheet, Kind::Button, "About", 8, 360, 75, 25, nullptr, 0, false},

    {idLabelPath, 0, Kind::Label, "Thunderbird Path:", 8, 8, 87, 13, nullptr, idEditPath, false},
    {idLabelPath2, 0, Kind::Label, "(Only leave blank if M-Perch is in the same dir as TB)", 104, 8, 249, 13, nullptr,
     idEditPath, false},
    {idEditPath, 0, Kind::Edit, "", 8, 24, 209, 21, kHintPath, 0, false},
    {idButtonDetect, 0, Kind::Button, "Detect", 224, 24, 75, 25, nullptr, 0, false},
    {idButtonSelect, 0, Kind::Button, "Select", 304, 24, 75, 25, nullptr, 0, false},
    {idCheckBoxCheckExe, 0, Kind::Check, "Use the exe name to detect the Thunderbird window", 8, 64, 281, 17,
     kHintCheckExe, 0, false},
    {idLabelExe, 0, Kind::Label, "Only turn off if M-Perch doesn't detect Thunderbird correctly", 8, 80, 290, 13,
     nullptr, idCheckBoxCheckExe, false},
    {idCheckBoxMax, 0, Kind::Check, "Always maximize Thunderbird", 8, 112, 169, 17,
     "Always maximize the Thunderbird window when it's restored.", 0, false},
    {idLabelExeName, 0, Kind::Label, "Thunderbird Exe-Name:", 8, 144, 114, 13, nullptr, idEditExeName, false},
    {idEditExeName, 0, Kind::Edit, "", 8, 160, 129, 21, "Usually \"thunderbird.exe\"", 0, false},
    {idLabelProfile, 0, Kind::Label, "Profile name (leave blank for default profile):", 8, 200, 215, 13, nullptr,
     idEditProfile, false},
    {idEditProfile, 0, Kind::Edit, "", 8, 216, 129, 21,
     "If you have different Thunderbird profiles you can use this so M-Perch starts Thunderbird with that profile",
     0, false},

    {idLabelLang, 1, Kind::Label, "Language:", 8, 8, 51, 13, nullptr, idComboBoxLang, false},
    {idComboBoxLang, 1, Kind::DropDown, "", 8, 24, 153, 21, "The language M-Perch uses.", 0, false},
    {idCheckBoxClick, 1, Kind::Check, "Single instead of double left click on the tray icon", 8, 64, 257, 17,
     "Only a single click on the tray icon is required to restore/hide Thunderbird.", 0, false},
    {idCheckBoxHide, 1, Kind::Check, "Hide tray icon when Thunderbird is shown", 8, 104, 225, 17,
     "While Thunderbird is shown (and not hidden) the tray icon is hidden.", 0, false},
    {idCheckBoxWrite, 1, Kind::Check, "Add 'Write Mail' to tray icon menu", 8, 144, 185, 17,
     "Adds the 'Write Mail' option to the tray icon context menu.", 0, false},
    {idCheckBoxAdrBook, 1, Kind::Check, "Add 'Open Address Book' to tray icon menu", 8, 184, 233, 17,
     "Adds the 'Open Address Book' option to the tray icon context menu.", 0, false},

    {idLabelTrayStart, 2, Kind::Label, "On M-Perch start:", 8, 8, 85, 13, nullptr, idComboBoxTrayStart, false},
    {idComboBoxTrayStart, 2, Kind::DropDown, "", 8, 24, 169, 21, "When M-Perch is started do:", 0, false},
    {idLabelDelay, 2, Kind::Label, "Thunderbird start delay time:", 208, 8, 140, 13, nullptr, idEditDelay, false},
    {idEditDelay, 2, Kind::Edit, "", 208, 24, 65, 21,
     "The time in ms until the action above is executed. Use 0 for immediate execution.", 0, true},
    {idLabelDelay2, 2, Kind::Label, "ms", 280, 32, 13, 13, nullptr, 0, false},
    {idLabelTrayExit, 2, Kind::Label, "On M-Perch exit:", 8, 64, 80, 13, nullptr, idComboBoxTrayExit, false},
    {idComboBoxTrayExit, 2, Kind::DropDown, "", 8, 80, 169, 21, "When M-Perch is closed do:", 0, false},
    {idLabelTbExit, 2, Kind::Label, "On Thunderbird exit:", 8, 120, 100, 13, nullptr, idComboBoxTbExit, false},
    {idComboBoxTbExit, 2, Kind::DropDown, "", 8, 136, 169, 21, "When Thunderbird is closed do:", 0, false},
    {idLabelWinStart, 2, Kind::Label, "On Windows start:", 8, 176, 90, 13, nullptr, 0, false},
    {idComboBoxWinStart, 2, Kind::DropDown, "", 8, 192, 169, 21, "When Windows is started do:", 0, false},

    {idCheckBoxHotkey, 3, Kind::Check, "Global hotkey", 8, 8, 89, 17,
     "Enable global hotkey to hide/restore Thunderbird.", 0, false},
    {idLabelMod, 3, Kind::Label, "Modifier:", 32, 32, 42, 13, nullptr, idComboBoxMod, false},
    {idComboBoxMod, 3, Kind::DropDown, "", 88, 24, 73, 21, "The key you have to keep pressed.", 0, true},
    {idLabelKey, 3, Kind::Label, "Key:", 32, 56, 22, 13, nullptr, idComboBoxKey, false},
    {idComboBoxKey, 3, Kind::DropDown, "", 88, 48, 73, 21, "The key you have to press.", 0, true},
};

const char* const kSheetCaptions[kSheetCount] = {"Thunderbird", "Tray/Menu", "Events", "Misc"};

const ControlLayout* FindLayout(int id) {
    for (const auto& layout : kControls)
        if (layout.id == id) return &layout;
    return nullptr;
}
