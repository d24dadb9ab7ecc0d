#include "uMain.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>

#include "Plat.h"
#include "PlatConfig.h"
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
// How long the running agent's answer about its hotkey stands.
constexpr DWORD kHotkeyAskAgain = 2000;
constexpr const char* kCaption = kDialogCaption;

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

// Each kind of control reports with codes of its own.
Notice NoticeOf(Kind kind, int code) {
    switch (kind) {
        case Kind::Button:
        case Kind::DefaultButton:
        case Kind::Check:
            // Buttons and boxes report their focus too (BS_NOTIFY), for the focus hint.
            return code == BN_CLICKED ? Notice::Clicked
                   : code == BN_SETFOCUS ? Notice::FocusIn
                   : code == BN_KILLFOCUS ? Notice::FocusOut
                                          : Notice::Other;
        case Kind::Edit:
            return code == EN_CHANGE ? Notice::Changed
                   : code == EN_SETFOCUS ? Notice::FocusIn
                   : code == EN_KILLFOCUS ? Notice::FocusOut
                                          : Notice::Other;
        case Kind::DropDown:
            return code == CBN_SELCHANGE ? Notice::Changed
                   : code == CBN_SETFOCUS ? Notice::FocusIn
                   : code == CBN_KILLFOCUS ? Notice::FocusOut
                   : code == CBN_DROPDOWN ? Notice::ListOpened
                   : code == CBN_CLOSEUP ? Notice::ListClosed
                                          : Notice::Other;
        case Kind::List:
            return code == LBN_SELCHANGE ? Notice::Changed
                   : code == LBN_SETFOCUS ? Notice::FocusIn
                   : code == LBN_KILLFOCUS ? Notice::FocusOut
                                           : Notice::Other;
        default: return Notice::Other;
    }
}

COLORREF ColourRef(TextColour colour) {
    switch (colour) {
        case TextColour::Red: return RGB(255, 0, 0);
        case TextColour::Green: return RGB(0, 128, 0);
        case TextColour::SystemText: break;
    }
    return GetSysColor(COLOR_BTNTEXT);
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
        self->window_.Build(self->instance_, hwnd, SheetProc, lParam);
        self->ShowSheet(0);
        SetTimer(hwnd, kTimerTray, kTimerTrayInterval, nullptr);
        // The first control in tab order starts with the focus; FALSE keeps the dialog manager from moving it.
        SetFocus(self->window_.Pages());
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
                ShowSheet(window_.ShownSheet());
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
            window_.DpiChanged(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
            return TRUE;
        case WM_CLOSE:
            if (FormClose()) DestroyWindow(form_);
            return TRUE;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) window_.ShowFocusHint(0);
            return FALSE;
        case WM_MOVE:
            window_.ShowFocusHint(0);
            return FALSE;
        case WM_DESTROY:
            KillTimer(form_, kTimerTray);
            PostQuitMessage(0);
            return TRUE;
        default:
            return FALSE;
    }
}

