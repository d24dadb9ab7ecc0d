// Win32 side of the platform layer.
#include "Plat.h"

#include <windows.h>
#include <tlhelp32.h>
#include <shlobj.h>

#include <algorithm>

#include <cstring>
#include <iterator>

#include "PlatWinText.h"
#include "WinHandles.h"

namespace plat {

namespace {

HWND AsHwnd(Window window) { return reinterpret_cast<HWND>(window); }

// Tool Help is looked up by name, not imported, so the programs still load where kernel32 lacks it.
struct ToolHelp {
    using Snapshot = HANDLE(WINAPI*)(DWORD, DWORD);
    using Walk = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32W*);
    // Each pointer stays null when kernel32 or the function is not found; TakeProcessSnapshot and
    // Walk test theirs before calling.
    Snapshot createSnapshot = nullptr;
    Walk first = nullptr;
    Walk next = nullptr;

    static const ToolHelp& Get() {
        // Filled on the first call and unchanged afterwards; the language makes this
        // initialisation happen once even with several threads.
        static const ToolHelp functions = [] {
            ToolHelp t;
            // kernel32 is loaded in every Win32 process, so its handle is only looked up; no
            // reference is taken and nothing has to be freed.
            if (HMODULE kernel = GetModuleHandleA("kernel32.dll")) {
                t.createSnapshot = reinterpret_cast<Snapshot>(
                    reinterpret_cast<void*>(GetProcAddress(kernel, "CreateToolhelp32Snapshot")));
                t.first = reinterpret_cast<Walk>(reinterpret_cast<void*>(GetProcAddress(kernel, "Process32FirstW")));
                t.next = reinterpret_cast<Walk>(reinterpret_cast<void*>(GetProcAddress(kernel, "Process32NextW")));
            }
            return t;
        }();
        return functions;
    }
};

// The shared body of FirstProcess and NextProcess, which differ only in the step they pass. The
// position in the list is kept by the snapshot, not by the entry. False means the end of the list,
// a failure, or a missing function or snapshot, and leaves the entry unchanged.
bool Walk(ToolHelp::Walk step, const ProcessSnapshot& snapshot, ProcessEntry& entry) {
    if (!step || !snapshot) return false;
    PROCESSENTRY32W record{};
    // The system checks this size and fails the call when it is not set.
    record.dwSize = sizeof record;
    if (!step(snapshot.get(), &record)) return false;
    entry.processId = record.th32ProcessID;
    // A session that cannot be read counts as ours: the process is then judged by its name alone, as before.
    DWORD session = 0, own = 0;
    entry.ownSession = !ProcessIdToSessionId(record.th32ProcessID, &session) ||
                       !ProcessIdToSessionId(GetCurrentProcessId(), &own) || session == own;
    // The name as UTF-8; one longer than the field (only a very long non-ASCII name) is cut between characters.
    std::wstring name(record.szExeFile, wcsnlen(record.szExeFile, MAX_PATH));
    std::string utf8 = Narrow(name);
    // Runs until the name is shorter than the field, which leaves room for the NUL. Characters are
    // dropped from the UTF-16 form and the rest is converted again, so no UTF-8 sequence is cut in
    // two.
    while (utf8.size() >= sizeof entry.exeFile) {
        name.pop_back();
        // If the unit just dropped was the second half of a surrogate pair, its first half has to
        // go as well.
        if (!name.empty() && name.back() >= 0xD800 && name.back() <= 0xDBFF) name.pop_back();
        utf8 = Narrow(name);
    }
    // Clearing the whole field ends the name with a NUL and removes what a longer name left there
    // when the caller reuses the entry.
    std::memset(entry.exeFile, 0, sizeof entry.exeFile);
    std::memcpy(entry.exeFile, utf8.data(), utf8.size());
    return true;
}

}  // namespace

std::string ModuleFileName() {
    // A path may exceed MAX_PATH; the buffer grows until the whole of it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A result equal to the buffer's size means the path was cut; a smaller one is its full
        // length. A failure gives 0 and so an empty string.
        if (n < path.size()) return Narrow(path.data(), n);
        // The size doubles from 260 up to 33280, which is more than the longest path Windows
        // allows; if even that is too small, the result is empty.
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

std::uint32_t SystemProfileInt(const char* section, const char* key, std::int32_t def, const std::string& path) {
    // The unsigned result holds a negative number modulo 2^32, the same form IniInteger returns.
    return GetPrivateProfileIntW(Wide(section).c_str(), Wide(key).c_str(), def, Wide(path).c_str());
}

std::string SystemProfileString(const char* section, const char* key, const std::string& def, const std::string& path,
                                std::size_t bufferSize) {
    // bufferSize counts UTF-16 units including the NUL, so at most bufferSize - 1 units of text
    // come back and a longer value is cut.
    std::wstring buffer(bufferSize, L'\0');
    const DWORD n = GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(def).c_str(),
                                             buffer.data(), static_cast<DWORD>(bufferSize), Wide(path).c_str());
    return Narrow(buffer.data(), n < bufferSize ? n : 0);
}

