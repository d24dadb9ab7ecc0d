// What a check of the held window costs in real user32 calls, with the stand-in as the mail client. The calls are
// counted by pointing this program's own import slots at counting wrappers while the checks run.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

#include "StandIn.h"
#include "uParams.h"
#include "uThunderbird.h"

namespace {

using wintest::StandIn;

// Points this program's import slot of a user32 function at a replacement for the object's life.
class ImportHook {
public:
    ImportHook(const char* name, void* replacement) {
        original_ = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), name));
        auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        auto* module = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
        for (; original_ && module->Name; ++module) {
            for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk); slot->u1.Function; ++slot) {
                if (reinterpret_cast<void*>(slot->u1.Function) != original_) continue;
                slot_ = reinterpret_cast<void**>(&slot->u1.Function);
                Write(replacement);
                return;
            }
        }
    }
    ~ImportHook() {
        if (slot_) Write(original_);
    }
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;

    bool Installed() const { return slot_ != nullptr; }
    void* Original() const { return original_; }

private:
    void Write(void* target) {
        DWORD old = 0;
        VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &old);
        *slot_ = target;
        VirtualProtect(slot_, sizeof *slot_, old, &old);
    }

    void* original_ = nullptr;
    void** slot_ = nullptr;
};

int g_placements = 0, g_visibilities = 0, g_styles = 0;
decltype(&GetWindowPlacement) g_realPlacement = nullptr;
decltype(&IsWindowVisible) g_realVisible = nullptr;
decltype(&GetWindowLongPtrW) g_realStyle = nullptr;

BOOL WINAPI CountedPlacement(HWND window, WINDOWPLACEMENT* placement) {
    ++g_placements;
    return g_realPlacement(window, placement);
}

BOOL WINAPI CountedVisible(HWND window) {
    ++g_visibilities;
    return g_realVisible(window);
}

LONG_PTR WINAPI CountedStyle(HWND window, int index) {
    ++g_styles;
    return g_realStyle(window, index);
}

// Each check is one read of the window's style, which tells minimised and visible alike: a window that Thunderbird
// hides itself (its close into its own tray icon) is seen hidden at the next check, however long it was shown.
TEST(WinCheck, ACheckOfTheHeldWindowIsOneStyleReadThatSeesAWindowItsProgramHid) {
    struct Case {
        const char* name;
        const char* options;
        int show;
        bool closedToTray;  // closed by its user after the first look: the stand-in hides into its own icon
        std::uint8_t state;
    };
    const Case cases[] = {
        {"shown", "", SW_SHOWNORMAL, false, stShown},
        {"started hidden", "", SW_HIDE, false, stHidden},
        {"closed into its own tray", " --close-to-tray", SW_SHOWNORMAL, true, stHidden},
        {"started in its own tray", " --start-in-tray", SW_SHOWNORMAL, false, stHidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn tb("thunderbird.exe", std::string("\"--title=Inbox - Mozilla Thunderbird\"") + c.options, c.show);
        ASSERT_NE(tb.MainWindow(), nullptr);
        // The stand-in, like Thunderbird, makes its window before it shows it: the first look waits until it is
        // as it will stay.
        const bool visibleAtFirst = c.show != SW_HIDE && std::string(c.options).find("tray") == std::string::npos;
        ASSERT_TRUE(wintest::WaitFor([&] { return (IsWindowVisible(tb.MainWindow()) != FALSE) == (visibleAtFirst || c.closedToTray); }));
        TParams params;
        TThunderbird controller(params);
        controller.Check();  // finds the window and looks at it once
        ASSERT_EQ(controller.Window, reinterpret_cast<plat::Window>(tb.MainWindow()));
        if (c.closedToTray) {
            controller.Check();  // seen on screen while counted shown
            ASSERT_EQ(controller.State, stShown);
            PostMessageA(tb.MainWindow(), WM_CLOSE, 0, 0);
            ASSERT_TRUE(wintest::WaitFor([&] { return !IsWindowVisible(tb.MainWindow()); }));
        }

        ImportHook placement("GetWindowPlacement", reinterpret_cast<void*>(CountedPlacement));
        ImportHook visible("IsWindowVisible", reinterpret_cast<void*>(CountedVisible));
        ImportHook style("GetWindowLongPtrW", reinterpret_cast<void*>(CountedStyle));
        ASSERT_TRUE(style.Installed());
        g_realPlacement = reinterpret_cast<decltype(g_realPlacement)>(placement.Original());
        g_realVisible = reinterpret_cast<decltype(g_realVisible)>(visible.Original());
        g_realStyle = reinterpret_cast<decltype(g_realStyle)>(style.Original());
        g_placements = g_visibilities = g_styles = 0;
        for (int i = 0; i < 10; ++i) controller.Check();
        EXPECT_EQ(g_styles, 10);
        EXPECT_EQ(g_placements, 0);
        EXPECT_EQ(g_visibilities, 0);
        EXPECT_EQ(controller.State, c.state);
        EXPECT_TRUE(IsWindow(tb.MainWindow())) << "hidden, not gone";
    }
}

int g_finds = 0, g_enums = 0, g_classReads = 0;
decltype(&FindWindowExA) g_realFind = nullptr;
decltype(&EnumWindows) g_realEnum = nullptr;
decltype(&GetClassNameA) g_realClass = nullptr;

HWND WINAPI CountedFind(HWND parent, HWND after, LPCSTR className, LPCSTR title) {
    ++g_finds;
    return g_realFind(parent, after, className, title);
}

BOOL WINAPI CountedEnum(WNDENUMPROC visit, LPARAM context) {
    ++g_enums;
    return g_realEnum(visit, context);
}

int WINAPI CountedClass(HWND window, LPSTR buffer, int count) {
    ++g_classReads;
    return g_realClass(window, buffer, count);
}

// Hidden top-level windows of another class, as a desktop holds them by the hundred.
class OtherWindows {
public:
    explicit OtherWindows(int count) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "MPerchTestOther";
        RegisterClassA(&wc);
        for (int i = 0; i < count; ++i)
            windows_.push_back(CreateWindowExA(0, wc.lpszClassName, "Inbox - Mozilla Thunderbird", WS_OVERLAPPEDWINDOW,
                                               0, 0, 100, 100, nullptr, nullptr, wc.hInstance, nullptr));
    }
    ~OtherWindows() {
        for (HWND w : windows_) DestroyWindow(w);
        UnregisterClassA("MPerchTestOther", GetModuleHandleA(nullptr));
    }
    OtherWindows(const OtherWindows&) = delete;
    OtherWindows& operator=(const OtherWindows&) = delete;

private:
    std::vector<HWND> windows_;
};

