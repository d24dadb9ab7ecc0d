// What a check of the held window costs in real user32 calls, with the stand-in as the mail client. The calls are
// counted by pointing this program's own import slots at counting wrappers while the checks run.
#include <gtest/gtest.h>

#include <windows.h>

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

int g_placements = 0, g_visibilities = 0;
decltype(&GetWindowPlacement) g_realPlacement = nullptr;
decltype(&IsWindowVisible) g_realVisible = nullptr;

BOOL WINAPI CountedPlacement(HWND window, WINDOWPLACEMENT* placement) {
    ++g_placements;
    return g_realPlacement(window, placement);
}

BOOL WINAPI CountedVisible(HWND window) {
    ++g_visibilities;
    return g_realVisible(window);
}

// The usual case is one GetWindowPlacement per check; IsWindowVisible only where the placement cannot tell.
TEST(WinCheck, ACheckOfTheHeldWindowMakesThePlacementCallAndVisibilityOnlyWhereNeeded) {
    struct Case {
        const char* name;
        int show;
        std::uint8_t state;
        int visibilities;
    };
    const Case cases[] = {
        {"shown", SW_SHOWNORMAL, stShown, 0},
        {"started hidden", SW_HIDE, stHidden, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn tb("thunderbird.exe", "\"--title=Inbox - Mozilla Thunderbird\"", c.show);
        ASSERT_NE(tb.MainWindow(), nullptr);
        TParams params;
        TThunderbird controller(params);
        controller.Check();  // finds the window and looks at it once
        ASSERT_EQ(controller.Window, reinterpret_cast<plat::Window>(tb.MainWindow()));

        ImportHook placement("GetWindowPlacement", reinterpret_cast<void*>(CountedPlacement));
        ImportHook visible("IsWindowVisible", reinterpret_cast<void*>(CountedVisible));
        ASSERT_TRUE(placement.Installed() && visible.Installed());
        g_realPlacement = reinterpret_cast<decltype(g_realPlacement)>(placement.Original());
        g_realVisible = reinterpret_cast<decltype(g_realVisible)>(visible.Original());
        g_placements = g_visibilities = 0;
        for (int i = 0; i < 10; ++i) controller.Check();
        EXPECT_EQ(g_placements, 10);
        EXPECT_EQ(g_visibilities, c.visibilities);
        EXPECT_EQ(controller.State, c.state);
    }
}

}  // namespace
