// The unread count's platform calls on the real Win32: the badge drawn on a picture, and the change watch on a
// folder that wakes the agent when a summary file grows.
#include <algorithm>
#include <atomic>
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

// The count thread's waits: the first 63 in TakeNotices' own wait, the others on a thread of their own. A
// change in each of seventy watched folders leaves one notice with that watch's id, re-armed, so once awaited
// again the next change leaves one too; a watch not awaited again leaves none, nor does a wait ended while its
// thread waited on it; a wake-up from another thread ends the wait at once, and nothing else ends it before its
// time.
TEST(WinUnreadWatch, EachOfSeventyWatchesLeavesItsNoticeReArmedAndAWakeUpEndsTheWait) {
    const plat::NoticeBox box = plat::CreateNoticeBox();
    ASSERT_TRUE(box);
    constexpr int kWatches = 70;
    std::vector<std::string> folders;
    std::vector<plat::ChangeWatch> watches;
    std::vector<plat::WatchWait> waits;
    for (int i = 0; i < kWatches; ++i) {
        folders.push_back(wintest::HereFolder() + "unread_many_" + std::to_string(i) + "\\");
        CreateDirectoryA(folders.back().c_str(), nullptr);
        watches.push_back(plat::WatchFolder(folders.back(), i == kWatches - 1));
        ASSERT_TRUE(watches.back()) << i;
        waits.push_back(plat::AwaitChange(watches.back(), box, static_cast<std::uint32_t>(100 + i)));
        ASSERT_TRUE(waits.back()) << i;
    }
    const DWORD before = GetTickCount();
    EXPECT_TRUE(plat::TakeNotices(box, 200).empty());
    EXPECT_GE(GetTickCount() - before, 150u);

    const auto inbox = [&](int i) { return folders[static_cast<std::size_t>(i)] + "INBOX.msf"; };
    // The notices of the changes in these folders, each id once: false when one is missing, repeated or lost.
    const auto noticesOf = [&](const std::vector<int>& changed) {
        std::vector<std::uint32_t> ids;
        bool ok = true;
        wintest::WaitFor([&] {
            for (const plat::Notice& n : plat::TakeNotices(box, 100)) {
                ok = ok && !n.lost && std::find(ids.begin(), ids.end(), n.id) == ids.end();
                ids.push_back(n.id);
            }
            return !ok || ids.size() >= changed.size();
        }, 5000);
        std::sort(ids.begin(), ids.end());
        std::vector<std::uint32_t> want;
        for (int i : changed) want.push_back(static_cast<std::uint32_t>(100 + i));
        return ok && ids == want;
    };
    const auto awaitAgain = [&](std::size_t i) {
        waits[i].reset();
        waits[i] = plat::AwaitChange(watches[i], box, static_cast<std::uint32_t>(100 + i));
        return static_cast<bool>(waits[i]);
    };
    // Every wait awaited again until the folders are quiet: one append may be told as more than one change, the
    // later ones kept by the re-armed watch.
    const auto settle = [&] {
        for (std::size_t i = 0; i < waits.size(); ++i) ASSERT_TRUE(awaitAgain(i)) << i;
        for (std::vector<plat::Notice> late; !(late = plat::TakeNotices(box, 300)).empty();)
            for (const plat::Notice& n : late) ASSERT_TRUE(awaitAgain(n.id - 100));
    };
    std::vector<int> all;
    for (int i = 0; i < kWatches; ++i) all.push_back(i);
    for (int change = 2; change <= 3; ++change) {
        SCOPED_TRACE(change);
        const std::string group = std::to_string(change);
        for (int i : all) Append(inbox(i), "@$${" + group + "{@[1:^9F(^A2=5)]@$$}" + group + "}@\n");
        EXPECT_TRUE(noticesOf(all)) << "each of the seventy once";
        settle();
        // One of the first 63 and one beyond: told once, then, not awaited again, a change leaves no notice but
        // the re-armed watch keeps it: awaited again, it is told at once, and the other sixty-eight say nothing.
        Append(inbox(0), "more\n");
        Append(inbox(kWatches - 1), "more\n");
        EXPECT_TRUE(noticesOf({0, kWatches - 1}));
        Append(inbox(0), "again\n");
        Append(inbox(kWatches - 1), "again\n");
        EXPECT_TRUE(plat::TakeNotices(box, 500).empty());
        ASSERT_TRUE(awaitAgain(0));
        ASSERT_TRUE(awaitAgain(kWatches - 1));
        EXPECT_TRUE(noticesOf({0, kWatches - 1}));
        settle();
    }
    // A wait ended while its thread waits on it (one of the first 63, one beyond): its watch says nothing more.
    waits[5].reset();
    waits[65].reset();
    Append(inbox(5), "gone\n");
    Append(inbox(65), "gone\n");
    Append(inbox(66), "here\n");
    EXPECT_TRUE(noticesOf({66}));
    EXPECT_TRUE(plat::TakeNotices(box, 500).empty());

    // A wake-up given by another thread, while this one waits.
    std::atomic<bool> ran{false};
    struct Waker : plat::Job {
        Waker(std::atomic<bool>& r, const plat::NoticeBox& b) : ran(r), box(b) {}
        void Run() override {
            Sleep(100);
            ran = true;
            plat::WakeUp(box);
        }
        std::atomic<bool>& ran;
        const plat::NoticeBox& box;
    };
    ASSERT_TRUE(plat::StartThread(std::make_unique<Waker>(ran, box)));
    const DWORD waitStart = GetTickCount();
    EXPECT_TRUE(plat::TakeNotices(box, 10000).empty());
    EXPECT_LT(GetTickCount() - waitStart, 5000u);
    EXPECT_TRUE(ran);
    waits.clear();  // each wait ends before its watch closes
    watches.clear();
    for (const std::string& folder : folders) {
        DeleteFileA((folder + "INBOX.msf").c_str());
        RemoveDirectoryA(folder.c_str());
    }
}

TEST(WinUnreadWatch, AFolderThatIsNotThereCannotBeWatched) {
    EXPECT_FALSE(plat::WatchFolder(wintest::HereFolder() + "no_such_folder\\"));
}

}  // namespace
