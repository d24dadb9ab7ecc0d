#include "uLayout.h"

#include <algorithm>

namespace {

constexpr const char* kHintPath =
    "Path to the folder where Mozilla Thunderbird is installed (Example: C:\\Program files\\Mozilla Thunderbird\\)";
constexpr const char* kHintCheckExe =
    "M-Perch tells Thunderbird's window by its title (off, the default) or also by the program that owns it "
    "(on).\r\nTurn it on when M-Perch takes another program's window for Thunderbird's.";

}  // namespace

// Bounds are the table's; the two check boxes whose 17 pixels reached into the row below are 16 high, so
// no two controls of a sheet overlap and fitting can tell rows apart.
const std::vector<ControlLayout> kControls = {
    {idLabelStatus1, kFormSheet, Kind::Label, "MPerch Status:", 8, 16, 72, 13, nullptr, 0, false},
    {idLabelStatus2, kFormSheet, Kind::Label, "Closed", 88, 16, 32, 13, nullptr, 0, false},
    // Another copy's agent running, else Thunderbird not found, else on the first run what happens at sign-in;
    // two lines hold each.
    {idLabelOtherCopy, kFormSheet, Kind::Note, "Another copy of M-Perch runs, from C:\\Program Files\\Mailperch", 8,
     34, 366, 26, nullptr, 0, false},
    {idLabel2, kFormSheet, Kind::Note,
     "Hints show under the focused control and where the mouse pointer rests.", 8, 62, 366, 13, nullptr, 0,
     false},
    {idButtonClose, kFormSheet, Kind::Button, "&Close", 312, 8, 75, 25, nullptr, 0, true},
    {idButtonStart, kFormSheet, Kind::Button, "&Start", 224, 8, 75, 25, nullptr, 0, false},
    {idButtonSave, kFormSheet, Kind::DefaultButton, "Sa&ve", 224, 374, 75, 25, nullptr, 0, true},
    {idButtonExit, kFormSheet, Kind::Button, "E&xit", 312, 374, 75, 25, nullptr, 0, false},
    {idButtonAbout, kFormSheet, Kind::Button, "&About", 8, 374, 75, 25, nullptr, 0, false},
    {idButtonGuide, kFormSheet, Kind::Button, "User &guide", 91, 374, 75, 25,
     "Opens the user guide, which lies beside this program.", 0, false},

    // A screen reader names a field by the label created just before it.
    {idLabelPath2, 0, Kind::Note, kPathNoteBlank, 104, 8, 249, 13, nullptr, idEditPath, false},
    {idLabelPath, 0, Kind::Label, "Thunderbird &Path:", 8, 8, 87, 13, nullptr, idEditPath, false},
    // The path edit gives up room so that Test sits in the row of the two buttons that fill it.
    {idEditPath, 0, Kind::Edit, "", 8, 24, 180, 21, kHintPath, 0, false},
    {idButtonDetect, 0, Kind::Button, "&Detect", 195, 24, 58, 25, nullptr, 0, false},
    {idButtonSelect, 0, Kind::Button, "S&elect", 258, 24, 58, 25, nullptr, 0, false},
    {idButtonTest, 0, Kind::Button, "&Test", 321, 24, 58, 25,
     "Shows which window M-Perch would take for Thunderbird's with the values shown here, why it passes over the "
     "others, and which program it would start. Nothing is saved.",
     0, false},
    {idCheckBoxCheckExe, 0, Kind::Check, "&Use the exe name to detect the Thunderbird window", 8, 64, 281, 16,
     kHintCheckExe, 0, false},
    {idLabelExe, 0, Kind::Note, "Turn on if M-Perch takes another window for Thunderbird's", 8, 80, 290, 13,
     nullptr, idCheckBoxCheckExe, false},
    {idCheckBoxMax, 0, Kind::Check, "Always &maximize Thunderbird", 8, 112, 169, 17,
     "Always maximize the Thunderbird window when it's restored.", 0, false},
    {idLabelExeName, 0, Kind::Label, "Thunderbird Exe-&Name:", 8, 144, 114, 13, nullptr, idEditExeName, false},
    {idEditExeName, 0, Kind::Edit, "", 8, 160, 129, 21, "Usually \"thunderbird.exe\"", 0, false},
    {idLabelProfile, 0, Kind::Label, "P&rofile name (leave blank for default profile):", 8, 200, 215, 13, nullptr,
     idEditProfile, false},
    {idEditProfile, 0, Kind::Edit, "", 8, 216, 129, 21,
     "If you have different Thunderbird profiles you can use this so M-Perch starts Thunderbird with that profile",
     0, false},

    {idLabelLang, 1, Kind::Label, "&Language:", 8, 8, 51, 13, nullptr, idComboBoxLang, false},
    {idComboBoxLang, 1, Kind::DropDown, "", 8, 24, 153, 21, "The language M-Perch uses.", 0, false},
    {idCheckBoxClick, 1, Kind::Check, "S&ingle instead of double left click on the tray icon", 8, 64, 257, 17,
     "Only a single click on the tray icon is required to restore/hide Thunderbird.", 0, false},
    {idCheckBoxHide, 1, Kind::Check, "&Hide tray icon when Thunderbird is shown", 8, 104, 225, 17,
     "While Thunderbird is shown (and not hidden) the tray icon is hidden.", 0, false},
    {idCheckBoxWrite, 1, Kind::Check, "Add '&Write Mail' to tray icon menu", 8, 144, 185, 17,
     "Adds the 'Write Mail' option to the tray icon context menu.", 0, false},
    {idCheckBoxAdrBook, 1, Kind::Check, "Add '&Open Address Book' to tray icon menu", 8, 184, 233, 17,
     "Adds the 'Open Address Book' option to the tray icon context menu.", 0, false},

    {idLabelTrayStart, 2, Kind::Label, "O&n M-Perch start:", 8, 8, 85, 13, nullptr, idComboBoxTrayStart, false},
    {idComboBoxTrayStart, 2, Kind::DropDown, "", 8, 24, 169, 21, "When M-Perch is started do:", 0, false},
    {idLabelDelay, 2, Kind::Label, "Thunderbird start &delay time:", 208, 8, 140, 13, nullptr, idEditDelay, false},
    {idEditDelay, 2, Kind::Edit, "", 208, 24, 65, 21,
     "The time in ms until the action above is executed. Use 0 for immediate execution.", 0, true},
    {idLabelDelay2, 2, Kind::Label, "ms", 280, 32, 13, 13, nullptr, 0, false},
    {idLabelTrayExit, 2, Kind::Label, "On M-&Perch exit:", 8, 64, 80, 13, nullptr, idComboBoxTrayExit, false},
    {idComboBoxTrayExit, 2, Kind::DropDown, "", 8, 80, 169, 21, "When M-Perch is closed do:", 0, false},
    {idLabelTbExit, 2, Kind::Label, "On &Thunderbird exit:", 8, 120, 100, 13, nullptr, idComboBoxTbExit, false},
    {idComboBoxTbExit, 2, Kind::DropDown, "", 8, 136, 169, 21, "When Thunderbird is closed do:", 0, false},
    {idLabelWinStart, 2, Kind::Label, "On &Windows start:", 8, 176, 90, 13, nullptr, 0, false},
    {idComboBoxWinStart, 2, Kind::DropDown, "", 8, 192, 169, 21, "When Windows is started do:", 0, false},
    // Shown only while the Startup shortcut starts another copy; two lines hold its folder.
    {idLabelWinStartOther, 2, Kind::Note, "Windows starts another copy of M-Perch, from C:\\Program Files\\Mailperch",
     8, 220, 366, 26, nullptr, 0, false},

    {idCheckBoxHotkey, 3, Kind::Check, "Global &hotkey", 8, 8, 89, 16,
     "Enable global hotkey to hide/restore Thunderbird.", 0, false},
    {idLabelMod, 3, Kind::Label, "&Modifier:", 32, 32, 42, 13, nullptr, idComboBoxMod, false},
    {idComboBoxMod, 3, Kind::DropDown, "", 88, 24, 73, 21, "The key you have to keep pressed.", 0, true},
    {idLabelKey, 3, Kind::Label, "&Key:", 32, 56, 22, 13, nullptr, idComboBoxKey, false},
    {idComboBoxKey, 3, Kind::DropDown, "", 88, 48, 73, 21, "The key you have to press.", 0, true},
    // Whether the combination is free right now, and on the first run why it is not Win+T; empty while the
    // hotkey is off.
    {idLabelHotkeyFree, 3, Kind::Note, kHotkeyTaken, 32, 80, 342, 26, nullptr, 0, false},

    {idCheckBoxUnreadShow, 4, Kind::Check, "Show the &unread count on the tray icon", 8, 8, 230, 16,
     "A badge with the number of unread messages on the tray icon, and a line per account in its tooltip.", 0,
     false},
    {idLabelUnreadFolders, 4, Kind::Label, "&Folders counted (none picked: the Inbox of every account):", 8, 32, 300,
     13, nullptr, idListUnreadFolders, false},
    {idListUnreadFolders, 4, Kind::List, "", 8, 48, 366, 120,
     "The folders of the profile whose unread messages are counted. Space picks or drops the folder with the "
     "focus.",
     0, false},
    {idLabelProfilePath, 4, Kind::Label, "&Profile folder (blank: found from the profile name or the default):", 8,
     180, 330, 13, nullptr, idEditProfilePath, false},
    {idEditProfilePath, 4, Kind::Edit, "", 8, 196, 290, 21,
     "The Thunderbird profile folder to count in, for a portable Thunderbird or an unusual setup. Blank: the "
     "profile named on the Thunderbird sheet, else Thunderbird's default profile.",
     0, false},
    {idButtonProfileBrowse, 4, Kind::Button, "&Browse...", 305, 196, 69, 25, nullptr, 0, false},
};

