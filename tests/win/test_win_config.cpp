// The real Win32 side of the configuration program's platform needs: both registry views, the shell's
// folders, the environment and shell links.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "PlatConfig.h"
#include "StandIn.h"

namespace {

using plat::Hive;
using plat::RegistryView;
using wintest::HereFolder;

// Sits under HKEY_LOCAL_MACHINE\SOFTWARE, where 64-bit Windows keeps separate 32-bit and 64-bit
// copies. Clear spells the last part out again, so the two must change together.
constexpr const char* kKey = "SOFTWARE\\Mailperch wintest";

// Writes one string named "Value" into the chosen view's copy of the key. A failed ASSERT here
// leaves only this helper, and the calling test runs on.
void SetString(REGSAM view, const char* subkey, const char* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kKey) + "\\" + subkey).c_str(), 0, nullptr, 0,
                              KEY_WRITE | view, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The + 1 counts the terminating null, which REG_SZ data must include.
    RegSetValueExA(key, "Value", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), lstrlenA(value) + 1);
    RegCloseKey(key);
}

// Runs before the test as well as after it, since keys left by a run that broke off would upset
// the exact list comparisons.
void Clear() {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY software = nullptr;
        // RegDeleteTreeA takes no view flag, so the view is chosen by opening the parent key with
        // it. A view that does not open is skipped.
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_ALL_ACCESS | view, &software) != ERROR_SUCCESS)
            continue;
        RegDeleteTreeA(software, "Mailperch wintest");
        RegCloseKey(software);
    }
}

TEST(WinConfigPlatform, EachRegistryViewSeesOnlyItsOwnKeys) {
    Clear();
    // This build is 64-bit: its own view is the 64-bit one.
    ASSERT_TRUE(plat::Is64BitBuild());
    // One differently named key per view: a lookup that mixed the views would list both names or
    // the wrong one.
    SetString(KEY_WOW64_64KEY, "Only64", "sixty-four");
    SetString(KEY_WOW64_32KEY, "Only32", "thirty-two");
    EXPECT_EQ(plat::RegistrySubkeys(Hive::LocalMachine, kKey, RegistryView::Own), std::vector<std::string>{"Only64"});
    EXPECT_EQ(plat::RegistrySubkeys(Hive::LocalMachine, kKey, RegistryView::Other),
              std::vector<std::string>{"Only32"});
    EXPECT_EQ(plat::RegistryString(Hive::LocalMachine, std::string(kKey) + "\\Only32", "Value", RegistryView::Other),
              "thirty-two");
    // The same path that gave "thirty-two" in the other view: a key missing from this view reads
    // as an empty string.
    EXPECT_EQ(plat::RegistryString(Hive::LocalMachine, std::string(kKey) + "\\Only32", "Value", RegistryView::Own), "");
    EXPECT_EQ(plat::RegistryString(Hive::LocalMachine, std::string(kKey) + "\\Only64", "Value", RegistryView::Own),
              "sixty-four");
    Clear();
    EXPECT_TRUE(plat::RegistrySubkeys(Hive::LocalMachine, kKey, RegistryView::Own).empty());
}

TEST(WinConfigPlatform, BinaryValuesAndWrongTypes) {
    const std::string key = "Software\\Mailperch wintest";
    // The zeros from the second byte on would cut the value short if it were handled as text.
    const std::vector<std::uint8_t> bytes = {3, 0, 0, 0, 9, 8, 7, 6, 5, 4, 3, 2};
    ASSERT_TRUE(plat::WriteRegistryBinary(Hive::CurrentUser, key, "Link.lnk", bytes));
    EXPECT_EQ(plat::RegistryBinary(Hive::CurrentUser, key, "Link.lnk"), bytes);
    EXPECT_EQ(plat::RegistryString(Hive::CurrentUser, key, "Link.lnk", RegistryView::Own), "");  // not a string
    EXPECT_TRUE(plat::RegistryBinary(Hive::CurrentUser, key, "None.lnk").empty());
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
}

TEST(WinConfigPlatform, BothProgramFilesFoldersAndTheEnvironment) {
    const std::string own = plat::ShellFolder(plat::kCsidlProgramFiles);
    const std::string x86 = plat::ShellFolder(plat::kCsidlProgramFilesX86);
    EXPECT_FALSE(own.empty());
    EXPECT_FALSE(x86.empty());
    EXPECT_NE(own, x86);
    EXPECT_TRUE(plat::FolderExists(own));
    // What a 32-bit build reads for the 64-bit folder.
    EXPECT_EQ(plat::EnvironmentVariable("ProgramW6432"), own);
    EXPECT_EQ(plat::EnvironmentVariable("MAILPERCH_NO_SUCH_VARIABLE"), "");
}

TEST(WinConfigPlatform, ShellLinksKeepATargetThatNoLongerExists) {
    // Shell links are COM objects, so this thread needs COM first. S_FALSE, already initialised,
    // also passes and also needs the CoUninitialize below.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    const std::string link = HereFolder() + "wintest.lnk";
    const std::string gone = "C:\\Moved away\\MPerch.exe";
    ASSERT_TRUE(plat::CreateShellLink(gone, link, "Mailperch"));
    EXPECT_TRUE(plat::FileExists(link));
    EXPECT_FALSE(plat::FolderExists(link));
    // Compared without regard to case, as Windows paths are; 0 means equal.
    EXPECT_EQ(lstrcmpiA(plat::ShellLinkTarget(link).c_str(), gone.c_str()), 0) << plat::ShellLinkTarget(link);
    EXPECT_TRUE(plat::RemoveFile(link));
    EXPECT_FALSE(plat::FileExists(link));
    // The file exists this time, so the empty target comes from its content and not from a missing
    // file.
    wintest::WriteFile(link, "not a link");
    EXPECT_EQ(plat::ShellLinkTarget(link), "");
    plat::RemoveFile(link);
    CoUninitialize();
}

}  // namespace

namespace {

// A document that is not there opens nothing and says so; the dialog names the missing guide itself.
TEST(WinConfigPlatform, OpeningAMissingDocumentFails) {
    // The folder exists, being the test program's own; only the file is missing.
    EXPECT_FALSE(plat::OpenDocument(HereFolder() + "no such guide.html", plat::NoWindow));
}

}  // namespace
