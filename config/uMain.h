// The configuration dialog (Windows only): layout, loading, change tracking, saving, agent status and
// control, Thunderbird folder detection. The decisions it applies live in uMainLogic.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "WinHandles.h"
#include "uAgentControl.h"
#include "uLayout.h"
#include "uMainLogic.h"
#include "uSettings.h"
#include "uSettingsFile.h"
#include "uUnread.h"

struct IconTraits {
    using Handle = HICON;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { DestroyIcon(h); }
};

// Disables a button; when it has the focus the focus first moves on to the next control, as Tab would move
// it, so that the keyboard and a screen reader keep a place in the dialog.
void DisableKeepingFocus(HWND dialog, HWND button);

// The dialog's caption, by which a second start of this copy finds it.
constexpr const char* kDialogCaption = "M-Perch Configuration";

class TForm1 {
public:
    TForm1() = default;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Creates the modeless dialog and shows it; false when the window could not be made.
    bool Create(HINSTANCE instance, int show);
    HWND Handle() const { return form_; }
    // The dialog's own keys, before IsDialogMessage sees them: Tab and Shift+Tab through the strip and the shown
    // sheet, Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp to the next or previous sheet. True when
    // the message was handled.
    bool PreTranslate(const MSG& msg);

private:
    static INT_PTR CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    // Building the window.
    void BuildControls();
    HWND AddControl(HWND parent, int id, const char* cls, const char* text, DWORD style, DWORD exStyle, int x, int y,
                    int w, int h);
    void AddHint(HWND control, const char* hint);
    void BuildPages();
    TTextSize MeasureText(const std::string& text, int wrapWidth) const;
    TFitMetrics Metrics() const;
    void FitControls(const POINT* at = nullptr);
    void MakeFont();
    void DpiChanged(int dpi, const RECT* suggested);
    void FitText(int id, const std::string& text);
    void AddDisabledHint(HWND parent, HWND control, const char* hint);
    void ShowSheet(int index);
    // Shows the hint of the control under it while the keyboard user is there; 0 hides it.
    void ShowFocusHint(int id);
    void SwitchSheet(int step);
    void MoveFocus(bool back);
    int Scale(int pixels) const;

    // Events.
    void FormShow();
    bool FormClose();  // true when the dialog may close
    void OnCommand(int id, int code, HWND control);
    void OnChanged();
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
    // The folder chosen in the shell's folder dialog; empty when cancelled.
    std::string BrowseFolder(const wchar_t* title);
    // The unread count's settings as the dialog shows them now, saved or not.
    TUnreadSettings UnreadSettingsShown() const;
    std::string FoldersShown() const;
    void FillFolderList();
    INT_PTR OnColorStatic(HDC dc, HWND control);

    // Control values.
    HWND Item(int id) const;
    void Enable(int id, bool enabled);
    TFormValues ReadControls() const;
    void ShowValues(const TFormValues& values);
    void SetPath(const std::string& path);
    void OfferRestart();
    void LoadFromFile();
    void AfterSave();
    void WaitForAgentGone(DWORD asked);

    HINSTANCE instance_ = nullptr;
    HWND form_ = nullptr;
    HWND pages_ = nullptr;
    HWND sheets_[kSheetCount] = {};
    HWND tooltip_ = nullptr;
    HWND focusTip_ = nullptr;
    bool keyboardFocus_ = false;  // the last input was a key: focus hints show
    int dpi_ = 96;
    TFitMetrics metrics_;
    plat::Unique<plat::GdiTraits<HFONT>> font_;
    plat::Unique<plat::GdiTraits<HBRUSH>> faceBrush_;
    plat::Unique<IconTraits> bigIcon_;
    plat::Unique<IconTraits> smallIcon_;
    std::vector<std::string> languages_;
    std::vector<TFolderChoice> folderChoices_;  // what the folder list offers, in its order
    std::string foldersStored_;                 // the UnreadFolders value the list was filled from
    bool running_ = false;  // what the status display shows
    TSettingsFile file_{SettingsPath()};
    TStartGuard startGuard_;
    bool loading_ = false;  // notifications raised while the controls are being filled change nothing
    bool SettingsChanged = false;
    bool waitingForAgent_ = false;
    bool closeAfterWait_ = false;
};
