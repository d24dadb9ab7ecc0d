// The scopes and owners of the platform's handle header and the DPI look-ups, against the real system.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "WinDpi.h"
#include "WinHandles.h"

namespace {

// COM already there in the other model: calls may be made, but the scope must not end what it did not begin.
TEST(WinComScope, TellsInitialisedFromUsable) {
    std::thread([] {
        {
            const plat::ComScope first;
            EXPECT_TRUE(first.Initialised());
            EXPECT_TRUE(first.Usable());
            const plat::ComScope again;  // S_FALSE: balanced like S_OK
            EXPECT_TRUE(again.Initialised());
        }
        // Ended: a new single-threaded start works again.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        CoUninitialize();
    }).join();
    std::thread([] {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        {
            const plat::ComScope scope;
            EXPECT_FALSE(scope.Initialised());
            EXPECT_TRUE(scope.Usable());
        }
        // The thread's own multi-threaded COM is still there: its second start is S_FALSE, not S_OK.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        CoUninitialize();
        CoUninitialize();
    }).join();
}

TEST(WinDcScopes, TheSelectedObjectGoesBackAndTheDcIsReleased) {
    const plat::WindowDc screen(nullptr);
    ASSERT_TRUE(screen);
    const plat::MemoryDc memory(CreateCompatibleDC(screen.get()));
    ASSERT_TRUE(memory);
    const HGDIOBJ before = GetCurrentObject(memory.get(), OBJ_FONT);
    const plat::Unique<plat::GdiTraits<HFONT>> font(CreateFontA(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                                                 DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma"));
    ASSERT_TRUE(font);
    {
        const plat::SelectedObject selected(memory.get(), font.get());
        EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_FONT), font.get());
    }
    EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_FONT), before);
}

TEST(WinDpi, AWindowsDpiAndTheMetricsAtIt) {
    const int system = plat::SystemDpi();
    EXPECT_GE(system, 96);
    HWND window = CreateWindowExA(0, "STATIC", "dpi", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    // Without the per-monitor function (older Windows, some Wine versions) the system's DPI stands in.
    const UINT own = plat::DpiOfWindow(window);
    EXPECT_EQ(plat::WindowDpi(window), own ? static_cast<int>(own) : system);
    EXPECT_EQ(plat::DpiOfWindow(nullptr), 0u);
    DestroyWindow(window);
    EXPECT_EQ(plat::MetricAtDpi(SM_CXSMICON, 0), GetSystemMetrics(SM_CXSMICON));
    if (plat::HasMetricsForDpi()) {
        EXPECT_EQ(plat::MetricAtDpi(SM_CXSMICON, 192), 2 * plat::MetricAtDpi(SM_CXSMICON, 96));
    }
}

}  // namespace