const char* const kSheetCaptions[kSheetCount] = {"Thunderbird", "Tray/Menu", "Events", "Misc", "Unread"};

const ControlLayout* FindLayout(int id) {
    for (const auto& layout : kControls)
        if (layout.id == id) return &layout;
    return nullptr;
}

char AccessKey(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        const char c = text[i + 1];
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    return 0;
}

int ScaleToDpi(int pixels, int dpi) { return (pixels * dpi + (pixels >= 0 ? 48 : -48)) / 96; }

std::vector<std::string> TextsOf(const ControlLayout& layout) {
    if (layout.id == idLabelStatus2) return {kStatusClosed, kStatusRunning};
    if (layout.id == idLabelHotkeyFree) return {kHotkeyFree, kHotkeyTaken, kHotkeyOwnAgent};
    if (layout.id == idLabelPath2) return {kPathNoteBlank, kPathNoteNotFound};
    return {layout.text};
}

int FitWidth(const ControlLayout& layout, const TFitMetrics& metrics, TTextSize text) {
    const int extra = layout.kind == Kind::Check                                           ? metrics.checkExtra
                      : layout.kind == Kind::Button || layout.kind == Kind::DefaultButton ? metrics.buttonExtra
                                                                                           : 0;
    return std::max(ScaleToDpi(layout.w, metrics.dpi), text.cx + extra);
}

