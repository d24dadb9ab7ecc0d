// The configuration program's own needs of the platform: the registry, shell folders, the environment, files
// and shell links. PlatConfigWin.cpp implements them with Win32; tests/fake/FakePlatConfig.cpp keeps them in
// memory for the unit tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Plat.h"

namespace plat {

// Registry ------------------------------------------------------------------------------------------

enum class Hive : std::uint8_t { LocalMachine, CurrentUser };
// A 64-bit Windows keeps two views of HKLM\SOFTWARE: the program's own bitness, and the other one
// (KEY_WOW64_32KEY for a 64-bit build, KEY_WOW64_64KEY for a 32-bit build).
enum class RegistryView : std::uint8_t { Own, Other };

// RegOpenKeyExW read-only and RegEnumKeyExW: the names of the key's subkeys in the registry's order; none
// when the key cannot be opened.
std::vector<std::string> RegistrySubkeys(Hive hive, const std::string& path, RegistryView view);
// RegQueryValueExW of a REG_SZ or REG_EXPAND_SZ value, unexpanded, up to its first NUL; empty when the key or
// value is missing or of another type.
std::string RegistryString(Hive hive, const std::string& path, const char* name, RegistryView view);
// A REG_BINARY value's bytes; empty when missing or of another type.
std::vector<std::uint8_t> RegistryBinary(Hive hive, const std::string& path, const char* name);
// RegCreateKeyExW and RegSetValueExW with REG_BINARY; false when either fails.
bool WriteRegistryBinary(Hive hive, const std::string& path, const char* name, const std::vector<std::uint8_t>& data);

// Folders, files and the environment ------------------------------------------------------------------

// CSIDL numbers the configuration program asks for.
constexpr int kCsidlStartup = 0x07, kCsidlLocalAppData = 0x1c, kCsidlProgramFiles = 0x26, kCsidlProgramFilesX86 = 0x2a;
// SHGetSpecialFolderLocation and SHGetPathFromIDListW: the folder's path without a trailing backslash, or
// empty.
std::string ShellFolder(int csidl);
// GetEnvironmentVariableW; empty when not set.
std::string EnvironmentVariable(const char* name);
// GetFileAttributesW: an existing folder; an existing file that is no folder. A file whose attributes cannot
// be read but that its folder lists counts as existing: an app execution alias (the Store's programs) is a
// reparse point the system may refuse to open, yet the shell starts it.
bool FolderExists(const std::string& path);
bool FileExists(const std::string& path);
// DeleteFileW.
bool RemoveFile(const std::string& path);
// True in the 64-bit build: it decides which registry view and Program Files folder are the "other" ones.
bool Is64BitBuild();

// Shell links (COM must be initialised single-threaded on the calling thread) --------------------------

// The shell link object asked for IShellLinkW and IPersistFile, SetPath and SetDescription, then saved under
// linkFile; false when the object or its file interface is missing or the save fails.
bool CreateShellLink(const std::string& target, const std::string& linkFile, const std::string& description);
// The target path of an existing link file; empty when it cannot be loaded or points at no file system path.
std::string ShellLinkTarget(const std::string& linkFile);

}  // namespace plat

namespace plat {

// Saving a file whole --------------------------------------------------------------------------------

// The finished file `replacement` takes target's place in one step, its data on the disk first: ReplaceFileW
// when the target exists (its attributes and permissions carry over), else MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH. A read-only target is refused. On failure the target is
// as it was and the replacement is still there.
bool ReplaceWithFile(const std::string& replacement, const std::string& target);

// Other programs ------------------------------------------------------------------------------------

// GetCurrentProcessId.
std::uint32_t OwnProcessId();

struct ProgramStart {
    bool started = false;
    std::uint32_t error = 0;  // the system's error code when not started
    std::string message;      // the system's text for it (FormatMessageW), without the final line break
};
// ShellExecuteExW "open" of the program file, owned by `owner`, without the shell's own error box: the
// caller says what failed.
ProgramStart StartProgram(const std::string& path, Window owner);

// WM_CLOSE sent with SendMessageTimeoutW (SMTO_ABORTIFHUNG): whether the window's thread took the message in
// time. A hung window, or one that takes longer, gives NoAnswer.
enum class CloseReply : std::uint8_t { Answered, NoAnswer, Gone };
CloseReply AskToClose(Window window, std::uint32_t timeoutMs);

// The agent's registered messages (RegisterWindowMessageW of the name). AskRegistered sends it with
// SendMessageTimeoutW (SMTO_ABORTIFHUNG) and gives the answer; false when the window did not answer in time
// (hung, gone, busy for longer). PostRegistered posts it (PostMessageW); false when it could not be posted.
bool AskRegistered(Window window, const char* messageName, std::uint32_t timeoutMs, std::uintptr_t& answer);
bool PostRegistered(Window window, const char* messageName);

// ShellExecuteExW "open" of a document (the user guide) with the program Windows associates with it; false
// when there is none or it failed.
bool OpenDocument(const std::string& path, Window owner);

// RegisterHotKey of the combination for no window, then UnregisterHotKey: whether nobody holds it right now.
// Modifiers as RegisterHotKey takes them (1 Alt, 2 Ctrl, 4 Shift, 8 Win), the key as a virtual-key code.
bool HotkeyFree(std::uint32_t modifiers, std::uint32_t virtualKey);

}  // namespace plat
