#include "uDetect.h"

#include <vector>

namespace {

constexpr const char* kMozillaKey = "SOFTWARE\\Mozilla\\Mozilla Thunderbird";
constexpr const char* kProgramName = "thunderbird.exe";

// A folder is proposed only with the program in it: a key left behind by an uninstall, or an empty folder,
// would give a path that starts nothing.
bool HoldsProgram(const std::string& folder) {
    if (folder.empty()) return false;
    return plat::FileExists(folder.back() == '\\' ? folder + kProgramName : folder + "\\" + kProgramName);
}

}  // namespace

std::string ReadInstallDir(plat::Hive hive, plat::RegistryView view) {
    for (const auto& version : plat::RegistrySubkeys(hive, kMozillaKey, view)) {
        std::string folder =
            plat::RegistryString(hive, std::string(kMozillaKey) + "\\" + version + "\\Main", "Install Directory", view);
        if (HoldsProgram(folder)) return folder;
    }
    return {};
}

std::string GetProgramFilesDir() { return plat::ShellFolder(plat::kCsidlProgramFiles); }

std::string GetOtherProgramFilesDir() {
    // A 32-bit program is given "Program Files (x86)" for CSIDL_PROGRAM_FILES and cannot ask the shell for
    // the 64-bit folder; Windows names it in ProgramW6432 (unset on a 32-bit Windows).
    if (!plat::Is64BitBuild()) return plat::EnvironmentVariable("ProgramW6432");
    return plat::ShellFolder(plat::kCsidlProgramFilesX86);
}

std::string DetectInstallDir() {
    for (const auto view : {plat::RegistryView::Own, plat::RegistryView::Other})
        for (const auto hive : {plat::Hive::LocalMachine, plat::Hive::CurrentUser}) {
            std::string folder = ReadInstallDir(hive, view);
            if (!folder.empty()) return folder;
        }
    const std::string own = GetProgramFilesDir();
    for (const std::string& programFiles : {own, GetOtherProgramFilesDir()}) {
        if (programFiles.empty()) continue;
        const std::string folder = programFiles + "\\Mozilla Thunderbird\\";
        if (HoldsProgram(folder)) return folder;
    }
    // The Store's Thunderbird writes no key and its package folder cannot be listed or started by path; the
    // shell starts it through the alias it puts here.
    const std::string local = plat::ShellFolder(plat::kCsidlLocalAppData);
    if (!local.empty()) {
        const std::string folder = local + "\\Microsoft\\WindowsApps\\";
        if (HoldsProgram(folder)) return folder;
    }
    return {};
}