namespace {

// Least room, at 96 DPI, kept between neighbours on a row, between a control and the one below it, and
// between a control and its parent's edge (less where the table itself leaves less).
constexpr int kRowGap = 8;
constexpr int kLineGap = 4;
constexpr int kEdgeMargin = 8;
// A note narrower than this would break into too many lines: it widens its parent instead.
constexpr int kLeastWrapWidth = 120;
// A line of the table's font (Tahoma 8 pt at 96 DPI): a note the table makes taller keeps that many lines free for
// a text set later, each as high as the font draws a line at the DPI, which grows faster than the DPI.
constexpr int kTableLineHeight = 13;

struct Placed {
    const ControlLayout* layout;
    TRect base;  // the table's bounds at the DPI
    TRect rect;
};

bool RowsMeet(const TRect& a, const TRect& b) { return a.y < b.Bottom() && b.y < a.Bottom(); }
bool ColumnsMeet(const TRect& a, const TRect& b) { return a.x < b.Right() && b.x < a.Right(); }

struct Group {
    std::vector<Placed> items;
    int baseWidth = 0, baseHeight = 0;  // the parent's size in the table, at the DPI
    int width = 0, height = 0;          // the size it needs
};

// Widens text controls, moves their neighbours, wraps notes and works out the size the parent needs.
void FitGroup(Group& group, const TFitMetrics& metrics, const TMeasure& measure) {
    const auto scale = [&](int pixels) { return ScaleToDpi(pixels, metrics.dpi); };
    for (auto& item : group.items) {
        TRect& r = item.rect;
        for (const auto& text : TextsOf(*item.layout)) {
            switch (item.layout->kind) {
                case Kind::Label:
                case Kind::Note:
                case Kind::Check:
                case Kind::Button:
                case Kind::DefaultButton: {
                    const TTextSize size = measure(text, 0);
                    r.w = std::max(r.w, FitWidth(*item.layout, metrics, size));
                    const int lines = item.layout->kind == Kind::Note ? std::max(1, item.layout->h / kTableLineHeight) : 1;
                    r.h = std::max(r.h, size.cy * lines);
                    break;
                }
                default: break;
            }
        }
        // A list as wide as its longest entry and its arrow (the language list is filled at run time).
        if (item.layout->kind == Kind::DropDown)
            for (const auto& entry : ListItems(item.layout->id, {}))
                r.w = std::max(r.w, measure(entry, 0).cx + metrics.dropDownExtra);
    }
    // Lists of one column (the same place and width in the table) stay as wide as each other.
    for (auto& item : group.items)
        for (const auto& other : group.items)
            if (item.layout->kind == Kind::DropDown && other.layout->kind == Kind::DropDown &&
                item.base.x == other.base.x && item.base.w == other.base.w)
                item.rect.w = std::max(item.rect.w, other.rect.w);
    auto byX = group.items;
    std::stable_sort(byX.begin(), byX.end(), [](const Placed& a, const Placed& b) { return a.base.x < b.base.x; });
    // Pushed right by a wider neighbour on its row; a control of the table's column (the same left edge, as the
    // hotkey's two lists under each other) goes along, so the column stays straight, and pushes its own row on.
    for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t i = 0; i < byX.size(); ++i) {
            Placed& b = byX[i];
            int x = b.rect.x;
            for (std::size_t j = 0; j < byX.size(); ++j) {
                const Placed& a = byX[j];
                if (j < i && a.base.Right() <= b.base.x && RowsMeet(a.rect, b.rect))
                    x = std::max(x, a.rect.Right() + std::min(b.base.x - a.base.Right(), scale(kRowGap)));
                if (a.base.x == b.base.x) x = std::max(x, a.rect.x);
            }
            if (x == b.rect.x) continue;
            b.rect.x = x;
            moved = true;
        }
    }
    const auto margin = [&](int baseRoom) { return std::clamp(baseRoom, 0, scale(kEdgeMargin)); };
    for (auto& item : byX) {
        if (item.layout->kind != Kind::Note) continue;
        const int limit = group.baseWidth - margin(group.baseWidth - item.base.Right());
        const int room = limit - item.rect.x;
        if (item.rect.Right() <= limit || room < scale(kLeastWrapWidth)) continue;
        const TTextSize wrapped = measure(item.layout->text, room);
        item.rect.w = std::max(room, wrapped.cx);
        item.rect.h = std::max(item.rect.h, wrapped.cy);
    }
    auto byY = byX;
    std::stable_sort(byY.begin(), byY.end(), [](const Placed& a, const Placed& b) { return a.base.y < b.base.y; });
    for (std::size_t i = 0; i < byY.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) {
            const Placed& a = byY[j];
            Placed& b = byY[i];
            if (a.base.Bottom() > b.base.y || !ColumnsMeet(a.rect, b.rect)) continue;
            b.rect.y = std::max(b.rect.y, a.rect.Bottom() + std::min(b.base.y - a.base.Bottom(), scale(kLineGap)));
        }
    group.items = byY;
    group.width = group.baseWidth;
    group.height = group.baseHeight;
    for (const auto& item : group.items) {
        group.width = std::max(group.width, item.rect.Right() + margin(group.baseWidth - item.base.Right()));
        group.height = std::max(group.height, item.rect.Bottom() + margin(group.baseHeight - item.base.Bottom()));
    }
}

