// The real platform calls behind the first hour: the per-user number the first start's balloon leaves, and the
// look at the settings file that finds an edit while the agent runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "PlatAgent.h"
#include "StandIn.h"

namespace {

constexpr const char* kTestKey = "Software\\Mailperch-Test";

TEST(WinFirstHour, AUserNumberIsWrittenAndReadBackAndAnythingElseReadsAsTheDefault) {
    RegDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
    EXPECT_EQ(plat::ReadUserNumber(kTestKey, "Shown", 7), 7u) << "no key";
    ASSERT_TRUE(plat::WriteUserNumber(kTestKey, "Shown", 1));
    EXPECT_EQ(plat::ReadUserNumber(kTestKey, "Shown", 7), 1u);
    EXPECT_EQ(plat::ReadUserNumber(kTestKey, "Other", 7), 7u) << "no value";
    ASSERT_TRUE(plat::WriteUserNumber(kTestKey, "Shown", 0xFFFFFFFFu));
    EXPECT_EQ(plat::ReadUserNumber(kTestKey, "Shown", 7), 0xFFFFFFFFu);
    // A value of another type, as a hand edit may leave it.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
    RegCloseKey(key);
    EXPECT_EQ(plat::ReadUserNumber(kTestKey, "Text", 7), 7u);
    RegDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
}

TEST(WinFirstHour, ALookAtAFileTellsItsSizeAndLastWriteWithoutOpeningIt) {
    const std::string folder = wintest::RunFolder("win_firsthour");
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "MPerch.ini";
    DeleteFileA(path.c_str());
    EXPECT_FALSE(plat::LookAtFile(path).exists);
    wintest::WriteFile(path, "[M-Perch]\r\nHotkey=0\r\n");
    const plat::FileStamp first = plat::LookAtFile(path);
    EXPECT_TRUE(first.exists);
    EXPECT_FALSE(first.directory);
    EXPECT_EQ(first.size, 21u);
    EXPECT_NE(first.lastWrite, 0u);
    // Another write time, as a save of the same length would give.
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME later;
    later.dwLowDateTime = static_cast<DWORD>(first.lastWrite + 10000000);
    later.dwHighDateTime = static_cast<DWORD>((first.lastWrite + 10000000) >> 32);
    SetFileTime(file, nullptr, nullptr, &later);
    // Held open by a writer that shares nothing: the look needs no handle, so it still answers.
    CloseHandle(file);
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const plat::FileStamp second = plat::LookAtFile(path);
    EXPECT_TRUE(second.exists);
    EXPECT_EQ(second.lastWrite, first.lastWrite + 10000000);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    EXPECT_TRUE(plat::LookAtFile(folder).directory);
    DeleteFileA(path.c_str());
}

}  // namespace
