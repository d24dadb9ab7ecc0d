#include "uDetect.h"

#include <vector>

namespace {

constexpr const char* kMozillaKey = "SOFTWARE\\Mozilla\\Mozilla Thunderbird";

}  // namespace

std::string ReadInstallDir(plat::Hive hive, plat::RegistryView view) {
    for (const auto& version : plat::RegistrySubkeys(hive, kMozillaKey, view)) {
        std::string folder =
            plat::RegistryString(hive, std::string(kMozillaKey) + "\\" + version + "\\Main", "Install Directory", view);
        if (!folder.empty()) return folder;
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
        if (plat::FolderExists(programFiles + "\\Mozilla Thunderbird")) return programFiles + "\\Mozilla Thunderbird\\";
    }
    return {};
}
