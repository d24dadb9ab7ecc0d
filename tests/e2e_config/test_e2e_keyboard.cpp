// The keyboard: real key presses through the dialog's own message loop (Tab, Ctrl+Tab, the arrows, Esc), the
// focused control's hint, and a button that disables itself handing the focus on.
#include "ConfigE2E.h"

namespace config_e2e {
namespace {

void Press(std::initializer_list<WORD> keys) {
    std::vector<INPUT> input;
    const auto add = [&](WORD key, DWORD flags) {
        INPUT one{};
        one.type = INPUT_KEYBOARD;
        one.ki.wVk = key;
        one.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
        const bool extended = key == VK_PRIOR || key == VK_NEXT || key == VK_LEFT || key == VK_RIGHT;
        one.ki.dwFlags = flags | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
        input.push_back(one);
    };
    for (WORD key : keys) add(key, 0);
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) add(*key, KEYEVENTF_KEYUP);
    SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

HWND Focus(const Config& c) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(c.Form(), nullptr), &info);
    return info.hwndFocus;
}

std::string Name(HWND window) {
    if (!window) return "<nothing>";
    return ClassOf(window) + " " + std::to_string(GetDlgCtrlID(window)) + " \"" + TextOf(window) + "\"";
}

// Puts the dialog in front with the focus on a control, as a click would.
void FocusOn(const Config& c, int id) {
    SetForegroundWindow(c.Form());
    SendMessageA(c.Form(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c.Item(id)), TRUE);
    ASSERT_TRUE(WaitFor([&] { return Focus(c) == c.Item(id); }, 3000)) << Name(Focus(c));
}

// Presses the keys and waits until the focus is on the control expected there.
void ExpectFocusAfter(const Config& c, std::initializer_list<WORD> keys, int id) {
    Press(keys);
    EXPECT_TRUE(WaitFor([&] { return Focus(c) == c.Item(id); }, 3000))
        << "expected " << Name(c.Item(id)) << ", focus on " << Name(Focus(c));
}

TEST_F(ConfigE2E, TabAndShiftTabReachTheStripAndEveryControlOfTheShownSheet) {
    Config c;
    ASSERT_TRUE(c.Form());
    const std::vector<int> order = {idPageControl1, idEditPath,    idButtonDetect, idButtonSelect, idButtonTest,
                                    idCheckBoxCheckExe, idCheckBoxMax, idEditExeName, idEditProfile,
                                    idButtonStart,  idButtonExit,  idButtonAbout,  idButtonGuide, idPageControl1};
    FocusOn(c, idPageControl1);
    for (std::size_t i = 1; i < order.size() && !HasFailure(); ++i) ExpectFocusAfter(c, {VK_TAB}, order[i]);
    for (std::size_t i = order.size() - 1; i-- > 0 && !HasFailure();) ExpectFocusAfter(c, {VK_SHIFT, VK_TAB}, order[i]);
    // The last sheet's controls, reached from the strip.
    ShowSheetByArrows(c, 3);
    FocusOn(c, idPageControl1);
    for (int id : {idCheckBoxHotkey, idComboBoxMod, idComboBoxKey, idButtonStart})
        if (!HasFailure()) ExpectFocusAfter(c, {VK_TAB}, id);
}

TEST_F(ConfigE2E, CtrlTabCtrlPageAndArrowsSwitchSheets) {
    Config c;
    ASSERT_TRUE(c.Form());
    FocusOn(c, idEditExeName);
    // From a control of a sheet the focus goes to the first control of the next one.
    const struct {
        std::initializer_list<WORD> keys;
        int sheet;
        int focus;
    } steps[] = {
        {{VK_CONTROL, VK_TAB}, 1, idComboBoxLang},         {{VK_CONTROL, VK_NEXT}, 2, idComboBoxTrayStart},
        {{VK_CONTROL, VK_TAB}, 3, idCheckBoxHotkey},       {{VK_CONTROL, VK_TAB}, 4, idCheckBoxUnreadShow},
        {{VK_CONTROL, VK_TAB}, 0, idEditPath},             {{VK_CONTROL, VK_SHIFT, VK_TAB}, 4, idCheckBoxUnreadShow},
        {{VK_CONTROL, VK_PRIOR}, 3, idCheckBoxHotkey},
    };
    for (const auto& step : steps) {
        if (HasFailure()) break;
        ExpectFocusAfter(c, step.keys, step.focus);
        EXPECT_EQ(SheetShown(c), step.sheet);
        EXPECT_TRUE(IsWindowVisible(c.Item(step.focus)));
    }
    // From a button of the form the sheet changes and the focus stays.
    FocusOn(c, idButtonExit);
    Press({VK_CONTROL, VK_NEXT});
    EXPECT_TRUE(WaitFor([&] { return SheetShown(c) == 4; }, 3000)) << SheetShown(c);
    EXPECT_EQ(Focus(c), c.Item(idButtonExit));
    EXPECT_TRUE(IsWindowVisible(c.Item(idCheckBoxUnreadShow)));
    // The arrows move along the strip when it has the focus.
    FocusOn(c, idPageControl1);
    for (const auto& [key, sheet] : {std::pair<WORD, int>{VK_LEFT, 3}, {VK_LEFT, 2}, {VK_RIGHT, 3}}) {
        Press({key});
        EXPECT_TRUE(WaitFor([&] { return SheetShown(c) == sheet; }, 3000)) << SheetShown(c);
    }
    EXPECT_TRUE(IsWindowVisible(c.Item(idCheckBoxHotkey)));
    EXPECT_FALSE(IsWindowVisible(c.Item(idComboBoxTrayStart)));
}

