// The icons inside the built MPerch.exe, loaded as the agent loads them and drawn: every size comes from its own
// image, those from 20 px up stored as PNG, 16 px as a bitmap.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StandIn.h"

namespace {

constexpr COLORREF kBackground = RGB(255, 0, 255);

struct Drawn {
    int width = 0;
    std::vector<COLORREF> pixels;  // rows top to bottom
    COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// LoadImage as the agent calls it (no scaling flag: the size asked is the image taken), then drawn on a
// background no icon uses.
Drawn LoadAndDraw(HMODULE module, const char* name, int size) {
    Drawn out;
    HICON icon = static_cast<HICON>(LoadImageA(module, name, IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    if (!icon) return out;
    ICONINFO info{};
    BITMAP bitmap{};
    if (GetIconInfo(icon, &info)) {
        GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
    }
    BITMAPINFO bi = plat::TopDownBitmap(size);
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, target);
    HBRUSH brush = CreateSolidBrush(kBackground);
    RECT all{0, 0, size, size};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    GdiFlush();
    out.width = bitmap.bmWidth == size ? size : 0;
    const auto* p = static_cast<const DWORD*>(bits);
    for (int i = 0; i < size * size; ++i) out.pixels.push_back(RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF));
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    DestroyIcon(icon);
    return out;
}

TEST(AgentIcons, EverySizeLoadsFromItsOwnImageAndDraws) {
    const std::string exe = wintest::HereFolder() + "agent\\" MPERCH_AGENT_EXE;
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << exe;
    struct Case {
        const char* name;
        int size;
        bool png;
        COLORREF body;  // the envelope's colour; a PNG image holds it exactly, a bitmap its nearest palette colour
    };
    const Case cases[] = {
        {"ON", 48, true, RGB(236, 244, 253)},  {"ON", 32, true, RGB(236, 244, 253)},
        {"ON", 24, true, RGB(236, 244, 253)},  {"ON", 20, true, RGB(236, 244, 253)},
        {"ON", 16, false, 0},                  {"OFF", 48, true, RGB(238, 238, 238)},
        {"OFF", 32, true, RGB(238, 238, 238)}, {"OFF", 24, true, RGB(238, 238, 238)},
        {"OFF", 20, true, RGB(238, 238, 238)}, {"OFF", 16, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
        const Drawn drawn = LoadAndDraw(module, c.name, c.size);
        ASSERT_EQ(drawn.width, c.size) << "not loaded at its own size";
        int opaque = 0, body = 0;
        for (COLORREF p : drawn.pixels) {
            opaque += p != kBackground;
            body += p == c.body;
        }
        // Transparent around the art, and the art covers a good part of the square.
        EXPECT_EQ(drawn.At(0, 0), kBackground);
        EXPECT_EQ(drawn.At(c.size - 1, c.size - 1), kBackground);
        EXPECT_GT(opaque, c.size * c.size / 4);
        // A PNG image that did not decode would be replaced by another size, scaled, whose palette colours
        // never match the exact body colour.
        if (c.png) {
            EXPECT_GT(body, c.size * c.size / 10);
        }
    }
    FreeLibrary(module);
}

}  // namespace