namespace {

bool ReadOnly(const std::wstring& path) {
    // A missing file is not read-only, so the writers below may go on and create it.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}


}  // namespace

bool SystemProfileWrite(const char* section, const char* key, const std::string& value, const std::string& path) {
    // Windows refuses to write a read-only file; Wine run by root would write it all the same.
    const std::wstring file = Wide(path);
    if (ReadOnly(file)) return false;
    // The system call keeps the encoding it finds: only a file that already starts with a UTF-16
    // mark can take text outside the ANSI code page. ProfileWrite converts the file beforehand
    // when that is needed.
    return WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(value).c_str(), file.c_str()) !=
           FALSE;
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
    bytes.clear();
    // Sharing for writing lets the file be read while another program has it open for writing,
    // provided that program allows readers.
    FileHandle file(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    char chunk[4096];
    DWORD n = 0;
    while (ReadFile(file.get(), chunk, sizeof chunk, &n, nullptr) && n > 0) bytes.append(chunk, n);
    return true;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    const std::wstring name = Wide(path);
    if (ReadOnly(name)) return false;
    FileHandle file(
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

namespace {
// Shares everything, deletion included, so looking at a file does not keep other programs from
// writing, renaming or deleting it meanwhile.
FileHandle OpenShared(const std::string& path) {
    // Backup semantics lets a folder be opened for its stamp too.
    return FileHandle(CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}
// Widened before the shift, since a 32-bit value cannot be shifted by 32. High 1 and low 0 give
// 4294967296.
std::uint64_t Join(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }
}  // namespace

FileStamp StampFile(const std::string& path) {
    FileStamp stamp;
    FileHandle file = OpenShared(path);
    BY_HANDLE_FILE_INFORMATION info{};
    // A file that cannot be opened or queried gives the untouched stamp, so a locked file looks
    // the same as a missing one.
    if (!file || !GetFileInformationByHandle(file.get(), &info)) return stamp;
    stamp.exists = true;
    stamp.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    stamp.size = Join(info.nFileSizeHigh, info.nFileSizeLow);
    stamp.lastWrite = Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    // A file index is unique only within its volume, so the volume's serial number is mixed into
    // the upper bits.
    stamp.fileId = Join(info.nFileIndexHigh, info.nFileIndexLow) ^ (static_cast<std::uint64_t>(info.dwVolumeSerialNumber) << 40);
    return stamp;
}

bool ReadFileAt(const std::string& path, std::uint64_t offset, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    FileHandle file = OpenShared(path);
    if (!file) return false;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    // Moving beyond the end of the file is no error; the first read then delivers nothing and the
    // result is true with empty bytes.
    if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN)) return false;
    bytes.resize(maxBytes);
    std::size_t got = 0;
    while (got < maxBytes) {
        // Read in pieces of at most 1 MiB, which also keeps the request within the DWORD that
        // ReadFile takes.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(maxBytes - got, 1u << 20));
        DWORD n = 0;
        if (!ReadFile(file.get(), bytes.data() + got, want, &n, nullptr)) {
            bytes.clear();
            return false;
        }
        // A successful read of no bytes is the end of the file. Asking for 50 bytes at offset 100
        // of a 120-byte file gives 20 bytes and true.
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
    return true;
}

std::string RoamingAppData() {
    // SHGetFolderPathW needs nothing beyond shell32, which the agent loads already.
    wchar_t buffer[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)) && buffer[0])
        return Narrow(buffer, wcslen(buffer));
    // Only when the shell gives no folder is the environment asked; a value that does not fit the
    // buffer is treated as missing.
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? Narrow(buffer, n) : std::string();
}

std::string LocalAppData() {
    wchar_t buffer[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)) && buffer[0])
        return Narrow(buffer, wcslen(buffer));
    const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? Narrow(buffer, n) : std::string();
}

bool IsNetworkPath(const std::string& path) {
    // Two leading slashes of either kind mark a network path by its form alone, without asking the
    // system.
    if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/')) return true;
    if (path.size() < 2 || path[1] != ':') return false;
    const wchar_t root[] = {static_cast<wchar_t>(path[0]), L':', L'\\', 0};
    // A drive letter may be mapped to a share, which only the system knows. The root needs its
    // trailing backslash, so "Z:\folder" is asked about as "Z:\".
    return GetDriveTypeW(root) == DRIVE_REMOTE;
}

// Goes through UTF-16, since Windows has no direct conversion between two code pages.
std::string AnsiToUtf8(const std::string& bytes) { return Narrow(Wide(bytes, CP_ACP)); }

bool FitsAnsi(const std::string& utf8) {
    const std::wstring text = Wide(utf8);
    // An empty text fits, but the conversion below reports 0 for it, which would look like a
    // failure.
    if (text.empty()) return true;
    BOOL lost = FALSE;
    // No best fit: "Ł" must not pass as "L". UTF-8 as the ANSI code page (Windows' beta option) takes no flags.
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    // No output buffer is given: the call only measures and sets lost when a character has no
    // counterpart. For UTF-8 that pointer has to be null, or the call fails.
    const int n = WideCharToMultiByte(CP_ACP, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      GetACP() == CP_UTF8 ? nullptr : &lost);
    return n > 0 && !lost;
}