TEST_F(ConfigE2E, EscDoesWhatExitDoes) {
    Config c;
    ASSERT_TRUE(c.Form());
    FocusOn(c, idEditProfile);
    c.Type(idEditProfile, "work");
    Press({VK_ESCAPE});
    Box prompt = c.WaitForBox("M-Perch Config");
    ASSERT_TRUE(prompt.window);
    EXPECT_EQ(prompt.text, "Save changes?");
    prompt.Answer(IDCANCEL);
    EXPECT_FALSE(c.WaitForExit(500));
    FocusOn(c, idButtonAbout);
    Press({VK_ESCAPE});
    prompt = c.WaitForBox("M-Perch Config");
    ASSERT_TRUE(prompt.window);
    prompt.Answer(IDNO);
    EXPECT_TRUE(c.WaitForExit());
    EXPECT_FALSE(Exists(kIni));
}

// The visible tooltip windows of the dialog's process.
std::vector<HWND> ShownTips(const Config& c) {
    DWORD pid = 0;
    GetWindowThreadProcessId(c.Form(), &pid);
    return wintest::ShownWindowsOf(pid, TOOLTIPS_CLASSA);
}

// A tip shown right under the control.
bool TipUnder(const Config& c, int id) {
    RECT control{};
    GetWindowRect(c.Item(id), &control);
    for (HWND tip : ShownTips(c)) {
        RECT r{};
        GetWindowRect(tip, &r);
        // The tooltip's own frame may shift it by a pixel or two.
        if (std::abs(r.left - control.left) <= 4 && r.top >= control.bottom && r.top <= control.bottom + 8) return true;
    }
    return false;
}

// What a failure shows: the control's place and every shown tip's.
std::string Tips(const Config& c, int id) {
    const auto show = [](HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    };
    std::string text = "control " + show(c.Item(id)) + "; tips:";
    for (HWND tip : ShownTips(c)) text += " " + show(tip);
    return text;
}

TEST_F(ConfigE2E, TheKeyboardFocusShowsItsControlsHintAndTheSheetsHaveNames) {
    Config c;
    ASSERT_TRUE(c.Form());
    FocusOn(c, idCheckBoxMax);
    EXPECT_FALSE(TipUnder(c, idEditExeName));
    Press({VK_TAB});
    ASSERT_TRUE(WaitFor([&] { return Focus(c) == c.Item(idEditExeName); }, 3000));
    EXPECT_TRUE(WaitFor([&] { return TipUnder(c, idEditExeName); }, 3000)) << Tips(c, idEditExeName);
    Press({VK_TAB});
    ASSERT_TRUE(WaitFor([&] { return Focus(c) == c.Item(idEditProfile); }, 3000));
    EXPECT_TRUE(WaitFor([&] { return TipUnder(c, idEditProfile) && !TipUnder(c, idEditExeName); }, 3000))
        << Tips(c, idEditProfile);
    Press({VK_TAB});  // Start: no hint of its own
    EXPECT_TRUE(WaitFor([&] { return !TipUnder(c, idEditProfile); }, 3000));

    // Each sheet is a pane named as its tab.
    std::vector<std::string> names;
    for (HWND child = GetWindow(c.Item(idPageControl1), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (ClassOf(child) == "#32770") names.push_back(TextOf(child));
    EXPECT_EQ(names, (std::vector<std::string>{"Thunderbird", "Tray/Menu", "Events", "Misc", "Unread"}));
}

// Start, Close and Save disable themselves after doing their work; the focus moves on first, so Space and
// Enter keep working and a screen reader has something to read.
TEST_F(ConfigE2E, AButtonThatDisablesItselfHandsTheFocusOn) {
    ASSERT_TRUE(CopyFileA((HereFolder() + "MPerch.exe").c_str(), (kRun + "MPerch.exe").c_str(), FALSE));
    Config c;
    ASSERT_TRUE(c.Form());
    // Start: the agent comes up and Start is disabled.
    FocusOn(c, idButtonStart);
    Press({VK_SPACE});
    ASSERT_TRUE(WaitFor([&] { return Running(c); }, 5000));
    EXPECT_TRUE(WaitFor([&] { return Focus(c) == c.Item(idButtonExit); }, 2000)) << Name(Focus(c));
    // Close: the agent goes and Close is disabled.
    FocusOn(c, idButtonClose);
    Press({VK_SPACE});
    ASSERT_TRUE(WaitFor([&] { return Closed(c); }, 5000));
    EXPECT_TRUE(WaitFor([&] { return Focus(c) == c.Item(idButtonStart); }, 2000)) << Name(Focus(c));
    // Save: saved by Enter, then Space on the control that took the focus (Exit) closes the dialog.
    c.Type(idEditProfile, "work");
    FocusOn(c, idButtonSave);
    Press({VK_RETURN});
    ASSERT_TRUE(WaitFor([&] { return !c.Enabled(idButtonSave); }, 5000));
    EXPECT_TRUE(WaitFor([&] { return Focus(c) == c.Item(idButtonExit); }, 2000)) << Name(Focus(c));
    EXPECT_NE(ReadFile(kIni).find("ProfileName=work\r\n"), std::string::npos);
    Press({VK_SPACE});
    EXPECT_TRUE(c.WaitForExit());
}

}  // namespace
}  // namespace config_e2e
