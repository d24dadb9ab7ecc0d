// Thunderbird's installation folder as Detect finds it: the registry of both bitnesses, then both Program
// Files folders. No windows.h here, so the order is tested on Linux.
#pragma once

#include <string>

#include "PlatConfig.h"

// "Install Directory" of the first version subkey under the hive's Mozilla Thunderbird key, in that view,
// whose folder holds thunderbird.exe (a version an uninstall left behind is passed over); empty when none does.
std::string ReadInstallDir(plat::Hive hive, plat::RegistryView view);

// The Program Files folder of the program's own bitness, and the other one: "Program Files (x86)" for the
// 64-bit build, the 64-bit folder (ProgramW6432) for the 32-bit build; empty where there is none.
std::string GetProgramFilesDir();
std::string GetOtherProgramFilesDir();

// Both hives in the program's own view, then both in the other view; then "Mozilla Thunderbird" in the own
// Program Files folder, then in the other one; then the Store's app execution alias folder
// (%LOCALAPPDATA%\Microsoft\WindowsApps); the last three given with a trailing backslash. A folder without
// thunderbird.exe in it is passed over. Empty when nothing is found.
std::string DetectInstallDir();