std::vector<FoundFile> FindFiles(const std::string& pattern, std::size_t limit) {
    std::vector<FoundFile> found;
    WIN32_FIND_DATAW data{};
    Unique<FindTraits> search(FindFirstFileW(Wide(pattern).c_str(), &data));
    if (!search) return found;
    do {
        found.push_back({NarrowZ(data.cFileName), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (found.size() < limit && FindNextFileW(search.get(), &data));
    return found;
}

int CompareLocale(const char* a, const char* b) {
    // Returns CompareStringW's own numbers: 1 for less, 2 for equal, 3 for greater and 0 for
    // failure, so equal is not 0 as it is with strcmp. The -1 lengths mean NUL-terminated text.
    return CompareStringW(LOCALE_USER_DEFAULT, 0, Wide(a).c_str(), -1, Wide(b).c_str(), -1);
}

bool HighContrastOn() {
    HIGHCONTRASTA contrast{};
    // The call fails unless the structure states its own size.
    contrast.cbSize = sizeof contrast;
    return SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

namespace {

struct EnumCall {
    WindowVisitor visit;
    void* context;
};

// A named callback: lambdas do not convert to the 32-bit stdcall function pointer EnumWindows wants.
BOOL CALLBACK EnumThunk(HWND hwnd, LPARAM lParam) {
    // EnumWindows hands through a single value, so the visitor and its context travel together
    // behind this pointer. Returning FALSE ends the enumeration.
    const auto& call = *reinterpret_cast<const EnumCall*>(lParam);
    return call.visit(reinterpret_cast<Window>(hwnd), call.context) ? TRUE : FALSE;
}

}  // namespace

void EnumTopWindows(WindowVisitor visit, void* context) {
    EnumCall call{visit, context};
    // EnumWindows returns only after the last callback, so the pointer to the local call stays
    // valid throughout.
    EnumWindows(EnumThunk, reinterpret_cast<LPARAM>(&call));
}

// count includes the NUL; a longer class name is cut, and 0 means failure.
int ReadClassName(Window window, char* buffer, int count) { return GetClassNameA(AsHwnd(window), buffer, count); }

void ReadWindowTitle(Window window, WindowTitle& title) {
    title.ansi.clear();
    title.utf8.clear();
    const int length = GetWindowTextLengthW(AsHwnd(window));
    // Covers an empty title as well as a window that is gone; both forms are already cleared, so
    // no earlier title is left in them.
    if (length <= 0) return;
    // The length may exceed the text; the title may also have grown since: what fits is read.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int n = GetWindowTextW(AsHwnd(window), text.data(), length + 1);
    // Shortened to what was really copied, so neither form ends in spare NULs.
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    // The conversion GetWindowTextA makes, done once here instead of a second read.
    title.ansi = Narrow(text, CP_ACP);
    title.utf8 = Narrow(text, CP_UTF8);
}

std::uint32_t WindowProcessId(Window window) {
    DWORD processId = 0;
    // A window that no longer exists has no thread, and the answer is 0.
    if (GetWindowThreadProcessId(AsHwnd(window), &processId) == 0) return 0;
    return processId;
}

Window FindClassWindow(const char* className, Window after) {
    // Searches the top-level windows only. A null after starts with the first; passing the window
    // found last goes on behind it, so repeated calls walk through all windows of the class.
    return reinterpret_cast<Window>(FindWindowExA(nullptr, AsHwnd(after), className, nullptr));
}

bool WindowExists(Window window) { return IsWindow(AsHwnd(window)) != FALSE; }

void SnapshotTraits::Close(Handle h) noexcept { CloseHandle(h); }

ProcessSnapshot TakeProcessSnapshot() {
    const auto& toolHelp = ToolHelp::Get();
    if (!toolHelp.createSnapshot) return {};
    HANDLE h = toolHelp.createSnapshot(TH32CS_SNAPPROCESS, 0);
    // The system reports failure as INVALID_HANDLE_VALUE, which is not null; turned into null
    // here, it fails the snapshot test in Walk.
    return ProcessSnapshot(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

std::string ProcessImagePath(std::uint32_t processId) {
    // The limited right is enough for the path and is also granted for many processes that refuse
    // the full query right.
    KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return {};
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    // size goes in as the buffer's capacity and comes back as the path's length without the NUL.
    if (!QueryFullProcessImageNameW(process.get(), 0, path.data(), &size)) return {};
    return Narrow(path.data(), size);
}

bool FirstProcess(const ProcessSnapshot& snapshot, ProcessEntry& entry) {
    return Walk(ToolHelp::Get().first, snapshot, entry);
}

bool NextProcess(const ProcessSnapshot& snapshot, ProcessEntry& entry) {
    return Walk(ToolHelp::Get().next, snapshot, entry);
}

}  // namespace plat
