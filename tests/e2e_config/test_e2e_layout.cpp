// Layout and DPI: every text fits on every sheet at 96, 144 and 192 DPI, each field follows its own label, a
// DPI change lays the dialog out anew, and the status's colours.
#include "ConfigE2E.h"

namespace config_e2e {
namespace {

// A move to a monitor of another scale: the layout is made anew at the new DPI, and made the same again on
// the way back. Wine never changes the DPI itself, so the test sends what Windows sends.
TEST_F(ConfigE2E, ADpiChangeLaysTheDialogOutAnewAtTheNewDpi) {
    Config c;
    ASSERT_TRUE(c.Form());
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const auto client = [&] {
        RECT r{};
        GetClientRect(c.Form(), &r);
        return r;
    };
    const auto width = [&](int id) {
        RECT r{};
        GetWindowRect(c.Item(id), &r);
        return r.right - r.left;
    };
    const RECT before = client();
    const int saveBefore = width(idButtonSave);
    constexpr UINT kDpiChanged = 0x02E0;
    SendMessageA(c.Form(), kDpiChanged, MAKEWPARAM(dpi * 2, dpi * 2), 0);
    c.Settle();
    const RECT doubled = client();
    EXPECT_GE(doubled.right * 10, before.right * 18) << doubled.right << " from " << before.right;
    EXPECT_LE(doubled.right * 10, before.right * 22) << doubled.right << " from " << before.right;
    EXPECT_GE(doubled.bottom * 10, before.bottom * 18) << doubled.bottom << " from " << before.bottom;
    EXPECT_GE(width(idButtonSave) * 10, saveBefore * 18);
    SendMessageA(c.Form(), kDpiChanged, MAKEWPARAM(dpi, dpi), 0);
    c.Settle();
    EXPECT_EQ(client().right, before.right);
    EXPECT_EQ(client().bottom, before.bottom);
    EXPECT_EQ(width(idButtonSave), saveBefore);
}

// The dialog's font as the program makes it: Tahoma, 8 points at the dialog's DPI. Wine substitutes the
// same face for the test as for the dialog, so extents measured here are the dialog's.
struct DialogFont {
    int dpi;
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(-MulDiv(11, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             "Tahoma");
    HGDIOBJ old = SelectObject(dc, font);
    explicit DialogFont(int dialogDpi) : dpi(dialogDpi) {}
    ~DialogFont() {
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(nullptr, dc);
    }
    DialogFont(const DialogFont&) = delete;
    DialogFont& operator=(const DialogFont&) = delete;
    SIZE Extent(const std::string& text) const {
        SIZE size{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return size;
    }
    // Height of the text broken into lines at the given width, as a word-wrapping static draws it.
    int WrappedHeight(const std::string& text, int width) const {
        RECT box{0, 0, width, 0};
        DrawTextA(dc, text.c_str(), -1, &box, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        return box.bottom;
    }
};

// GetSystemMetricsForDpi of Windows 10, looked up (the tests build against Windows 7's declarations): the
// dialog's metrics at its own DPI, whatever this process's.
int MetricAtDpi(int index, int dpi) {
    using ForDpi = int(WINAPI*)(int, UINT);
    static const auto forDpi = reinterpret_cast<ForDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetSystemMetricsForDpi")));
    return forDpi ? forDpi(index, static_cast<UINT>(dpi)) : MulDiv(GetSystemMetrics(index), dpi, 96);
}

RECT ScreenClient(HWND window) {
    RECT box{};
    GetClientRect(window, &box);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&box), 2);
    return box;
}

RECT ScreenWindow(HWND window) {
    RECT box{};
    GetWindowRect(window, &box);
    return box;
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool Overlap(const RECT& a, const RECT& b) {
    RECT both{};
    return IntersectRect(&both, &a, &b) != FALSE;
}

BOOL CALLBACK CollectChildren(HWND hwnd, LPARAM lParam) {
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
    return TRUE;
}

std::vector<HWND> VisibleControls(HWND form) {
    std::vector<HWND> all, shown;
    EnumChildWindows(form, CollectChildren, reinterpret_cast<LPARAM>(&all));
    for (HWND control : all) {
        const std::string cls = ClassOf(control);
        if (IsWindowVisible(control) && (cls == "Static" || cls == "Button" || cls == "Edit" || cls == "ComboBox"))
            shown.push_back(control);
    }
    return shown;
}

// Where a control's text lies on the screen, measured in the dialog's font; false when it does not fit the
// control. A check box's text follows its box and a gap of at least one edge.
bool TextRect(const DialogFont& font, HWND control, RECT& text) {
    const std::string caption = TextOf(control);
    const RECT client = ScreenClient(control);
    const int width = client.right - client.left, height = client.bottom - client.top;
    const LONG style = GetWindowLongA(control, GWL_STYLE);
    SIZE extent = font.Extent(caption);
    if (ClassOf(control) == "Static") {
        if (!(style & SS_LEFTNOWORDWRAP) && (style & SS_TYPEMASK) == SS_LEFT && extent.cx > width)
            extent = {width, font.WrappedHeight(caption, width)};
        text = {client.left, client.top, client.left + extent.cx, client.top + extent.cy};
        return extent.cx <= width && extent.cy <= height;
    }
    const LONG type = style & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) {
        const int left = MetricAtDpi(SM_CXMENUCHECK, font.dpi) + MetricAtDpi(SM_CXEDGE, font.dpi);
        const int top = client.top + (height - extent.cy) / 2;
        text = {client.left + left, top, client.left + left + extent.cx, top + extent.cy};
        return left + extent.cx <= width && extent.cy <= height;
    }
    // A push button: the text centred inside its frame and focus rectangle.
    const int frame = 2 * MetricAtDpi(SM_CXEDGE, font.dpi);
    const int left = client.left + (width - extent.cx) / 2, top = client.top + (height - extent.cy) / 2;
    text = {left, top, left + extent.cx, top + extent.cy};
    return extent.cx + 2 * frame <= width && extent.cy <= height;
}

}  // namespace

// Every visible static, check box and button of the shown sheet and the form: its text fits the control,
// lies inside every window that holds it, and no other control lies over it.
std::vector<std::string> Unreadable(HWND form, int dpi) {
    DialogFont font(dpi);
    std::vector<std::string> faults;
    const std::vector<HWND> controls = VisibleControls(form);
    for (HWND control : controls) {
        const std::string cls = ClassOf(control);
        if (cls == "ComboBox") {
            // The closed list shows its entry whole beside its arrow ("Launch and hide Thunderbi" at 144 DPI): the
            // client area less the arrow and the frame and margin on each side.
            const RECT client = ScreenClient(control);
            const int room = (client.right - client.left) - MetricAtDpi(SM_CXVSCROLL, dpi) - 4 * MetricAtDpi(SM_CXEDGE, dpi);
            const int count = static_cast<int>(SendMessageA(control, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                char entry[256] = {};
                if (SendMessageA(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(sizeof entry)) continue;
                SendMessageA(control, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
                if (font.Extent(entry).cx > room) faults.push_back("entry clipped: " + std::string(entry));
            }
            continue;
        }
        if (cls != "Static" && cls != "Button") continue;
        const std::string caption = TextOf(control);
        RECT text{};
        if (!TextRect(font, control, text)) faults.push_back("clipped: " + caption);
        for (HWND holder = GetParent(control); holder; holder = GetParent(holder)) {
            if (!Inside(text, ScreenClient(holder))) faults.push_back("outside its " + ClassOf(holder) + ": " + caption);
            if (holder == form) break;
        }
        for (HWND other : controls)
            if (other != control && Overlap(text, ScreenWindow(other)))
                faults.push_back("covered: " + caption + " by " + TextOf(other) + " (" + ClassOf(other) + ")");
    }
    return faults;
}

namespace {

// Wine's DPI is the LogPixels value of the user's desktop settings, read by each program as it starts: a dialog
// started while it is set lays itself out at that DPI, as on a monitor of that scale. This test's own process
// keeps the DPI it started with (96), so it reads the dialog's pixels as they are and measures at the dialog's DPI.
class LogPixels {
public:
    explicit LogPixels(DWORD dpi) {
        DWORD size = sizeof old_;
        had_ = RegGetValueA(HKEY_CURRENT_USER, kKey, "LogPixels", RRF_RT_REG_DWORD, nullptr, &old_, &size) == ERROR_SUCCESS;
        RegSetKeyValueA(HKEY_CURRENT_USER, kKey, "LogPixels", REG_DWORD, &dpi, sizeof dpi);
    }
    ~LogPixels() {
        if (had_)
            RegSetKeyValueA(HKEY_CURRENT_USER, kKey, "LogPixels", REG_DWORD, &old_, sizeof old_);
        else
            RegDeleteKeyValueA(HKEY_CURRENT_USER, kKey, "LogPixels");
    }
    LogPixels(const LogPixels&) = delete;
    LogPixels& operator=(const LogPixels&) = delete;

private:
    static constexpr const char* kKey = "Control Panel\\Desktop";
    DWORD old_ = 0;
    bool had_ = false;
};

// At 100, 150 and 200 %: one dialog per DPI, each sheet with the status "Closed" and "Running".
TEST_F(ConfigE2E, EveryTextFitsOnEverySheetWithEitherStatusAt96144And192Dpi) {
    LONG width96 = 0;
    for (const int dpi : {96, 144, 192}) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        const LogPixels scale(static_cast<DWORD>(dpi));
        Config c;
        ASSERT_TRUE(c.Form());
        // The dialog took the DPI: its width follows it (a dialog left at 96 would pass every check below again).
        RECT client{};
        GetClientRect(c.Form(), &client);
        if (dpi == 96) width96 = client.right;
        EXPECT_GE(client.right * 96 * 10, width96 * dpi * 9) << client.right << " px wide, " << width96 << " at 96";
        EXPECT_LE(client.right * 96 * 10, width96 * dpi * 11) << client.right << " px wide, " << width96 << " at 96";
        const auto check = [&](const char* status) {
            for (int sheet = 0; sheet < kSheetCount; ++sheet) {
                ShowSheetByArrows(c, sheet);
                ASSERT_EQ(SheetShown(c), sheet);
                for (const auto& fault : Unreadable(c.Form(), dpi))
                    ADD_FAILURE() << status << ", sheet " << sheet << ": " << fault;
            }
        };
        ASSERT_TRUE(WaitFor([&] { return Closed(c); }, 2000));
        check("Closed");
        Agent agent("");
        ASSERT_TRUE(WaitFor([&] { return Running(c); }, 2000));
        check("Running");
    }
}

// Screen readers name an edit or a list by the label just before it.
TEST_F(ConfigE2E, EachFieldFollowsItsOwnLabel) {
    const std::pair<int, int> fields[] = {
        {idEditPath, idLabelPath},           {idEditExeName, idLabelExeName},     {idEditProfile, idLabelProfile},
        {idComboBoxLang, idLabelLang},       {idComboBoxTrayStart, idLabelTrayStart}, {idEditDelay, idLabelDelay},
        {idComboBoxTrayExit, idLabelTrayExit}, {idComboBoxTbExit, idLabelTbExit}, {idComboBoxWinStart, idLabelWinStart},
        {idComboBoxMod, idLabelMod},         {idComboBoxKey, idLabelKey},
    };
    Config c;
    ASSERT_TRUE(c.Form());
    for (const auto& [field, label] : fields)
        EXPECT_EQ(GetWindow(c.Item(field), GW_HWNDPREV), c.Item(label)) << field << " follows " << c.Text(label);
}

// The status colours: red and green, read off the screen.
TEST_F(ConfigE2E, StatusIsRedWhenClosedAndGreenWhenRunning) {
    Config c;
    ASSERT_TRUE(c.Form());
    SetForegroundWindow(c.Form());
    const auto hasPixel = [&](const std::function<bool(int, int, int)>& colour) {
        const RECT box = ScreenClient(c.Item(idLabelStatus2));
        HDC screen = GetDC(nullptr);
        bool found = false;
        for (LONG y = box.top; y < box.bottom && !found; ++y)
            for (LONG x = box.left; x < box.right && !found; ++x) {
                const COLORREF p = GetPixel(screen, x, y);
                found = colour(GetRValue(p), GetGValue(p), GetBValue(p));
            }
        ReleaseDC(nullptr, screen);
        return found;
    };
    const auto red = [](int r, int g, int b) { return r > 200 && g < 90 && b < 90; };
    const auto green = [](int r, int g, int b) { return g > 90 && r < 60 && b < 60; };
    EXPECT_TRUE(WaitFor([&] { return hasPixel(red); }, 3000));
    EXPECT_FALSE(hasPixel(green));
    Agent agent("");
    ASSERT_TRUE(WaitFor([&] { return Running(c); }, 2000));
    EXPECT_TRUE(WaitFor([&] { return hasPixel(green); }, 3000));
    EXPECT_FALSE(hasPixel(red));
}

}  // namespace
}  // namespace config_e2e
