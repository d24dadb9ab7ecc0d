#include "uMain.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>

#include "Plat.h"
#include "PlatWinText.h"
#include "uAgentControl.h"
#include "uDetect.h"
#include "uLayout.h"
#include "uSettings.h"
#include "uShortcut.h"
#include "uUnread.h"
#include "uWindowTest.h"
#include "version.h"

namespace {

constexpr UINT_PTR kTimerTray = 1;
constexpr UINT kWmDpiChanged = 0x02E0;  // WM_DPICHANGED
constexpr UINT kTimerTrayInterval = 250;
constexpr const char* kCaption = kDialogCaption;
// How long a restart waits for the closed agent's window to go: a new agent finding it would only hand over.
constexpr DWORD kAgentGoneTimeout = 5000;


// Per-monitor DPI functions of Windows 10 (1607 and 1703), looked up so that the program still starts where
// they are missing; there the system DPI is the only one.
template <class Function>
Function User32Function(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

int WindowDpi(HWND window) {
    if (const auto forWindow = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow"))
        if (const UINT dpi = forWindow(window)) return static_cast<int>(dpi);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

int MetricAtDpi(int index, int dpi) {
    if (const auto forDpi = User32Function<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi"))
        return forDpi(index, static_cast<UINT>(dpi));
    return GetSystemMetrics(index);
}

// The dialog manager of a per-monitor (v2) program would rescale the dialogs itself on a DPI change; the
// layout function does that here, from the texts at the new DPI.
void KeepDialogManagerOut(HWND dialog) {
    constexpr int kDisableAll = 1;  // DDC_DISABLE_ALL
    if (const auto set = User32Function<BOOL(WINAPI*)(HWND, int, int)>("SetDialogDpiChangeBehavior"))
        set(dialog, kDisableAll, kDisableAll);
}

BOOL CALLBACK SetFontOf(HWND child, LPARAM font) {
    SendMessageA(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    return TRUE;
}

// An empty dialog template: the controls are made in code at pixel bounds scaled by the DPI.
struct alignas(4) EmptyTemplate {
    DLGTEMPLATE dialog;
    WORD menu = 0, windowClass = 0, title = 0;
};

// The folder dialog opens centred on the monitor that shows the configuration dialog.
int CALLBACK BrowseCallback(HWND dialog, UINT msg, LPARAM, LPARAM data) {
    if (msg != BFFM_INITIALIZED) return 0;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT box{};
    if (!GetMonitorInfoA(MonitorFromWindow(reinterpret_cast<HWND>(data), MONITOR_DEFAULTTONEAREST), &monitor) ||
        !GetWindowRect(dialog, &box))
        return 0;
    const RECT& work = monitor.rcWork;
    const int w = box.right - box.left, h = box.bottom - box.top;
    SetWindowPos(dialog, nullptr, work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2,
                 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

struct ItemListTraits {
    using Handle = LPITEMIDLIST;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle p) noexcept { CoTaskMemFree(p); }
};

COLORREF ColourRef(TextColour colour) {
    switch (colour) {
        case TextColour::Red: return RGB(255, 0, 0);
        case TextColour::Green: return RGB(0, 128, 0);
        case TextColour::SystemText: break;
    }
    return GetSysColor(COLOR_BTNTEXT);
}

// Texts of the controls as UTF-8: they are Unicode windows, so a path holds any character.
std::string WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int n = GetWindowTextW(window, text.data(), length + 1);
    return plat::Narrow(text.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
}

void SetText(HWND window, const std::string& text) { SetWindowTextW(window, plat::Wide(text).c_str()); }

int MessageBoxUtf8(HWND owner, const std::string& text, const char* caption, UINT type) {
    return MessageBoxW(owner, plat::Wide(text).c_str(), plat::Wide(caption).c_str(), type);
}

}  // namespace

// Window plumbing -------------------------------------------------------------------------------

bool TForm1::Create(HINSTANCE instance, int show) {
    instance_ = instance;
    EmptyTemplate form{};
    form.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    form.dialog.dwExtendedStyle = WS_EX_CONTROLPARENT;
    if (!CreateDialogIndirectParamW(instance, &form.dialog, nullptr, FormProc, reinterpret_cast<LPARAM>(this)))
        return false;
    FormShow();
    ShowWindow(form_, show);
    UpdateWindow(form_);
    return true;
}

INT_PTR CALLBACK TForm1::FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        auto* self = reinterpret_cast<TForm1*>(lParam);
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        self->form_ = hwnd;
        self->BuildControls();
        // The first control in tab order starts with the focus; FALSE keeps the dialog manager from moving it.
        SetFocus(self->pages_);
        return FALSE;
    }
    auto* self = reinterpret_cast<TForm1*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    return self ? self->HandleMessage(msg, wParam, lParam) : FALSE;
}

// The sheets are child dialogs so that their controls take part in the form's keyboard navigation; what
// their controls report goes to the form.
INT_PTR CALLBACK TForm1::SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        // Under visual styles a sheet is drawn with the tab control's own background.
        EnableThemeDialogTexture(hwnd, ETDT_ENABLETAB);
        return FALSE;
    }
    auto* self = reinterpret_cast<TForm1*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    if (!self) return FALSE;
    switch (msg) {
        case WM_COMMAND:
            self->OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return TRUE;
        case WM_CTLCOLORSTATIC:
            return self->OnColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        default:
            return FALSE;
    }
}

INT_PTR TForm1::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return TRUE;
        case WM_NOTIFY: {
            const auto* note = reinterpret_cast<const NMHDR*>(lParam);
            if (note->idFrom == idPageControl1 && note->code == TCN_SELCHANGE)
                ShowSheet(static_cast<int>(SendMessageA(pages_, TCM_GETCURSEL, 0, 0)));
            // TCN_SELCHANGING: any sheet may be left.
            SetWindowLongPtrA(form_, DWLP_MSGRESULT, FALSE);
            return TRUE;
        }
        case WM_TIMER:
            if (wParam == kTimerTray) TimerTrayTimer();
            return TRUE;
        case WM_CTLCOLORSTATIC:
            return OnColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case kWmDpiChanged:
            DpiChanged(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
            return TRUE;
        case WM_CLOSE:
            // While a restart waits for the old agent the form is disabled; the close comes after the wait.
            if (waitingForAgent_) {
                closeAfterWait_ = true;
                return TRUE;
            }
            if (FormClose()) DestroyWindow(form_);
            return TRUE;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) ShowFocusHint(0);
            return FALSE;
        case WM_MOVE:
            ShowFocusHint(0);
            return FALSE;
        case WM_DESTROY:
            KillTimer(form_, kTimerTray);
            PostQuitMessage(0);
            return TRUE;
        default:
            return FALSE;
    }
}

