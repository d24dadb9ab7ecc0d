// The unread count's platform calls on the real Win32: the badge drawn on a picture, and the change watch on a
// folder that wakes the agent when a summary file grows.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PlatAgent.h"
#include "StandIn.h"

namespace {

// A picture of one colour at that size, as the agent's pictures come: with alpha (the PNG images) or as a
// bitmap with a mask (the 16 px images), transparent in its top left quarter either way.
plat::Icon Picture(int size, bool alpha) {
    std::vector<DWORD> pixels(static_cast<std::size_t>(size * size));
    std::vector<BYTE> mask(static_cast<std::size_t>((size + 15) / 16 * 2 * size), 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool clear = x < size / 2 && y < size / 2;
            pixels[static_cast<std::size_t>(y * size + x)] = clear ? 0 : (alpha ? 0xFF3060C0u : 0x003060C0u);
            if (clear && !alpha) mask[static_cast<std::size_t>(y * ((size + 15) / 16 * 2) + x / 8)] |= 0x80 >> (x % 8);
        }
    BITMAPINFO bi = plat::TopDownBitmap(size);
    void* bits = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::copy(pixels.begin(), pixels.end(), static_cast<DWORD*>(bits));
    HBITMAP maskBitmap = CreateBitmap(size, size, 1, 1, mask.data());
    ICONINFO info{TRUE, 0, 0, maskBitmap, color};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(color);
    DeleteObject(maskBitmap);
    return plat::Icon(icon);
}

// The icon's colour pixels with alpha (0xAARRGGBB), rows top to bottom.
std::vector<DWORD> Pixels(const plat::Icon& icon, int size) {
    std::vector<DWORD> out(static_cast<std::size_t>(size * size));
    ICONINFO info{};
    if (!GetIconInfo(static_cast<HICON>(icon.get()), &info)) return {};
    BITMAPINFO bi = plat::TopDownBitmap(size);
    HDC dc = CreateCompatibleDC(nullptr);
    const int lines = GetDIBits(dc, info.hbmColor, 0, static_cast<UINT>(size), out.data(), &bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return lines == size ? out : std::vector<DWORD>();
}

bool IsBadgeRed(DWORD p) { return (p >> 24) == 0xFF && ((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80; }
bool IsWhite(DWORD p) { return (p >> 24) == 0xFF && (p & 0xFFFFFF) == 0xFFFFFF; }

TEST(WinUnreadBadge, EveryIconSizeGetsARedBadgeWithWhiteTextAndKeepsThePicture) {
    for (int size : {16, 20, 24, 32, 48}) {
        for (bool alpha : {false, true}) {
            for (const char* text : {"1", "99+"}) {
                SCOPED_TRACE(testing::Message() << size << " px, alpha " << alpha << ", " << text);
                const plat::Icon base = Picture(size, alpha);
                ASSERT_TRUE(base);
                const plat::Icon badged = plat::DrawBadge(base, size, text);
                ASSERT_TRUE(badged);
                const std::vector<DWORD> p = Pixels(badged, size);
                ASSERT_EQ(p.size(), static_cast<std::size_t>(size * size));
                // The picture's transparent corner stays transparent, its colour stays where the badge is not.
                EXPECT_EQ(p[0] >> 24, 0u);
                EXPECT_EQ(p[static_cast<std::size_t>(size - 1)], 0xFF3060C0u);
                int red = 0, white = 0, whiteLeftHalf = 0;
                for (int y = size / 2; y < size; ++y)
                    for (int x = 0; x < size; ++x) {
                        const DWORD px = p[static_cast<std::size_t>(y * size + x)];
                        red += IsBadgeRed(px);
                        white += IsWhite(px);
                        whiteLeftHalf += IsWhite(px) && x < size / 2;
                    }
                EXPECT_GE(red, size) << "no badge";
                // Digits in white inside it, not only its outline: "99+" reaches into the left half.
                EXPECT_GE(white, size / 2) << "no text";
                if (std::string(text) == "99+") {
                    EXPECT_GT(whiteLeftHalf, 0);
                }
            }
        }
    }
}

TEST(WinUnreadBadge, NothingToDrawOnGivesNoIcon) {
    EXPECT_FALSE(plat::DrawBadge(plat::Icon(), 16, "5"));
    EXPECT_FALSE(plat::DrawBadge(Picture(16, true), 16, ""));
}

void Append(const std::string& path, const std::string& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "ab")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

TEST(WinUnreadWatch, AnAppendInTheFolderSignalsAndARearmedWatchSignalsAgain) {
    const std::string folder = wintest::HereFolder() + "unread_watch\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    wintest::WriteFile(folder + "INBOX.msf", "start\n");

    const plat::ChangeWatch watch = plat::WatchFolder(folder);
    ASSERT_TRUE(watch);
    EXPECT_EQ(WaitForSingleObject(watch.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    Append(folder + "INBOX.msf", "@$${2{@[1:^9F(^A2=5)]@$$}2}@\n");
    ASSERT_EQ(WaitForSingleObject(watch.get(), 2000), static_cast<DWORD>(WAIT_OBJECT_0));
    // Until re-armed it stays signalled; re-armed, it waits for the next change.
    EXPECT_EQ(WaitForSingleObject(watch.get(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_TRUE(FindNextChangeNotification(watch.get()));
    Append(folder + "INBOX.msf", "@$${3{@[1:^9F(^A2=6)]@$$}3}@\n");
    EXPECT_EQ(WaitForSingleObject(watch.get(), 2000), static_cast<DWORD>(WAIT_OBJECT_0));
}

// The agent's waiting thread: each change is posted with the watch's index and tag, re-armed, so the next change is
// posted too; a watch where nothing changes posts nothing; the thread ends when asked, while it waits.
TEST(WinUnreadWatch, TheWaitingThreadPostsEachChangeOfItsWatchReArmedAndEndsWhenAsked) {
    const std::string quiet = wintest::HereFolder() + "unread_quiet\\", busy = wintest::HereFolder() + "unread_busy\\";
    for (const std::string& folder : {quiet, busy}) CreateDirectoryA(folder.c_str(), nullptr);
    wintest::WriteFile(busy + "INBOX.msf", "start\n");
    std::vector<plat::ChangeWatch> watches;
    watches.push_back(plat::WatchFolder(quiet));
    watches.push_back(plat::WatchFolder(busy));
    ASSERT_TRUE(watches[0] && watches[1]);
    const HWND window = CreateWindowExA(0, "STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    constexpr UINT kNotice = WM_APP + 7;
    constexpr std::uint32_t kTag = 0x2345678;
    plat::WatchThread waiter = plat::StartWatchThread(watches, reinterpret_cast<plat::Window>(window), kNotice, kTag);
    ASSERT_TRUE(waiter);
    MSG notice{};
    const auto noticeCame = [&](DWORD ms) {
        return wintest::WaitFor([&] { return PeekMessageA(&notice, window, kNotice, kNotice, PM_REMOVE) != FALSE; }, ms);
    };
    for (int change = 2; change <= 3; ++change) {
        SCOPED_TRACE(change);
        Append(busy + "INBOX.msf", "@$${" + std::to_string(change) + "{@[1:^9F(^A2=5)]@$$}" + std::to_string(change) + "}@\n");
        ASSERT_TRUE(noticeCame(2000));
        EXPECT_EQ(notice.wParam, 1u);
        EXPECT_EQ(plat::WatchNoticeTag(notice.lParam), kTag);
        EXPECT_TRUE(plat::WatchNoticeRearmed(notice.lParam));
        // A change may come as more than one notice (the write, then the close), never as a stream of them.
        int more = 0;
        while (more < 5 && noticeCame(300)) {
            EXPECT_EQ(notice.wParam, 1u);
            ++more;
        }
        EXPECT_LT(more, 5);
    }
    const DWORD before = GetTickCount();
    waiter.reset();
    EXPECT_LT(GetTickCount() - before, 1000u);
    // Ended: a change now posts nothing, and the watches can close.
    Append(busy + "INBOX.msf", "@$${4{@[1:^9F(^A2=6)]@$$}4}@\n");
    EXPECT_FALSE(noticeCame(500));
    watches.clear();
    DestroyWindow(window);
}

TEST(WinUnreadWatch, AFolderThatIsNotThereCannotBeWatched) {
    EXPECT_FALSE(plat::WatchFolder(wintest::HereFolder() + "no_such_folder\\"));
}

}  // namespace
