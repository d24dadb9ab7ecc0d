// The configuration dialog's window (Windows only): building the controls from the layout table, fitting them to
// their texts at the monitor's DPI, the hints, and the keyboard's way through the sheets. What the controls
// mean and do is TForm1's.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "WinHandles.h"
#include "uLayout.h"
#include "uSettingsContract.h"

// The dialog's caption, by which a second start of this copy finds it.

// An empty dialog template: the controls are made in code at pixel bounds scaled by the DPI.
struct alignas(4) EmptyTemplate {
    DLGTEMPLATE dialog;
    WORD menu = 0, windowClass = 0, title = 0;
};

// Texts of the controls as UTF-8: they are Unicode windows, so a path holds any character.
std::string WindowText(HWND window);
void SetText(HWND window, const std::string& text);
int MessageBoxUtf8(HWND owner, const std::string& text, const char* caption, UINT type);

// Disables a button; when it has the focus the focus first moves on to the next control, as Tab would move
// it, so that the keyboard and a screen reader keep a place in the dialog.
void DisableKeepingFocus(HWND dialog, HWND button);

class TDialogWindow {
public:
    // Builds every control of the table on the form (made by the caller, whose procedure gets the form's
    // messages) and its sheets (child dialogs run by sheetProc with sheetParam), fitted at the form's DPI.
    void Build(HINSTANCE instance, HWND form, DLGPROC sheetProc, LPARAM sheetParam);

    HWND Form() const { return form_; }
    HWND Pages() const { return pages_; }
    HWND Item(int id) const;
    void Enable(int id, bool enabled);
    int Dpi() const { return dpi_; }
    int Scale(int pixels) const;

    // Shows the sheet of that index and hides the others.
    void ShowSheet(int index);
    int ShownSheet() const;
    // The sheet a control lies on; kFormSheet for the form's own.
    int SheetOf(int id) const;
    // A label whose text changed is sized to the new text; fitting kept room for each text it may show.
    void FitText(int id, const std::string& text);
    // The same layout as at the start, at the DPI of the monitor the dialog is on now.
    void DpiChanged(int dpi, const RECT* suggested);
    // Shows the hint of the control under it while the keyboard user is there; 0 hides it.
    void ShowFocusHint(int id);
    // Hides the focus hint and the mouse's (an opened drop-down list lies where they show).
    void HideHints();
    // A hint for a control with the mouse over it: a label that shows another control's hint.
    void AddHint(HWND control, const char* hint);
    // A hint whose text the dialog sets as it goes (a long path shown shortened); empty removes it.
    void SetHint(int id, const std::string& text);
    // Whether the text fits the control as it is now: its lines as wide as the control at most, and no more of
    // them than it is high.
    bool TextFits(int id, const std::string& text) const;
    // The dialog's own keys, before IsDialogMessage sees them: Tab and Shift+Tab through the strip and the shown
    // sheet, Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp to the next or previous sheet. True when
    // the message was handled.
    bool PreTranslate(const MSG& msg);

private:
    void BuildControls();
    HWND AddControl(HWND parent, int id, const char* cls, const char* text, DWORD style, DWORD exStyle, int x, int y,
                    int w, int h);
    void BuildPages();
    TTextSize MeasureText(const std::string& text, int wrapWidth) const;
    TFitMetrics Metrics() const;
    void FitControls(const POINT* at = nullptr);
    void MakeFont();
    void AddDisabledHint(HWND parent, HWND control, const char* hint);
    void SwitchSheet(int step);
    void MoveFocus(bool back);

    HINSTANCE instance_ = nullptr;
    HWND form_ = nullptr;
    DLGPROC sheetProc_ = nullptr;
    LPARAM sheetParam_ = 0;
    HWND pages_ = nullptr;
    HWND sheets_[kSheetCount] = {};
    HWND tooltip_ = nullptr;
    HWND focusTip_ = nullptr;
    bool keyboardFocus_ = false;  // the last input was a key: focus hints show
    int dpi_ = 96;
    TFitMetrics metrics_;
    plat::Unique<plat::GdiTraits<HFONT>> font_;
    std::map<int, std::wstring> hints_;  // the texts SetHint set, which the tooltip points at
    plat::IconHandle bigIcon_;
    plat::IconHandle smallIcon_;
};