int TForm1::Scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }

HWND TForm1::AddControl(HWND parent, int id, const char* cls, const char* text, DWORD style, DWORD exStyle, int x,
                        int y, int w, int h) {
    HWND control = CreateWindowExW(exStyle, plat::Wide(cls).c_str(), plat::Wide(text).c_str(),
                                   WS_CHILD | WS_VISIBLE | style, Scale(x), Scale(y), Scale(w), Scale(h), parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    return control;
}

// A disabled control gets no mouse input, its parent does: a tool over the control's area on the parent keeps
// its hint showing while it is disabled.
void TForm1::AddDisabledHint(HWND parent, HWND control, const char* hint) {
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = parent;
    tool.uId = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    GetWindowRect(control, &tool.rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&tool.rect), 2);
    tool.lpszText = const_cast<char*>(hint);
    SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

TTextSize TForm1::MeasureText(const std::string& text, int wrapWidth) const {
    HDC dc = GetDC(form_);
    HGDIOBJ old = SelectObject(dc, font_.get());
    TTextSize size;
    if (wrapWidth > 0) {
        RECT box{0, 0, wrapWidth, 0};
        const std::wstring wide = plat::Wide(text);
        DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &box, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        size = {box.right, box.bottom};
    } else {
        SIZE extent{};
        const std::wstring wide = plat::Wide(text);
        GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
        size = {extent.cx, extent.cy};
    }
    SelectObject(dc, old);
    ReleaseDC(form_, dc);
    return size;
}

// The room a check box and a push button take beside their text, in this dialog's DPI and theme.
TFitMetrics TForm1::Metrics() const {
    TFitMetrics metrics;
    metrics.dpi = dpi_;
    const int edge = MetricAtDpi(SM_CXEDGE, dpi_), focus = MetricAtDpi(SM_CXFOCUSBORDER, dpi_);
    int box = MetricAtDpi(SM_CXMENUCHECK, dpi_);
    using OpenForDpi = HTHEME(WINAPI*)(HWND, LPCWSTR, UINT);
    static const auto openForDpi = reinterpret_cast<OpenForDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("uxtheme.dll"), "OpenThemeDataForDpi")));
    if (HTHEME theme = !IsAppThemed()  ? nullptr
                       : openForDpi ? openForDpi(form_, L"Button", static_cast<UINT>(dpi_))
                                    : OpenThemeData(form_, L"Button")) {
        HDC dc = GetDC(form_);
        SIZE part{};
        if (SUCCEEDED(GetThemePartSize(theme, dc, BP_CHECKBOX, CBS_UNCHECKEDNORMAL, nullptr, TS_DRAW, &part)))
            box = std::max<int>(box, part.cx);
        ReleaseDC(form_, dc);
        CloseThemeData(theme);
    }
    metrics.checkExtra = box + 2 * edge + 2 * focus;
    metrics.buttonExtra = 2 * (2 * edge + 2 * focus);
    RECT client{}, display{};
    GetClientRect(pages_, &client);
    display = client;
    SendMessageA(pages_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    metrics.insetLeft = display.left - client.left;
    metrics.insetTop = display.top - client.top;
    metrics.insetRight = client.right - display.right;
    metrics.insetBottom = client.bottom - display.bottom;
    return metrics;
}