const ControlLayout kPagesLayout{idPageControl1, kFormSheet, Kind::Edit, "", kPagesX, kPagesY, kPagesWidth,
                                 kPagesHeight, nullptr, 0, false};

Placed PlaceAtDpi(const ControlLayout& layout, int dpi) {
    const TRect base{ScaleToDpi(layout.x, dpi), ScaleToDpi(layout.y, dpi), ScaleToDpi(layout.w, dpi),
                     ScaleToDpi(layout.h, dpi)};
    return {&layout, base, base};
}

}  // namespace

TFitted FitLayout(const TFitMetrics& metrics, const TMeasure& measure) {
    const auto scale = [&](int pixels) { return ScaleToDpi(pixels, metrics.dpi); };
    const int insetsX = metrics.insetLeft + metrics.insetRight, insetsY = metrics.insetTop + metrics.insetBottom;
    TFitted fitted;

    // The sheets first: all take the size the largest needs.
    int sheetWidth = 0, sheetHeight = 0;
    Group sheets[kSheetCount];
    for (auto& sheet : sheets) {
        sheet.baseWidth = scale(kPagesWidth) - insetsX;
        sheet.baseHeight = scale(kPagesHeight) - insetsY;
    }
    Group form;
    form.baseWidth = scale(kClientWidth);
    form.baseHeight = scale(kClientHeight);
    for (const auto& layout : kControls)
        (layout.sheet == kFormSheet ? form : sheets[layout.sheet]).items.push_back(PlaceAtDpi(layout, metrics.dpi));
    for (auto& sheet : sheets) {
        FitGroup(sheet, metrics, measure);
        sheetWidth = std::max(sheetWidth, sheet.width);
        sheetHeight = std::max(sheetHeight, sheet.height);
        for (const auto& item : sheet.items) fitted.controls[item.layout->id] = item.rect;
    }

    // Then the form, with the page control as large as the sheets need.
    Placed pages = PlaceAtDpi(kPagesLayout, metrics.dpi);
    pages.rect.w = std::max(pages.rect.w, sheetWidth + insetsX);
    pages.rect.h = std::max(pages.rect.h, sheetHeight + insetsY);
    form.items.push_back(pages);
    FitGroup(form, metrics, measure);
    const int grownBy = form.width - form.baseWidth;
    for (auto& item : form.items) {
        const int id = item.layout->id;
        if (id == idButtonStart || id == idButtonClose || id == idButtonSave || id == idButtonExit)
            item.rect.x = std::max(item.rect.x, item.base.x + grownBy);
        if (id == idPageControl1)
            item.rect.w = std::max(item.rect.w, form.width - (form.baseWidth - item.base.Right()) - item.rect.x);
        if (id == idPageControl1)
            fitted.pages = item.rect;
        else
            fitted.controls[id] = item.rect;
    }
    fitted.sheet = {metrics.insetLeft, metrics.insetTop, fitted.pages.w - insetsX, fitted.pages.h - insetsY};
    fitted.clientWidth = form.width;
    fitted.clientHeight = form.height;
    return fitted;
}

TextColour StatusColour(bool running, bool highContrast) {
    if (highContrast) return TextColour::SystemText;
    return running ? TextColour::Green : TextColour::Red;
}

TextColour NoteColour(bool highContrast) { return highContrast ? TextColour::SystemText : TextColour::Red; }