void TForm1::ShowSheet(int index) {
    // The profile's folders as they are now, for the profile the dialog shows now.
    if (index == window_.SheetOf(idListUnreadFolders)) FillFolderList();
    window_.ShowSheet(index);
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

INT_PTR TForm1::OnColorStatic(HDC dc, HWND control) {
    switch (GetDlgCtrlID(control)) {
        case idLabelStatus2:
            SetTextColor(dc, ColourRef(StatusColour(running_, plat::HighContrastOn())));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        case idLabelPath2:
            // Drawn over the sheet's own (possibly themed) background; red while it warns.
            SetTextColor(dc, ColourRef(pathNote_ == PathNote::Blank || pathNote_ == PathNote::NotFound
                                           ? NoteColour(plat::HighContrastOn())
                                           : TextColour::SystemText));
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
        default:
            return FALSE;
    }
}

// Loading and change tracking ------------------------------------------------------------------

void TForm1::OnCommand(int id, int code, HWND) {
    if (id == IDCANCEL && code == BN_CLICKED) {  // Esc, as the dialog manager reports it
        ButtonExitClick();
        return;
    }
    const ControlLayout* layout = FindLayout(id);
    switch (ReactionTo(id, layout ? NoticeOf(layout->kind, code) : Notice::Other, loading_)) {
        case Reaction::None: return;
        case Reaction::ShowHint: window_.ShowFocusHint(id); return;
        case Reaction::HideHint: window_.HideHints(); return;
        case Reaction::Change:
            OnChanged();
            if (id == idEditPath) UpdatePathNote();
            return;
        case Reaction::HotkeyToggle: CheckBoxHotkeyClick(); return;
        case Reaction::HotkeyChoice:
            OnChanged();
            UpdateHotkeyLine(FindRunningAgent());
            return;
        case Reaction::TrayStartChoice: ComboBoxTrayStartChange(); return;
        case Reaction::Press: break;
    }
    switch (id) {
        case idButtonStart: ButtonStartClick(); return;
        case idButtonClose: ButtonCloseClick(); return;
        case idButtonAbout: ButtonAboutClick(); return;
        case idButtonExit: ButtonExitClick(); return;
        case idButtonDetect: ButtonDetectClick(); return;
        case idButtonSelect: ButtonSelectClick(); return;
        case idButtonTest: ButtonTestClick(); return;
        case idButtonProfileBrowse: ButtonProfileBrowseClick(); return;
        case idButtonGuide: ButtonGuideClick(); return;
        case idButtonSave:
            // Enter reaches the default button even while it is disabled.
            if (IsWindowEnabled(Item(idButtonSave))) ButtonSaveClick();
            return;
        default: return;
    }
}

void TForm1::OnChanged() {
    SettingsChanged = true;
    Enable(idButtonSave, true);
}

void TForm1::CheckBoxHotkeyClick() {
    OnChanged();
    EnableInUse();
    UpdateHotkeyLine(FindRunningAgent());
}

void TForm1::EnableInUse() {
    TFormValues shown;
    shown[idComboBoxTrayStart].index = static_cast<int>(SendMessageA(Item(idComboBoxTrayStart), CB_GETCURSEL, 0, 0));
    shown[idCheckBoxHotkey].checked = SendMessageA(Item(idCheckBoxHotkey), BM_GETCHECK, 0, 0) == BST_CHECKED;
    const TInUse inUse = ControlsInUse(shown);
    Enable(idEditDelay, inUse.delay);
    Enable(idComboBoxMod, inUse.hotkeyLists);
    Enable(idComboBoxKey, inUse.hotkeyLists);
}

void TForm1::UpdateHotkeyLine(const TRunningAgent& agent) {
    THotkeyFacts facts;
    facts.on = SendMessageA(Item(idCheckBoxHotkey), BM_GETCHECK, 0, 0) == BST_CHECKED;
    const auto mod = SendMessageA(Item(idComboBoxMod), CB_GETCURSEL, 0, 0);
    const auto key = SendMessageA(Item(idComboBoxKey), CB_GETCURSEL, 0, 0);
    std::string line;
    if (facts.on && mod >= 0 && mod < static_cast<LRESULT>(kModItems.size()) && key >= 0 &&
        key < static_cast<LRESULT>(kKeyItems.size())) {
        facts.modifiers = ParseModifier(kModItems[mod]);
        facts.key = ParseKey(static_cast<unsigned char>(kKeyItems[key].front()));
        // Probed anew each time: another program may take or free it at any moment.
        facts.free = plat::HotkeyFree(facts.modifiers, facts.key);
        facts.ownAgent = agent.own;
        if (!facts.free && agent.own) {
            // Asked again only after a while, or of another agent: a busy agent may take its second to answer,
            // and the dialog asks four times a second.
            const DWORD now = GetTickCount();
            if (!hotkeyAsked_ || hotkeyAskedOf_ != agent.window || now - hotkeyAskedAt_ >= kHotkeyAskAgain) {
                hotkeyAnswered_ = AskAgentHotkey(agent, hotkeyAnswer_);
                hotkeyAsked_ = true;
                hotkeyAskedOf_ = agent.window;
                hotkeyAskedAt_ = now;
            }
            facts.answered = hotkeyAnswered_;
            facts.answer = hotkeyAnswer_;
            if (!facts.answered) facts.saved = TSettingsReader(SettingsPath()).Hotkey();
        }
        line = HotkeyLineFor(facts);
    }
    // The first run's choice says why, while it stands.
    const TCombination& offered = hotkeyOffer_.combination;
    if (hotkeyOffer_.changed && facts.on == hotkeyOffer_.on &&
        (!facts.on || (facts.modifiers == offered.modifiers && facts.key == offered.key)))
        line = hotkeyOffer_.line + (line.empty() ? "" : " " + line);
    if (WindowText(Item(idLabelHotkeyFree)) != line) SetText(Item(idLabelHotkeyFree), line);
}

void TForm1::ComboBoxTrayStartChange() {
    EnableInUse();
    OnChanged();
}

void TForm1::FormShow() {
    for (const auto& layout : kControls)
        if (layout.hintOf) window_.AddHint(Item(layout.id), FindLayout(layout.hintOf)->hint);
    TimerTrayTimer();

    languages_ = AvailableLanguages();
    HWND lang = Item(idComboBoxLang);
    SendMessageA(lang, CB_RESETCONTENT, 0, 0);
    for (const auto& language : languages_)
        SendMessageW(lang, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(plat::Wide(language).c_str()));

    LoadFromFile();
    FirstRun();
}

void TForm1::FirstRun() {
    firstRun_ = !file_.Existed();
    if (!firstRun_) return;
    if (TrimText(WindowText(Item(idEditPath))).empty()) {
        detected_ = DetectInstallDir();
        detectFailed_ = detected_.empty();
        if (!detected_.empty()) {
            loading_ = true;
            SetPath(detected_);
            loading_ = false;
        }
    }
    // Windows 10 and 11 hold Win+T: a first save would otherwise store a hotkey that never works.
    if (SendMessageA(Item(idCheckBoxHotkey), BM_GETCHECK, 0, 0) == BST_CHECKED) {
        const TRunningAgent agent = FindRunningAgent();
        THotkeyAnswer held;
        const bool answered = AskAgentHotkey(agent, held);
        hotkeyOffer_ = OfferHotkey([&](const TCombination& c) {
            return plat::HotkeyFree(c.modifiers, c.key) ||
                   (answered && held.state == HotkeyState::Held && held.modifiers == c.modifiers && held.key == c.key);
        });
        if (hotkeyOffer_.changed) {
            loading_ = true;
            SendMessageA(Item(idCheckBoxHotkey), BM_SETCHECK, hotkeyOffer_.on ? BST_CHECKED : BST_UNCHECKED, 0);
            if (hotkeyOffer_.on) {
                const std::string mod = hotkeyOffer_.combination.modifiers == kModWin ? "WIN" : "";
                const std::string key(1, static_cast<char>(hotkeyOffer_.combination.key));
                SendMessageA(Item(idComboBoxMod), CB_SETCURSEL, static_cast<WPARAM>(SelectByText(kModItems, mod, "WIN")), 0);
                SendMessageA(Item(idComboBoxKey), CB_SETCURSEL, static_cast<WPARAM>(SelectByText(kKeyItems, key, "T")), 0);
            }
            loading_ = false;
            EnableInUse();
        }
    }
    // What the first run proposes can be saved; closing without it loses nothing, since the next first run
    // proposes it again, so it asks no "Save changes?".
    if (!detected_.empty() || hotkeyOffer_.changed) Enable(idButtonSave, true);
    UpdatePathNote();
    TimerTrayTimer();
}

void TForm1::UpdatePathNote() {
    const std::string path = WindowText(Item(idEditPath));
    pathNote_ = PathNoteFor(path, detected_, detectFailed_);
    std::string text, hint;
    switch (pathNote_) {
        case PathNote::Blank: text = kPathNoteBlank; break;
        case PathNote::NotFound: text = kPathNoteNotFound; break;
        case PathNote::Detected:
            text = ShortenPathToFit(kPathNoteDetected, path,
                                    [this](const std::string& t) { return window_.TextFits(idLabelPath2, t); });
            hint = path;
            break;
        case PathNote::None: break;
    }
    if (WindowText(Item(idLabelPath2)) != text) SetText(Item(idLabelPath2), text);
    window_.SetHint(idLabelPath2, hint);
    InvalidateRect(Item(idLabelPath2), nullptr, TRUE);
}

void TForm1::UpdateFormNote(const TRunningAgent& agent) {
    std::string other = OtherCopyLine(agent), hint;
    const std::string folder = AgentFolder(agent);
    if (!other.empty() && !folder.empty()) {
        // A long folder shortened in its middle, whole in the hint.
        other = ShortenPathToFit(kOtherCopyFrom, folder,
                                 [this](const std::string& t) { return window_.TextFits(idLabelOtherCopy, t); });
        hint = folder;
    }
    const bool notFound = detectFailed_ && TrimText(WindowText(Item(idEditPath))).empty();
    const std::string line = FormNote(other, firstRun_, notFound, shortcutStarts_);
    if (WindowText(Item(idLabelOtherCopy)) != line) {
        SetText(Item(idLabelOtherCopy), line);
        window_.SetHint(idLabelOtherCopy, hint);
    }
}

void TForm1::ButtonGuideClick() {
    const std::string guide = ProgramFolder() + kUserGuideFile;
    if (!plat::FileExists(guide)) {
        MessageBoxUtf8(form_, "The user guide is not beside this program:\r\n" + guide, kCaption, MB_OK | MB_ICONWARNING);
        return;
    }
    if (!plat::OpenDocument(guide, reinterpret_cast<plat::Window>(form_)))
        MessageBoxUtf8(form_, "Windows could not open the user guide:\r\n" + guide, kCaption, MB_OK | MB_ICONWARNING);
}

void TForm1::LoadFromFile() {
    file_.Loaded();
    const TShortcut shortcut = ReadStartupShortcut();
    shortcutStarts_ = StartsAgent(shortcut);
    ShowValues(LoadForm(languages_, shortcutStarts_));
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
    EnableInUse();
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

// This copy's agent applies a save at once; another copy reads its own settings file and goes on as before.
void TForm1::AfterSave() {
    const TShortcut shortcut = ReadStartupShortcut();
    shortcutStarts_ = StartsAgent(shortcut);
    SetText(Item(idLabelWinStartOther), ShortcutLine(shortcut));
    if (file_.Existed()) {
        firstRun_ = false;
        hotkeyOffer_ = {};
    }
    const TRunningAgent agent = FindRunningAgent();
    if (agent.window == plat::NoWindow) return;
    if (agent.own) {
        TellAgentToReload(agent);
        hotkeyAsked_ = false;  // it may hold another hotkey now
    }
    else
        MessageBoxUtf8(form_, OtherCopySaveText(agent), kCaption, MB_OK | MB_ICONINFORMATION);
}

// Agent status and control -------------------------------------------------------------------------

void TForm1::TimerTrayTimer() {
    const TRunningAgent agent = FindRunningAgent();
    const bool found = agent.window != plat::NoWindow;
    const TAgentButtons buttons = AgentButtons(found, startGuard_.Holds(found, GetTickCount()));
    // The buttons to be enabled first, so that focus leaving another can land on them.
    if (buttons.start) Enable(idButtonStart, true);
    if (buttons.close) Enable(idButtonClose, true);
    if (!buttons.start) Enable(idButtonStart, false);
    if (!buttons.close) Enable(idButtonClose, false);
    HWND label = Item(idLabelStatus2);
    const char* status = found ? kStatusRunning : kStatusClosed;
    if (found != running_ || WindowText(label) != status) {
        running_ = found;
        SetWindowTextA(label, status);
        window_.FitText(idLabelStatus2, status);
        InvalidateRect(label, nullptr, TRUE);
    }
    UpdateFormNote(agent);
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
    plat::Unique<plat::CoTaskMemTraits<LPITEMIDLIST>> chosen(SHBrowseForFolderW(&browse));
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