// Every control sized to its text in the dialog's own font; the form as large as its controls need, centred
// on the work area, or at `at` (the place Windows suggests on a DPI change).
void TForm1::FitControls(const POINT* at) {
    metrics_ = Metrics();
    const TFitted fitted =
        FitLayout(metrics_, [this](const std::string& text, int wrapWidth) { return MeasureText(text, wrapWidth); });
    for (const auto& [id, box] : fitted.controls) {
        const int height = FindLayout(id)->kind == Kind::DropDown ? Scale(kDropDownHeight) : box.h;
        SetWindowPos(Item(id), nullptr, box.x, box.y, box.w, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowPos(pages_, nullptr, fitted.pages.x, fitted.pages.y, fitted.pages.w, fitted.pages.h,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND sheet : sheets_)
        SetWindowPos(sheet, nullptr, fitted.sheet.x, fitted.sheet.y, fitted.sheet.w, fitted.sheet.h,
                     SWP_NOZORDER | SWP_NOACTIVATE);

    RECT frame{0, 0, fitted.clientWidth, fitted.clientHeight};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(form_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(form_, GWL_EXSTYLE)));
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    if (at) {
        SetWindowPos(form_, nullptr, at->x, at->y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        RECT work{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        SetWindowPos(form_, nullptr, work.left + (work.right - work.left - w) / 2,
                     work.top + (work.bottom - work.top - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // A disabled control's hint lies over its area on the parent, which has moved.
    for (const auto& layout : kControls) {
        if (!layout.hint || !layout.disabled) continue;
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = layout.sheet == kFormSheet ? form_ : sheets_[layout.sheet];
        tool.uId = static_cast<UINT_PTR>(layout.id);
        GetWindowRect(Item(layout.id), &tool.rect);
        MapWindowPoints(nullptr, tool.hwnd, reinterpret_cast<POINT*>(&tool.rect), 2);
        SendMessageA(tooltip_, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void TForm1::MakeFont() {
    font_.reset(CreateFontA(-Scale(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma"));
}

// The same layout function as at the start, at the DPI of the monitor the dialog is on now.
void TForm1::DpiChanged(int dpi, const RECT* suggested) {
    if (dpi <= 0 || dpi == dpi_) return;
    dpi_ = dpi;
    MakeFont();
    EnumChildWindows(form_, SetFontOf, reinterpret_cast<LPARAM>(font_.get()));
    SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, Scale(400));
    SendMessageA(focusTip_, TTM_SETMAXTIPWIDTH, 0, Scale(400));
    POINT at{};
    if (suggested) at = {suggested->left, suggested->top};
    else {
        RECT now{};
        GetWindowRect(form_, &now);
        at = {now.left, now.top};
    }
    FitControls(&at);
    FitText(idLabelStatus2, WindowText(Item(idLabelStatus2)));
    RedrawWindow(form_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

// A label whose text changed is sized to the new text; fitting kept room for each text it may show.
void TForm1::FitText(int id, const std::string& text) {
    HWND control = Item(id);
    RECT box{};
    GetWindowRect(control, &box);
    const int width = FitWidth(*FindLayout(id), metrics_, MeasureText(text, 0));
    if (width != box.right - box.left)
        SetWindowPos(control, nullptr, 0, 0, width, box.bottom - box.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The strip and its four sheets, which are the strip's children so that it frames and clips them.
void TForm1::BuildPages() {
    pages_ = AddControl(form_, idPageControl1, WC_TABCONTROLA, "", WS_TABSTOP | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT,
                        kPagesX, kPagesY, kPagesWidth, kPagesHeight);
    for (int i = 0; i < kSheetCount; ++i) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(kSheetCaptions[i]);
        SendMessageA(pages_, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    EmptyTemplate sheet{};
    sheet.dialog.style = WS_CHILD | DS_CONTROL;
    sheet.dialog.dwExtendedStyle = WS_EX_CONTROLPARENT;
    for (int i = 0; i < kSheetCount; ++i) {
        HWND& page = sheets_[i];
        page = CreateDialogIndirectParamW(instance_, &sheet.dialog, pages_, SheetProc, reinterpret_cast<LPARAM>(this));
        KeepDialogManagerOut(page);
        // A screen reader names the pane it enters by this.
        SetWindowTextA(page, kSheetCaptions[i]);
    }
}

void TForm1::AddHint(HWND control, const char* hint) {
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = form_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<char*>(hint);
    SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void TForm1::BuildControls() {
    // The DPI of the monitor the dialog opens on.
    dpi_ = WindowDpi(form_);
    KeepDialogManagerOut(form_);
    MakeFont();
    SetWindowTextA(form_, kCaption);
    bigIcon_.reset(static_cast<HICON>(LoadImageA(instance_, MAKEINTRESOURCEA(1), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0)));
    smallIcon_.reset(static_cast<HICON>(LoadImageA(instance_, MAKEINTRESOURCEA(1), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0)));
    SendMessageA(form_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
    SendMessageA(form_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));

    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form_, nullptr, instance_,
                               nullptr);
    // A maximum width makes the tooltip break lines at the hints' line breaks.
    SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, Scale(400));
    SendMessageA(tooltip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
    // The hint of the control the keyboard moved to, shown under it for as long as it has the focus.
    focusTip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form_, nullptr, instance_,
                                nullptr);
    SendMessageA(focusTip_, TTM_SETMAXTIPWIDTH, 0, Scale(400));
    {
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
        tool.hwnd = form_;
        tool.lpszText = const_cast<char*>("");
        SendMessageA(focusTip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }

    // Labels of the form come before the page control, which leads the form's tab order.
    bool pagesMade = false;
    for (const auto& layout : kControls) {
        if (!pagesMade && layout.sheet == kFormSheet && layout.kind != Kind::Label && layout.kind != Kind::Note) {
            BuildPages();
            pagesMade = true;
        }
        HWND parent = layout.sheet == kFormSheet ? form_ : sheets_[layout.sheet];
        HWND control = nullptr;
        switch (layout.kind) {
            case Kind::Label:
            case Kind::Note:
                // SS_NOTIFY lets a label that carries a hint receive the mouse; a note breaks into lines.
                control = AddControl(parent, layout.id, WC_STATICA, layout.text,
                                     SS_NOTIFY | (layout.id == idLabelOtherCopy || layout.id == idLabelWinStartOther ||
                                                          layout.id == idLabelHotkeyFree
                                                      ? SS_LEFT | SS_NOPREFIX
                                                  : layout.kind == Kind::Note ? SS_LEFT
                                                                              : SS_LEFTNOWORDWRAP),
                                     0, layout.x, layout.y, layout.w, layout.h);
                // The lines about another copy have texts only while they apply.
                if (layout.id == idLabelOtherCopy || layout.id == idLabelWinStartOther || layout.id == idLabelHotkeyFree)
                    SetWindowTextA(control, "");
                break;
            case Kind::Button:
            case Kind::DefaultButton:
                control = AddControl(parent, layout.id, WC_BUTTONA, layout.text,
                                     WS_TABSTOP | BS_NOTIFY |
                                         (layout.kind == Kind::DefaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                                     0, layout.x, layout.y, layout.w, layout.h);
                break;
            case Kind::Edit:
                control = AddControl(parent, layout.id, WC_EDITA, "", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
                                     layout.x, layout.y, layout.w, layout.h);
                break;
            case Kind::Check:
                control = AddControl(parent, layout.id, WC_BUTTONA, layout.text, WS_TABSTOP | BS_NOTIFY | BS_AUTOCHECKBOX, 0, layout.x,
                                     layout.y, layout.w, layout.h);
                break;
            case Kind::List:
                control = AddControl(parent, layout.id, WC_LISTBOXA, "",
                                     WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_MULTIPLESEL | LBS_NOINTEGRALHEIGHT,
                                     WS_EX_CLIENTEDGE, layout.x, layout.y, layout.w, layout.h);
                break;
            case Kind::DropDown: {
                control = AddControl(parent, layout.id, WC_COMBOBOXA, "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0,
                                     layout.x, layout.y, layout.w, kDropDownHeight);
                for (const auto& item : ListItems(layout.id, {}))
                    SendMessageA(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
                if (layout.id != idComboBoxLang) SendMessageA(control, CB_SETCURSEL, 0, 0);
                break;
            }
        }
        if (layout.disabled) EnableWindow(control, FALSE);
    }
    FitControls();
    // Hints after fitting: a disabled control's hint covers the area it has now.
    for (const auto& layout : kControls) {
        if (!layout.hint) continue;
        AddHint(Item(layout.id), layout.hint);
        if (layout.disabled)
            AddDisabledHint(layout.sheet == kFormSheet ? form_ : sheets_[layout.sheet], Item(layout.id), layout.hint);
    }
    SendMessageA(Item(idEditDelay), EM_LIMITTEXT, 6, 0);
    SendMessageA(form_, DM_SETDEFID, idButtonSave, 0);
    ShowSheet(0);
    SetTimer(form_, kTimerTray, kTimerTrayInterval, nullptr);
}

void TForm1::ShowSheet(int index) {
    // The profile's folders as they are now, for the profile the dialog shows now.
    if (sheets_[index] == GetParent(Item(idListUnreadFolders))) FillFolderList();
    for (int i = 0; i < kSheetCount; ++i) ShowWindow(sheets_[i], i == index ? SW_SHOW : SW_HIDE);
}

TUnreadSettings TForm1::UnreadSettingsShown() const {
    TUnreadSettings unread;
    unread.profileName = WindowText(Item(idEditProfile));
    unread.profilePath = WindowText(Item(idEditProfilePath));
    unread.thunderbirdPath = WindowText(Item(idEditPath));
    unread.folders = FoldersShown();
    return unread;
}

std::string TForm1::FoldersShown() const {
    HWND list = Item(idListUnreadFolders);
    std::vector<std::string> offered;
    std::vector<bool> picked;
    for (std::size_t i = 0; i < folderChoices_.size(); ++i) {
        offered.push_back(folderChoices_[i].entry);
        picked.push_back(SendMessageA(list, LB_GETSEL, i, 0) > 0);
    }
    return FoldersValue(offered, picked, foldersStored_);
}

// Lists the folders of the profile shown now; the picks stay, and an entry the new list lacks is kept.
void TForm1::FillFolderList() {
    const TUnreadSettings unread = UnreadSettingsShown();
    foldersStored_ = unread.folders;
    folderChoices_ = ListFolders(unread);
    std::vector<std::string> offered;
    for (const auto& choice : folderChoices_) offered.push_back(choice.entry);
    const std::vector<bool> picked = PickedFolders(offered, foldersStored_);
    HWND list = Item(idListUnreadFolders);
    const bool wasLoading = loading_;
    loading_ = true;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (std::size_t i = 0; i < folderChoices_.size(); ++i) {
        const std::string text = folderChoices_[i].account + ": " + folderChoices_[i].folder;
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(plat::Wide(text).c_str()));
        if (picked[i]) SendMessageW(list, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    loading_ = wasLoading;
}

// As a click on the tab would: the strip is told of the change, the sheet shows. The focus, when it was on
// the sheet left, goes to the new sheet's first control.
void TForm1::SwitchSheet(int step) {
    const int current = static_cast<int>(SendMessageA(pages_, TCM_GETCURSEL, 0, 0));
    const int next = ((current + step) % kSheetCount + kSheetCount) % kSheetCount;
    const bool focusOnSheet = current >= 0 && IsChild(sheets_[current], GetFocus());
    NMHDR note{pages_, idPageControl1, TCN_SELCHANGING};
    if (SendMessageA(form_, WM_NOTIFY, idPageControl1, reinterpret_cast<LPARAM>(&note))) return;
    SendMessageA(pages_, TCM_SETCURSEL, static_cast<WPARAM>(next), 0);
    note.code = TCN_SELCHANGE;
    SendMessageA(form_, WM_NOTIFY, idPageControl1, reinterpret_cast<LPARAM>(&note));
    if (focusOnSheet)
        if (HWND first = GetNextDlgTabItem(sheets_[next], nullptr, FALSE))
            SendMessageA(form_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
}

// The tab order: the strip, the shown sheet's controls, then the form's buttons. The dialog manager would
// pass over the strip, which holds the sheets and so counts as a container.
void TForm1::MoveFocus(bool back) {
    std::vector<HWND> stops;
    const auto add = [&](HWND control) {
        if (IsWindowVisible(control) && IsWindowEnabled(control) && (GetWindowLongPtrA(control, GWL_STYLE) & WS_TABSTOP))
            stops.push_back(control);
    };
    add(pages_);
    const int shown = static_cast<int>(SendMessageA(pages_, TCM_GETCURSEL, 0, 0));
    for (const auto& layout : kControls)
        if (layout.sheet == shown) add(Item(layout.id));
    for (const auto& layout : kControls)
        if (layout.sheet == kFormSheet) add(Item(layout.id));
    if (stops.empty()) return;
    HWND focus = GetFocus();
    const int count = static_cast<int>(stops.size());
    int at = back ? count : -1;
    for (int i = 0; i < count; ++i)
        if (stops[i] == focus || IsChild(stops[i], focus)) at = i;
    SendMessageA(form_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(stops[((at + (back ? -1 : 1)) % count + count) % count]),
                 TRUE);
}

void TForm1::ShowFocusHint(int id) {
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = form_;
    const ControlLayout* layout = id ? FindLayout(id) : nullptr;
    if (!layout || !layout->hint || !keyboardFocus_) {
        SendMessageA(focusTip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
        return;
    }
    tool.lpszText = const_cast<char*>(layout->hint);
    SendMessageA(focusTip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    RECT box{};
    GetWindowRect(Item(id), &box);
    if (layout->kind == Kind::DropDown) {
        // The list part's height counts in the window's; the closed box is the combo's item area.
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        if (GetComboBoxInfo(Item(id), &info)) box.bottom = box.top + (info.rcItem.bottom + info.rcItem.top);
    }
    SendMessageA(focusTip_, TTM_TRACKPOSITION, 0, MAKELPARAM(box.left, box.bottom + Scale(2)));
    SendMessageA(focusTip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

bool TForm1::PreTranslate(const MSG& msg) {
    // The focus hint is for those who move with the keyboard; a click hides it.
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) keyboardFocus_ = true;
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN) {
        keyboardFocus_ = false;
        ShowFocusHint(0);
    }
    if (msg.message != WM_KEYDOWN || !form_ || (msg.hwnd != form_ && !IsChild(form_, msg.hwnd)) ||
        GetKeyState(VK_MENU) < 0)
        return false;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    switch (msg.wParam) {
        case VK_TAB:
            if (ctrl)
                SwitchSheet(shift ? -1 : 1);
            else
                MoveFocus(shift);
            return true;
        case VK_NEXT:
        case VK_PRIOR:
            if (!ctrl) return false;
            SwitchSheet(msg.wParam == VK_NEXT ? 1 : -1);
            return true;
        default: return false;
    }
}

HWND TForm1::Item(int id) const {
    const ControlLayout* layout = FindLayout(id);
    if (!layout) return GetDlgItem(form_, id);
    return GetDlgItem(layout->sheet == kFormSheet ? form_ : sheets_[layout->sheet], id);
}

void TForm1::Enable(int id, bool enabled) {
    if (enabled)
        EnableWindow(Item(id), TRUE);
    else
        DisableKeepingFocus(form_, Item(id));
}

void DisableKeepingFocus(HWND dialog, HWND button) {
    // A disabled window loses the focus to nothing: then neither Enter nor Space works and a screen reader has
    // nothing to read.
    if (GetFocus() == button) SendMessageA(dialog, WM_NEXTDLGCTL, 0, FALSE);
    EnableWindow(button, FALSE);
}

INT_PTR TForm1::OnColorStatic(HDC dc, HWND control) {
    switch (GetDlgCtrlID(control)) {
        case idLabelStatus2:
            SetTextColor(dc, ColourRef(StatusColour(running_, plat::HighContrastOn())));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        case idLabelPath2:
            // Drawn over the sheet's own (possibly themed) background; its text never changes.
            SetTextColor(dc, ColourRef(NoteColour(plat::HighContrastOn())));
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
        default:
            return FALSE;
    }
}

// Loading and change tracking ------------------------------------------------------------------

void TForm1::OnCommand(int id, int code, HWND) {
    const ControlLayout* layout = FindLayout(id);
    const bool button = layout && (layout->kind == Kind::Button || layout->kind == Kind::DefaultButton ||
                                   layout->kind == Kind::Check);
    if (layout) {
        // Buttons and boxes report their focus too (BS_NOTIFY), for the focus hint.
        if ((button && code == BN_SETFOCUS) || (layout->kind == Kind::Edit && code == EN_SETFOCUS) ||
            (layout->kind == Kind::DropDown && code == CBN_SETFOCUS) || (layout->kind == Kind::List && code == LBN_SETFOCUS)) {
            ShowFocusHint(id);
            return;
        }
        if ((button && code == BN_KILLFOCUS) || (layout->kind == Kind::Edit && code == EN_KILLFOCUS) ||
            (layout->kind == Kind::DropDown && code == CBN_KILLFOCUS) || (layout->kind == Kind::List && code == LBN_KILLFOCUS)) {
            ShowFocusHint(0);
            return;
        }
    }
    if (code == BN_CLICKED) {
        switch (id) {
            case idButtonStart: ButtonStartClick(); return;
            case idButtonClose: ButtonCloseClick(); return;
            case idButtonAbout: ButtonAboutClick(); return;
            case idButtonExit:
            case IDCANCEL:  // Esc, as the dialog manager reports it
                ButtonExitClick();
                return;
            case idButtonDetect: ButtonDetectClick(); return;
            case idButtonSelect: ButtonSelectClick(); return;
            case idButtonTest: ButtonTestClick(); return;
            case idButtonProfileBrowse: ButtonProfileBrowseClick(); return;
            case idButtonSave:
                // Enter reaches the default button even while it is disabled.
                if (IsWindowEnabled(Item(idButtonSave))) ButtonSaveClick();
                return;
            default: break;
        }
    }
    if (loading_ || !layout) return;
    if ((id == idComboBoxMod || id == idComboBoxKey) && code == CBN_SELCHANGE) {
        OnChanged();
        UpdateHotkeyLine(FindRunningAgent());
    } else if (id == idCheckBoxHotkey && code == BN_CLICKED)
        CheckBoxHotkeyClick();
    else if (id == idComboBoxTrayStart && code == CBN_SELCHANGE)
        ComboBoxTrayStartChange();
    else if ((layout->kind == Kind::Check && code == BN_CLICKED) || (layout->kind == Kind::Edit && code == EN_CHANGE) ||
             (layout->kind == Kind::DropDown && code == CBN_SELCHANGE) ||
             (layout->kind == Kind::List && code == LBN_SELCHANGE))
        OnChanged();
}

void TForm1::OnChanged() {
    SettingsChanged = true;
    Enable(idButtonSave, true);
}

void TForm1::CheckBoxHotkeyClick() {
    OnChanged();
    const bool on = SendMessageA(Item(idCheckBoxHotkey), BM_GETCHECK, 0, 0) == BST_CHECKED;
    Enable(idComboBoxMod, on);
    Enable(idComboBoxKey, on);
    UpdateHotkeyLine(FindRunningAgent());
}

void TForm1::UpdateHotkeyLine(const TRunningAgent& agent) {
    const bool on = SendMessageA(Item(idCheckBoxHotkey), BM_GETCHECK, 0, 0) == BST_CHECKED;
    const auto mod = SendMessageA(Item(idComboBoxMod), CB_GETCURSEL, 0, 0);
    const auto key = SendMessageA(Item(idComboBoxKey), CB_GETCURSEL, 0, 0);
    std::string line;
    if (on && mod >= 0 && mod < static_cast<LRESULT>(kModItems.size()) && key >= 0 &&
        key < static_cast<LRESULT>(kKeyItems.size())) {
        const std::uint32_t flags = ParseModifier(kModItems[mod]);
        const std::uint32_t vk = ParseKey(static_cast<unsigned char>(kKeyItems[key].front()));
        // Probed anew each time: another program may take or free it at any moment.
        const bool free = plat::HotkeyFree(flags, vk);
        const bool own = !free && HeldByOwnAgent(agent.own, TSettingsReader(SettingsPath()).Hotkey(), flags, vk);
        line = HotkeyLine(true, free, own);
    }
    if (WindowText(Item(idLabelHotkeyFree)) != line) SetText(Item(idLabelHotkeyFree), line);
}

void TForm1::ComboBoxTrayStartChange() {
    Enable(idEditDelay, SendMessageA(Item(idComboBoxTrayStart), CB_GETCURSEL, 0, 0) > 0);
    OnChanged();
}

void TForm1::FormShow() {
    for (const auto& layout : kControls)
        if (layout.hintOf) AddHint(Item(layout.id), FindLayout(layout.hintOf)->hint);
    TimerTrayTimer();

    languages_ = AvailableLanguages();
    HWND lang = Item(idComboBoxLang);
    SendMessageA(lang, CB_RESETCONTENT, 0, 0);
    for (const auto& language : languages_)
        SendMessageW(lang, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(plat::Wide(language).c_str()));

    LoadFromFile();
}

void TForm1::LoadFromFile() {
    file_.Loaded();
    const TShortcut shortcut = ReadStartupShortcut();
    ShowValues(LoadForm(languages_, StartsAgent(shortcut)));
    SetText(Item(idLabelWinStartOther), ShortcutLine(shortcut));
    SettingsChanged = false;
    Enable(idButtonSave, false);
}

void TForm1::ShowValues(const TFormValues& values) {
    loading_ = true;
    for (const auto& [id, value] : values) {
        switch (FindLayout(id)->kind) {
            case Kind::Edit: SetText(Item(id), value.text); break;
            case Kind::Check:
                SendMessageA(Item(id), BM_SETCHECK, value.checked ? BST_CHECKED : BST_UNCHECKED, 0);
                break;
            case Kind::DropDown: SendMessageA(Item(id), CB_SETCURSEL, static_cast<WPARAM>(value.index), 0); break;
            default: break;
        }
    }
    // The folder list last: it lists the folders of the profile the other values name.
    if (const auto folders = values.find(idListUnreadFolders); folders != values.end()) {
        foldersStored_ = folders->second.text;
        folderChoices_.clear();
        FillFolderList();
    }
    loading_ = false;
    Enable(idEditDelay, SendMessageA(Item(idComboBoxTrayStart), CB_GETCURSEL, 0, 0) > 0);
    const bool hotkey = SendMessageA(Item(idCheckBoxHotkey), BM_GETCHECK, 0, 0) == BST_CHECKED;
    Enable(idComboBoxMod, hotkey);
    Enable(idComboBoxKey, hotkey);
}

TFormValues TForm1::ReadControls() const {
    TFormValues values;
    for (const auto& binding : kBindings) {
        TControlValue& value = values[binding.control];
        HWND control = Item(binding.control);
        switch (FindLayout(binding.control)->kind) {
            case Kind::Edit: value.text = WindowText(control); break;
            case Kind::Check: value.checked = SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED; break;
            case Kind::DropDown: value.index = static_cast<int>(SendMessageA(control, CB_GETCURSEL, 0, 0)); break;
            case Kind::List: value.text = FoldersShown(); break;
            default: break;
        }
    }
    return values;
}

bool TForm1::FormClose() {
    if (!SettingsChanged) return true;
    switch (MessageBoxA(form_, "Save changes?", "M-Perch Config", MB_YESNOCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND)) {
        case IDYES:
            // A save that did not happen keeps the dialog, and the user's changes, open.
            return ButtonSaveClick() == SaveOutcome::Saved;
        case IDNO: return true;
        default: return false;
    }
}

void TForm1::ButtonAboutClick() {
    MessageBoxA(form_, "M-Perch Configuration " MPERCH_VERSION_TEXT "\r\nby " MPERCH_AUTHOR, kCaption,
                MB_OK | MB_ICONINFORMATION);
}

void TForm1::ButtonExitClick() { SendMessageA(form_, WM_CLOSE, 0, 0); }

// Saving -----------------------------------------------------------------------------------------

SaveOutcome TForm1::ButtonSaveClick() {
    TShortcutResult shortcut;
    const auto shortcutStep = [&](bool want) {
        shortcut = SaveStartupShortcut(want);
        return shortcut.fault == ShortcutFault::None;
    };
    SaveOutcome outcome = SaveForm(ReadControls(), languages_, shortcutStep, &file_);
    if (outcome == SaveOutcome::ChangedOnDisk) {
        switch (MessageBoxUtf8(form_,
                               "The settings file was changed since this dialog loaded it (by hand or by another "
                               "program):\r\n" +
                                   file_.Path() +
                                   "\r\n\r\nYes: overwrite it with the values shown here.\r\nNo: load the values now in "
                                   "the file (the changes made here are dropped).",
                               kCaption, MB_YESNOCANCEL | MB_ICONWARNING)) {
            case IDYES: outcome = SaveForm(ReadControls(), languages_, shortcutStep, &file_, true); break;
            case IDNO: LoadFromFile(); return outcome;
            default: return outcome;
        }
    }
    switch (outcome) {
        case SaveOutcome::BadDelay:
            MessageBoxA(form_, "'Thunderbird start delay' is not a number!", kCaption, MB_OK | MB_ICONERROR);
            break;
        case SaveOutcome::DelayOutOfRange:
            MessageBoxA(form_, "'Thunderbird start delay' must be a number from 0 to 65535!", kCaption,
                        MB_OK | MB_ICONERROR);
            break;
        case SaveOutcome::ChangedOnDisk: break;
        case SaveOutcome::WriteFailed:
            MessageBoxUtf8(form_, "The settings could not be saved to\r\n" + SettingsPath() +
                                      "\r\n\r\nThe file is as it was before.",
                           kCaption, MB_OK | MB_ICONERROR);
            break;
        case SaveOutcome::ShortcutFailed:
            // The keys are written; the shortcut's change stays marked, so Save can try it again.
            MessageBoxUtf8(form_, ShortcutFaultText(shortcut), kCaption, MB_OK | MB_ICONWARNING);
            AfterSave();
            break;
        case SaveOutcome::Saved:
            SettingsChanged = false;
            Enable(idButtonSave, false);
            AfterSave();
            break;
    }
    return outcome;
}

// The restart is offered only to this copy's agent: another copy reads its own settings file.
void TForm1::AfterSave() {
    SetText(Item(idLabelWinStartOther), ShortcutLine(ReadStartupShortcut()));
    const TRunningAgent agent = FindRunningAgent();
    if (agent.window == plat::NoWindow) return;
    if (agent.own)
        OfferRestart();
    else
        MessageBoxUtf8(form_, OtherCopySaveText(agent), kCaption, MB_OK | MB_ICONINFORMATION);
}

// The agent reads its settings only when it starts, so a save would otherwise wait unseen for its next start.
void TForm1::OfferRestart() {
    if (MessageBoxA(form_,
                    "M-Perch reads its settings only when it starts, so the running M-Perch does not use these "
                    "changes yet.\r\n\r\nRestart M-Perch now?",
                    kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    startGuard_.Holds(true, GetTickCount());  // the agent was seen: an earlier Start click holds nothing back
    // Asked without waiting for the answer, which an agent closing Thunderbird may take long to give: the wait
    // below keeps the dialog answering meanwhile.
    const TRunningAgent agent = FindRunningAgent();
    if (!agent.own) return;
    SendNotifyMessageA(reinterpret_cast<HWND>(agent.window), WM_CLOSE, 0, 0);
    WaitForAgentGone(GetTickCount());
    if (FindRunningAgent().own) {
        MessageBoxA(form_, "M-Perch did not close, so it was not restarted.", kCaption, MB_OK | MB_ICONWARNING);
        return;
    }
    TimerTrayTimer();  // Start is enabled again now that the agent is gone
    ButtonStartClick();
}

// Waits for the closed agent's window to go, up to kAgentGoneTimeout from `asked`. The dialog's messages are
// handled meanwhile, so it repaints and its status follows the agent; the form is disabled, so nothing in it
// can be pressed a second time before the wait ends.
void TForm1::WaitForAgentGone(DWORD asked) {
    HWND focus = GetFocus();
    waitingForAgent_ = true;
    EnableWindow(form_, FALSE);
    bool quit = false;
    WPARAM quitCode = 0;
    while (!quit && FindRunningAgent().own && GetTickCount() - asked < kAgentGoneTimeout) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    EnableWindow(form_, TRUE);
    waitingForAgent_ = false;
    if (focus && IsWindow(focus)) SetFocus(focus);
    // A quit seen here belongs to the program's own loop.
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    if (closeAfterWait_) {
        closeAfterWait_ = false;
        PostMessageA(form_, WM_CLOSE, 0, 0);
    }
}

// Agent status and control -------------------------------------------------------------------------

void TForm1::TimerTrayTimer() {
    const TRunningAgent agent = FindRunningAgent();
    const bool found = agent.window != plat::NoWindow;
    // A second agent, of any copy, would only hand over to the one that runs.
    const bool startEnabled = !startGuard_.Holds(found, GetTickCount()) && !found;
    // The buttons to be enabled first, so that focus leaving another can land on them.
    if (startEnabled) Enable(idButtonStart, true);
    if (found) Enable(idButtonClose, true);
    if (!startEnabled) Enable(idButtonStart, false);
    if (!found) Enable(idButtonClose, false);
    HWND label = Item(idLabelStatus2);
    const char* status = found ? kStatusRunning : kStatusClosed;
    if (found != running_ || WindowText(label) != status) {
        running_ = found;
        SetWindowTextA(label, status);
        FitText(idLabelStatus2, status);
        InvalidateRect(label, nullptr, TRUE);
    }
    const std::string other = OtherCopyLine(agent);
    if (WindowText(Item(idLabelOtherCopy)) != other) SetText(Item(idLabelOtherCopy), other);
    UpdateHotkeyLine(agent);
}

void TForm1::ButtonStartClick() {
    // A click that reaches a disabled Start (a second one of a quick double click) starts nothing.
    if (!IsWindowEnabled(Item(idButtonStart))) return;
    startGuard_.Clicked(GetTickCount());
    Enable(idButtonStart, false);
    const std::string failure = StartOwnAgent(reinterpret_cast<plat::Window>(form_));
    if (failure.empty()) return;
    startGuard_.Holds(true, GetTickCount());  // nothing to wait for
    MessageBoxUtf8(form_, failure, kCaption, MB_OK | MB_ICONERROR);
    TimerTrayTimer();
}

// Close ends whichever agent runs, this copy's or another's: the user asked for it.
void TForm1::ButtonCloseClick() {
    const std::string failure = CloseAgent(FindRunningAgent());
    if (!failure.empty()) MessageBoxUtf8(form_, failure, kCaption, MB_OK | MB_ICONWARNING);
}

// Thunderbird folder -------------------------------------------------------------------------------

void TForm1::ButtonDetectClick() {
    const std::string path = DetectInstallDir();
    if (path.empty()) {
        MessageBoxA(form_, "Could not detect the Thunderbird path.\rPlease fill it in manually.", "Warning",
                    MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
        return;
    }
    SetPath(path);
}

void TForm1::SetPath(const std::string& path) {
    // Setting the same text again would mark a change that is none.
    if (WindowText(Item(idEditPath)) != path) SetText(Item(idEditPath), path);
}

void TForm1::ButtonSelectClick() {
    const std::string path = BrowseFolder(L"Select the Thunderbird path:");
    if (!path.empty()) SetPath(path);
}

void TForm1::ButtonProfileBrowseClick() {
    const std::string path = BrowseFolder(L"Select the Thunderbird profile folder (the one that holds prefs.js):");
    if (path.empty()) return;
    if (WindowText(Item(idEditProfilePath)) != path) SetText(Item(idEditProfilePath), path);
    FillFolderList();
}

std::string TForm1::BrowseFolder(const wchar_t* title) {
    BROWSEINFOW browse{};
    browse.hwndOwner = form_;
    browse.lpszTitle = title;
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    browse.lpfn = BrowseCallback;
    browse.lParam = reinterpret_cast<LPARAM>(form_);
    plat::Unique<ItemListTraits> chosen(SHBrowseForFolderW(&browse));
    if (!chosen) return {};
    wchar_t path[MAX_PATH] = {};
    return SHGetPathFromIDListW(chosen.get(), path) ? plat::NarrowZ(path) : std::string();
}

// Thunderbird recognition --------------------------------------------------------------------------

// The recognition rule applied with the values shown now, saved or not; reads only, so the change mark stays.
void TForm1::ButtonTestClick() {
    TTestValues values;
    values.exeCheck = SendMessageA(Item(idCheckBoxCheckExe), BM_GETCHECK, 0, 0) == BST_CHECKED;
    values.exeName = WindowText(Item(idEditExeName));
    values.folder = WindowText(Item(idEditPath));
    const TUnreadSettings unread = UnreadSettingsShown();
    const TTestAnswer answer = RunWindowTest(values, unread);
    const UINT icon = answer.windowFound && answer.programFound ? MB_ICONINFORMATION : MB_ICONWARNING;
    MessageBoxUtf8(form_, answer.text, kCaption, MB_OK | icon);
}