// With Thunderbird not running a check is a search: the window manager answers it by class, so it costs the
// same on a desktop of 150 other windows, and a browser window of the same class is read, not walked past.
TEST(WinCheck, ASearchWithoutThunderbirdAsksTheWindowManagerByClass) {
    struct Case {
        const char* name;
        bool browser, exeCheck;
        int finds, classReads;  // per check
    };
    const Case cases[] = {
        {"no window of either class", false, false, 2, 0},
        {"no window of either class, exe mode", false, true, 2, 0},
        {"a browser window of the class", true, false, 3, 1},
        {"a browser window of the class, exe mode", true, true, 3, 1},
    };
    OtherWindows others(150);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<StandIn> browser;
        if (c.browser) {
            browser = std::make_unique<StandIn>("otherapp.exe", "\"--title=Page - Mozilla Firefox\"", SW_HIDE);
            ASSERT_NE(browser->MainWindow(), nullptr);
        }
        TParams params;
        params.ExeCheck = c.exeCheck;
        params.TBExe = "thunderbird.exe";
        TThunderbird controller(params);
        controller.Check();

        ImportHook find("FindWindowExA", reinterpret_cast<void*>(CountedFind));
        ImportHook enumerate("EnumWindows", reinterpret_cast<void*>(CountedEnum));
        ImportHook className("GetClassNameA", reinterpret_cast<void*>(CountedClass));
        ASSERT_TRUE(find.Installed() && enumerate.Installed() && className.Installed());
        g_realFind = reinterpret_cast<decltype(g_realFind)>(find.Original());
        g_realEnum = reinterpret_cast<decltype(g_realEnum)>(enumerate.Original());
        g_realClass = reinterpret_cast<decltype(g_realClass)>(className.Original());
        g_finds = g_enums = g_classReads = 0;
        for (int i = 0; i < 10; ++i) controller.Check();
        EXPECT_EQ(controller.State, stNotRunning);
        EXPECT_EQ(g_finds, 10 * c.finds);
        EXPECT_EQ(g_classReads, 10 * c.classReads);
        EXPECT_EQ(g_enums, 0);
    }
}

}  // namespace
