#include "uDialogWindow.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>

#include "PlatWinText.h"
#include "WinDpi.h"

namespace {

// The dialog manager of a per-monitor (v2) program would rescale the dialogs itself on a DPI change; the
// layout function does that here, from the texts at the new DPI.
void KeepDialogManagerOut(HWND dialog) {
    constexpr int kDisableAll = 1;  // DDC_DISABLE_ALL
    if (const auto set = plat::User32Function<BOOL(WINAPI*)(HWND, int, int)>("SetDialogDpiChangeBehavior"))
        set(dialog, kDisableAll, kDisableAll);
}

BOOL CALLBACK SetFontOf(HWND child, LPARAM font) {
    SendMessageA(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    return TRUE;
}

}  // namespace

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

int TDialogWindow::Scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }

HWND TDialogWindow::AddControl(HWND parent, int id, const char* cls, const char* text, DWORD style, DWORD exStyle, int x,
                        int y, int w, int h) {
    HWND control = CreateWindowExW(exStyle, plat::Wide(cls).c_str(), plat::Wide(text).c_str(),
                                   WS_CHILD | WS_VISIBLE | style, Scale(x), Scale(y), Scale(w), Scale(h), parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    return control;
}

// A disabled control gets no mouse input, its parent does: a tool over the control's area on the parent keeps
// its hint showing while it is disabled.
void TDialogWindow::AddDisabledHint(HWND parent, HWND control, const char* hint) {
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

TTextSize TDialogWindow::MeasureText(const std::string& text, int wrapWidth) const {
    const plat::WindowDc windowDc(form_);
    HDC dc = windowDc.get();
    const plat::SelectedObject selected(dc, font_.get());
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
    return size;
}

// The room a check box and a push button take beside their text, in this dialog's DPI and theme.
TFitMetrics TDialogWindow::Metrics() const {
    TFitMetrics metrics;
    metrics.dpi = dpi_;
    const int edge = plat::MetricAtDpi(SM_CXEDGE, dpi_), focus = plat::MetricAtDpi(SM_CXFOCUSBORDER, dpi_);
    int box = plat::MetricAtDpi(SM_CXMENUCHECK, dpi_);
    using OpenForDpi = HTHEME(WINAPI*)(HWND, LPCWSTR, UINT);
    static const auto openForDpi = reinterpret_cast<OpenForDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("uxtheme.dll"), "OpenThemeDataForDpi")));
    if (HTHEME theme = !IsAppThemed()  ? nullptr
                       : openForDpi ? openForDpi(form_, L"Button", static_cast<UINT>(dpi_))
                                    : OpenThemeData(form_, L"Button")) {
        const plat::WindowDc dc(form_);
        SIZE part{};
        if (SUCCEEDED(GetThemePartSize(theme, dc.get(), BP_CHECKBOX, CBS_UNCHECKEDNORMAL, nullptr, TS_DRAW, &part)))
            box = std::max<int>(box, part.cx);
        CloseThemeData(theme);
    }
    metrics.checkExtra = box + 2 * edge + 2 * focus;
    metrics.buttonExtra = 2 * (2 * edge + 2 * focus);
    // The closed list draws its entry inside its frame, with a margin and the focus frame, beside the arrow.
    metrics.dropDownExtra = plat::MetricAtDpi(SM_CXVSCROLL, dpi_) + 2 * (2 * edge + 2 * focus) + Scale(4);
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
void TDialogWindow::FitControls(const POINT* at) {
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

void TDialogWindow::MakeFont() {
    font_.reset(CreateFontA(-Scale(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma"));
}

// The same layout function as at the start, at the DPI of the monitor the dialog is on now.
void TDialogWindow::DpiChanged(int dpi, const RECT* suggested) {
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
void TDialogWindow::FitText(int id, const std::string& text) {
    HWND control = Item(id);
    RECT box{};
    GetWindowRect(control, &box);
    const int width = FitWidth(*FindLayout(id), metrics_, MeasureText(text, 0));
    if (width != box.right - box.left)
        SetWindowPos(control, nullptr, 0, 0, width, box.bottom - box.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The strip and its sheets, which are the strip's children so that it frames and clips them.
void TDialogWindow::BuildPages() {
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
        page = CreateDialogIndirectParamW(instance_, &sheet.dialog, pages_, sheetProc_, sheetParam_);
        KeepDialogManagerOut(page);
        // A screen reader names the pane it enters by this.
        SetWindowTextA(page, kSheetCaptions[i]);
    }
}

void TDialogWindow::AddHint(HWND control, const char* hint) {
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = form_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<char*>(hint);
    SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void TDialogWindow::Build(HINSTANCE instance, HWND form, DLGPROC sheetProc, LPARAM sheetParam) {
    instance_ = instance;
    form_ = form;
    sheetProc_ = sheetProc;
    sheetParam_ = sheetParam;
    BuildControls();
}

void TDialogWindow::BuildControls() {
    // The DPI of the monitor the dialog opens on.
    dpi_ = plat::WindowDpi(form_);
    KeepDialogManagerOut(form_);
    MakeFont();
    SetWindowTextA(form_, kDialogCaption);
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
}

// As a click on the tab would: the strip is told of the change, the sheet shows. The focus, when it was on
// the sheet left, goes to the new sheet's first control.
void TDialogWindow::SwitchSheet(int step) {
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
void TDialogWindow::MoveFocus(bool back) {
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

void TDialogWindow::ShowFocusHint(int id) {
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

bool TDialogWindow::PreTranslate(const MSG& msg) {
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

HWND TDialogWindow::Item(int id) const {
    const ControlLayout* layout = FindLayout(id);
    if (!layout) return GetDlgItem(form_, id);
    return GetDlgItem(layout->sheet == kFormSheet ? form_ : sheets_[layout->sheet], id);
}

void TDialogWindow::Enable(int id, bool enabled) {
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

void TDialogWindow::ShowSheet(int index) {
    for (int i = 0; i < kSheetCount; ++i) ShowWindow(sheets_[i], i == index ? SW_SHOW : SW_HIDE);
}

int TDialogWindow::SheetOf(int id) const {
    const ControlLayout* layout = FindLayout(id);
    return layout ? layout->sheet : kFormSheet;
}

int TDialogWindow::ShownSheet() const { return static_cast<int>(SendMessageA(pages_, TCM_GETCURSEL, 0, 0)); }


void TDialogWindow::SetHint(int id, const std::string& text) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = form_;
    tool.uId = reinterpret_cast<UINT_PTR>(Item(id));
    const bool exists = SendMessageW(tooltip_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    // Empty: the table's own hint again, if it gives one.
    const ControlLayout* layout = FindLayout(id);
    const char* tableHint = !layout ? nullptr : layout->hint ? layout->hint : layout->hintOf ? FindLayout(layout->hintOf)->hint : nullptr;
    if (text.empty() && !tableHint) {
        if (exists) SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        hints_.erase(id);
        return;
    }
    std::wstring& stored = hints_[id];
    stored = plat::Wide(text.empty() ? std::string(tableHint) : text);
    tool.lpszText = stored.data();
    SendMessageW(tooltip_, exists ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

bool TDialogWindow::TextFits(int id, const std::string& text) const {
    RECT client{};
    GetClientRect(Item(id), &client);
    const TTextSize size = MeasureText(text, client.right);
    return size.cx <= client.right && size.cy <= client.bottom;
}

void TDialogWindow::HideHints() {
    ShowFocusHint(0);
    SendMessageW(tooltip_, TTM_POP, 0, 0);
}
