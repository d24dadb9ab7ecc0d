// The thin layer between the programs' decisions and the operating system: one plain function per need.
// PlatWin.cpp implements it with Win32; the unit tests link an in-memory stand-in instead.
// Nothing here includes windows.h, so every unit that calls it also builds and runs on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Handle.h"

namespace plat {

// Window handles cross the layer as integers.
using Window = std::uintptr_t;
constexpr Window NoWindow = 0;

// Paths and texts cross the layer as UTF-8; the Win32 side converts them to UTF-16 and calls the W functions,
// so a folder named in any script works whatever the system's ANSI code page.

// Module ---------------------------------------------------------------------------------------

// Full path of the running program file (GetModuleFileNameW for the process's own module).
std::string ModuleFileName();

// Initialisation files -------------------------------------------------------------------------
// Read in the encoding the file is in: ANSI (the system code page) and UTF-16 with its byte order mark through
// the platform's profile functions, UTF-8 (with a byte order mark, or without one when the bytes are valid
// UTF-8) by our own reader with the same matching and integer reading, since the platform misreads it.

// The platform's integer reading of the value, or def when there is none.
std::uint32_t ProfileInt(const char* section, const char* key, std::int32_t def, const std::string& path);
// The value, or def, as read into a buffer of bufferSize UTF-16 units: at most bufferSize - 1 of them come back.
std::string ProfileString(const char* section, const char* key, const std::string& def, const std::string& path,
                          std::size_t bufferSize = 260);
// WritePrivateProfileStringW; false when the platform reports that the write failed. A file the platform would
// misread (UTF-8) or one in the ANSI code page that cannot hold the value is first rewritten, same text, as
// UTF-16 with its byte order mark, so the write lands in the one section and nothing turns into "?".
bool ProfileWrite(const char* section, const char* key, const std::string& value, const std::string& path);

// What the above are made of: the platform's own profile functions (GetPrivateProfileIntW,
// GetPrivateProfileStringW, WritePrivateProfileStringW), whole-file reads and writes, and the ANSI code page.
std::uint32_t SystemProfileInt(const char* section, const char* key, std::int32_t def, const std::string& path);
std::string SystemProfileString(const char* section, const char* key, const std::string& def, const std::string& path,
                                std::size_t bufferSize);
bool SystemProfileWrite(const char* section, const char* key, const std::string& value, const std::string& path);
// The file's bytes; false when it cannot be read (missing, a folder).
bool ReadFileBytes(const std::string& path, std::string& bytes);
// Replaces the file's bytes; false when it cannot be written (read-only, a folder, no access).
bool WriteFileBytes(const std::string& path, const std::string& bytes);
// MultiByteToWideChar(CP_ACP) of the bytes, as UTF-8.
std::string AnsiToUtf8(const std::string& bytes);
// Whether the ANSI code page holds every character of the text (WideCharToMultiByte without a default char).
bool FitsAnsi(const std::string& utf8);

// Shared reads (files another program keeps writing) -------------------------------------------
// Each call opens the file read-only and shared for reading, writing and deleting (FILE_SHARE_READ |
// FILE_SHARE_WRITE | FILE_SHARE_DELETE) and closes it again, so the writer is never hindered.

struct FileStamp {
    bool exists = false;
    bool directory = false;
    std::uint64_t size = 0;
    std::uint64_t lastWrite = 0;  // FILETIME as one number
    std::uint64_t fileId = 0;     // volume serial and file index together: another file under the same name differs
};
// GetFileInformationByHandle of the file or folder; exists false when it cannot be opened.
FileStamp StampFile(const std::string& path);
// Up to maxBytes from offset (fewer at the end); false when the file cannot be opened or read (missing, locked).
bool ReadFileAt(const std::string& path, std::uint64_t offset, std::size_t maxBytes, std::string& bytes);
// The roaming application data folder (CSIDL_APPDATA, else %APPDATA%); empty when neither is there.
std::string RoamingAppData();
// The local application data folder (CSIDL_LOCAL_APPDATA, else %LOCALAPPDATA%), where Store (MSIX) packages keep
// what they write to the roaming one; empty when neither is there.
std::string LocalAppData();
// Whether the path lies on a network share (UNC, or a drive GetDriveTypeW calls remote), where change notices
// may not come.
bool IsNetworkPath(const std::string& path);

// File search ----------------------------------------------------------------------------------

struct FoundFile {
    std::string name;  // without folder
    bool directory = false;
};
// FindFirstFileW / FindNextFileW: up to `limit` matches of the pattern, in the platform's order.
std::vector<FoundFile> FindFiles(const std::string& pattern, std::size_t limit = SIZE_MAX);

// Text -----------------------------------------------------------------------------------------

// CompareStringW(LOCALE_USER_DEFAULT, 0, a, -1, b, -1) of the UTF-8 texts: 1, 2 or 3 (less, equal, greater), 0
// on failure.
int CompareLocale(const char* a, const char* b);

// Display --------------------------------------------------------------------------------------

// SystemParametersInfoA(SPI_GETHIGHCONTRAST): whether the user has high contrast on.
bool HighContrastOn();

// Top-level windows ----------------------------------------------------------------------------

// EnumWindows: visit gets each top-level window until it returns false.
using WindowVisitor = bool (*)(Window window, void* context);
void EnumTopWindows(WindowVisitor visit, void* context);
// GetClassNameA into buffer with the given count (the count includes the NUL).
int ReadClassName(Window window, char* buffer, int count);
// The whole title, however long: GetWindowTextLengthW, then GetWindowTextW into a buffer of that size. ansi is
// the text the A functions give (the system code page, "?" for what it cannot hold), utf8 the Unicode form.
// Neither call sends another program's window a message, so a hung window is read all the same.
struct WindowTitle {
    std::string ansi;
    std::string utf8;
};
void ReadWindowTitle(Window window, WindowTitle& title);
// GetWindowThreadProcessId: the owning process, 0 when the window is gone.
std::uint32_t WindowProcessId(Window window);
// FindWindowExA(no parent, after, className, no title): the next top-level window of the class below `after`
// (NoWindow: from the top), in z-order. The window manager matches the class, without letter case; NoWindow
// also when `after` is no window any more.
Window FindClassWindow(const char* className, Window after);
// IsWindow.
bool WindowExists(Window window);

// Process snapshot (Tool Help, looked up by name in kernel32 on first use) ----------------------

struct SnapshotTraits {
    using Handle = void*;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept;
};
using ProcessSnapshot = Unique<SnapshotTraits>;

struct ProcessEntry {
    std::uint32_t processId = 0;
    char exeFile[260] = {};  // UTF-8, cut between characters when longer
    // Runs in this program's Windows session (not another user's, fast user switching or a remote desktop).
    bool ownSession = true;
};
// CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0); empty when Tool Help is missing or the call fails.
ProcessSnapshot TakeProcessSnapshot();
// Process32FirstW / Process32NextW.
bool FirstProcess(const ProcessSnapshot& snapshot, ProcessEntry& entry);
bool NextProcess(const ProcessSnapshot& snapshot, ProcessEntry& entry);
// QueryFullProcessImageNameW with limited query rights (granted for elevated processes too): the program file
// the process runs (UTF-8); empty when it cannot be asked (gone, or no access).
std::string ProcessImagePath(std::uint32_t processId);

}  // namespace plat
