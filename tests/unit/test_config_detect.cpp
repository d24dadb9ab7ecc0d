// Detect: the registry of both bitnesses, then both Program Files folders, then the Store's alias folder, in a
// fixed order; only a folder with the program in it counts.
#include <string>

#include "Fixture.h"
#include "uDetect.h"

namespace {

using plat::Hive;
using plat::RegistryView;

using Detect = FakeTest;
constexpr const char* kMainKey = "SOFTWARE\\Mozilla\\Mozilla Thunderbird\\115.0 (x64 en-US)\\Main";

// The registry entry, with the program in its folder unless told otherwise.
void Install(Hive hive, RegistryView view, const std::string& folder, const char* main = kMainKey, bool program = true) {
    fake::configWorld().SetString(hive, main, "Install Directory", folder, view);
    if (program && !folder.empty()) fake::world().AddFile(folder + "\\thunderbird.exe", "");
}

void Place(const std::string& folder) {
    fake::world().AddFolder(folder);
    fake::world().AddFile(folder + "\\thunderbird.exe", "");
}

TEST_F(Detect, OwnViewOfBothHivesFirstThenTheOtherViewThenBothProgramFilesFolders) {
    struct Case {
        const char* name;
        bool is64;
        bool hklmOwn, hkcuOwn, hklmOther, hkcuOther, ownFolder, otherFolder;
        std::string expected;
    } cases[] = {
        {"all", true, true, true, true, true, true, true, "C:\\HKLM own"},
        {"user's own view before the machine's other view", true, false, true, true, true, true, true,
         "C:\\HKCU own"},
        {"32-bit install seen by the 64-bit build", true, false, false, true, false, true, true, "C:\\HKLM other"},
        {"other view of the user's hive", false, false, false, false, true, true, true, "C:\\HKCU other"},
        {"a key in one view, a different folder: the key wins", true, false, false, true, false, false, true,
         "C:\\HKLM other"},
        {"own Program Files", true, false, false, false, false, true, true, "C:\\Program Files\\Mozilla Thunderbird\\"},
        {"64-bit build, 32-bit install folder", true, false, false, false, false, false, true,
         "C:\\Program Files (x86)\\Mozilla Thunderbird\\"},
        {"32-bit build, 64-bit install folder", false, false, false, false, false, false, true,
         "C:\\Program Files\\Mozilla Thunderbird\\"},
        {"nothing", true, false, false, false, false, false, false, ""},
    };
    for (const auto& c : cases) {
        fake::Reset();
        fake::ResetConfig();
        auto& w = fake::configWorld();
        w.is64 = c.is64;
        // What each build is given for the two folders on a 64-bit Windows.
        const std::string own = c.is64 ? "C:\\Program Files" : "C:\\Program Files (x86)";
        const std::string other = c.is64 ? "C:\\Program Files (x86)" : "C:\\Program Files";
        w.shellFolders[plat::kCsidlProgramFiles] = own;
        if (c.is64)
            w.shellFolders[plat::kCsidlProgramFilesX86] = other;
        else
            w.environment["ProgramW6432"] = other;
        if (c.hklmOwn) Install(Hive::LocalMachine, RegistryView::Own, "C:\\HKLM own");
        if (c.hkcuOwn) Install(Hive::CurrentUser, RegistryView::Own, "C:\\HKCU own");
        if (c.hklmOther) Install(Hive::LocalMachine, RegistryView::Other, "C:\\HKLM other");
        if (c.hkcuOther) Install(Hive::CurrentUser, RegistryView::Other, "C:\\HKCU other");
        if (c.ownFolder) Place(own + "\\Mozilla Thunderbird");
        if (c.otherFolder) Place(other + "\\Mozilla Thunderbird");
        EXPECT_EQ(DetectInstallDir(), c.expected) << c.name;
    }
}

TEST_F(Detect, VersionsWithoutAValueArePassedOverAndMissingFoldersAreNoResult) {
    auto& w = fake::configWorld();
    Install(Hive::LocalMachine, RegistryView::Other, "", "SOFTWARE\\Mozilla\\Mozilla Thunderbird\\102.0\\Main");
    Install(Hive::LocalMachine, RegistryView::Other, "D:\\TB 115", "SOFTWARE\\Mozilla\\Mozilla Thunderbird\\115.0\\Main");
    EXPECT_EQ(DetectInstallDir(), "D:\\TB 115");
    // A version an uninstall left behind, its folder gone or emptied, gives way to the next one.
    Install(Hive::LocalMachine, RegistryView::Other, "D:\\Gone", "SOFTWARE\\Mozilla\\Mozilla Thunderbird\\10.0\\Main",
            false);
    EXPECT_EQ(DetectInstallDir(), "D:\\TB 115");

    fake::ResetConfig();
    // Program Files folders that the shell names but that do not exist, or that it does not name at all.
    w.shellFolders[plat::kCsidlProgramFiles] = "Q:\\Program Files";
    EXPECT_EQ(DetectInstallDir(), "");
    w.is64 = false;
    EXPECT_EQ(DetectInstallDir(), "");  // ProgramW6432 is unset on a 32-bit Windows
}

TEST_F(Detect, TheStoreAliasFolderOnlyWhenNothingElseAndOnlyWithTheProgram) {
    auto& w = fake::configWorld();
    w.shellFolders[plat::kCsidlProgramFiles] = "C:\\Program Files";
    w.shellFolders[plat::kCsidlLocalAppData] = "C:\\Users\\Ann\\AppData\\Local";
    const std::string alias = "C:\\Users\\Ann\\AppData\\Local\\Microsoft\\WindowsApps";
    // The alias folder is there on every Windows 10/11, with other programs' aliases in it.
    fake::world().AddFolder(alias);
    fake::world().AddFile(alias + "\\winget.exe", "");
    // A Program Files folder without the program is no install either.
    fake::world().AddFolder("C:\\Program Files\\Mozilla Thunderbird");
    Install(Hive::CurrentUser, RegistryView::Own, "C:\\Removed", kMainKey, false);
    EXPECT_EQ(DetectInstallDir(), "");

    fake::world().AddFile(alias + "\\thunderbird.exe", "");  // the alias: an empty file to a listing
    EXPECT_EQ(DetectInstallDir(), alias + "\\");

    Place("C:\\Program Files\\Mozilla Thunderbird");
    EXPECT_EQ(DetectInstallDir(), "C:\\Program Files\\Mozilla Thunderbird\\");
}

}  // namespace
