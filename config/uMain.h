// The configuration dialog (Windows only): loading, change tracking, saving, agent status and control,
// Thunderbird folder detection. The decisions it applies live in uMainLogic and uDialogRules, its window in
// uDialogWindow.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "WinHandles.h"
#include "uAgentControl.h"
#include "uDialogRules.h"
#include "uDialogWindow.h"
#include "uMainLogic.h"
#include "uSettings.h"
#include "uSettingsFile.h"
#include "uUnread.h"

class TForm1 {
public:
    TForm1() = default;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Creates the modeless dialog and shows it; false when the window could not be made.
    bool Create(HINSTANCE instance, int show);
    HWND Handle() const { return form_; }
    // The dialog's own keys, before IsDialogMessage sees them.
    bool PreTranslate(const MSG& msg) { return window_.PreTranslate(msg); }

private:
    static INT_PTR CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    // Events.
    void FormShow();
    bool FormClose();  // true when the dialog may close
    void OnCommand(int id, int code, HWND control);
    void OnChanged();
    void ShowSheet(int index);
    void CheckBoxHotkeyClick();
    // The line under the hotkey, from the combination chosen and the agent that runs.
    void UpdateHotkeyLine(const TRunningAgent& agent);
    void ComboBoxTrayStartChange();
    void ButtonAboutClick();
    void ButtonExitClick();
    SaveOutcome ButtonSaveClick();
    void TimerTrayTimer();
    void ButtonStartClick();
    void ButtonCloseClick();
    void ButtonDetectClick();
    void ButtonSelectClick();
    void ButtonTestClick();
    void ButtonProfileBrowseClick();
    void ButtonGuideClick();
    // The first run (no settings file yet): Detect by itself for an empty path, and a hotkey that can work.
    void FirstRun();
    // The note beside the Thunderbird path and the line on the form, as what they tell stands now.
    void UpdatePathNote();
    void UpdateFormNote(const TRunningAgent& agent);
    // The folder chosen in the shell's folder dialog; empty when cancelled.
    std::string BrowseFolder(const wchar_t* title);
    // The unread count's settings as the dialog shows them now, saved or not.
    TUnreadSettings UnreadSettingsShown() const;
    std::string FoldersShown() const;
    void FillFolderList();
    INT_PTR OnColorStatic(HDC dc, HWND control);

    // Control values.
    HWND Item(int id) const { return window_.Item(id); }
    void Enable(int id, bool enabled) { window_.Enable(id, enabled); }
    // Enables what is in use with the values shown.
    void EnableInUse();
    TFormValues ReadControls() const;
    void ShowValues(const TFormValues& values);
    void SetPath(const std::string& path);
    void LoadFromFile();
    void AfterSave();

    TDialogWindow window_;
    HINSTANCE instance_ = nullptr;
    HWND form_ = nullptr;
    std::vector<std::string> languages_;
    std::vector<TFolderChoice> folderChoices_;  // what the folder list offers, in its order
    std::string foldersStored_;                 // the UnreadFolders value the list was filled from
    bool running_ = false;  // what the status display shows
    TSettingsFile file_{SettingsPath()};
    TStartGuard startGuard_;
    bool loading_ = false;  // notifications raised while the controls are being filled change nothing
    bool SettingsChanged = false;
    bool firstRun_ = false;        // no settings file when the dialog opened, and nothing saved since
    std::string detected_;         // the path the first run's Detect found
    bool detectFailed_ = false;    // it found none
    PathNote pathNote_ = PathNote::Blank;
    bool shortcutStarts_ = false;  // the Startup shortcut starts this copy's agent
    THotkeyOffer hotkeyOffer_;     // what the first run did about the default hotkey
    // The running agent's last answer about its hotkey: whether asked, of which window, when, and what it said.
    bool hotkeyAsked_ = false, hotkeyAnswered_ = false;
    plat::Window hotkeyAskedOf_ = plat::NoWindow;
    DWORD hotkeyAskedAt_ = 0;
    THotkeyAnswer hotkeyAnswer_;
};
