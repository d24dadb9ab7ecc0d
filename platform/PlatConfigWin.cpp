// Win32 side of the configuration program's platform needs.
#include "PlatConfig.h"

#include <cstring>

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "PlatWinText.h"
#include "WinHandles.h"

namespace plat {

namespace {

using UniqueKey = RegKey;

// The two roots are predefined handles that are always open, so they are used as they are and not
// put into a UniqueKey.
HKEY RootOf(Hive hive) { return hive == Hive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// The other view is the one a program of the other bitness sees; on a 32-bit Windows both flags are ignored.
REGSAM ViewFlag(RegistryView view) {
    if (view == RegistryView::Own) return 0;
    // A 64-bit build asks for the 32-bit view, where 32-bit programs keep their HKLM\SOFTWARE
    // entries; a 32-bit build asks for the 64-bit one.
    return Is64BitBuild() ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
}

// Gives an empty UniqueKey when the key is missing or access is denied; the callers test it before
// they touch the value.
UniqueKey OpenKey(Hive hive, const std::string& path, RegistryView view) {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(RootOf(hive), Wide(path).c_str(), 0, KEY_READ | ViewFlag(view), &raw) != ERROR_SUCCESS) return {};
    return UniqueKey(raw);
}

// A value of one of the wanted types, as raw bytes; false when missing or of another type.
bool ReadValue(HKEY key, const char* name, std::initializer_list<DWORD> types, std::vector<std::uint8_t>& data) {
    DWORD type = 0;
    DWORD size = 0;
    const std::wstring valueName = Wide(name);
    // The first query passes no buffer and only learns the type and the size in bytes, so a value
    // of an unwanted type is turned away before its data is fetched.
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    bool wanted = false;
    for (DWORD t : types) wanted |= t == type;
    if (!wanted) return false;
    data.assign(size, 0);
    // A value of zero bytes is a success with empty data; there is nothing left to fetch, and an
    // empty vector has no buffer to offer.
    if (size == 0) return true;
    // The value may change between the two queries. If it has grown, the buffer is too small, the
    // call fails and the value counts as missing.
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return false;
    // The second query set size to the bytes it really delivered, so a value that has shrunk
    // leaves no zero padding behind.
    data.resize(size);
    return true;
}

}  // namespace

std::vector<std::string> RegistrySubkeys(Hive hive, const std::string& path, RegistryView view) {
    std::vector<std::string> names;
    UniqueKey key = OpenKey(hive, path, view);
    if (!key) return names;
    for (DWORD i = 0;; ++i) {
        // A registry key name has at most 255 characters, so with the NUL it always fits.
        wchar_t name[256];
        // The call reads length as the buffer's capacity and overwrites it with the name's length,
        // so it has to be set again for each subkey.
        DWORD length = sizeof name / sizeof name[0];
        // Any failure ends the list, not just the one for no more items; the names gathered so far
        // are still returned.
        if (RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.push_back(Narrow(name, length));
    }
    return names;
}

std::string RegistryString(Hive hive, const std::string& path, const char* name, RegistryView view) {
    UniqueKey key = OpenKey(hive, path, view);
    std::vector<std::uint8_t> data;
    if (!key || !ReadValue(key.get(), name, {REG_SZ, REG_EXPAND_SZ}, data)) return {};
    // A stored string need not end with its NUL, nor have an even size.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    // An odd last byte is dropped by the division: 7 bytes give 3 characters. Copying the bytes
    // also avoids reading wchar_t through a pointer to byte data.
    std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    // When no NUL is found, find gives npos and substr keeps the whole text.
    return Narrow(text.substr(0, text.find(L'\0')));
}

// Reads the program's own registry view. A stored value of zero bytes and a missing one both come
// back empty, so a caller cannot tell them apart.
std::vector<std::uint8_t> RegistryBinary(Hive hive, const std::string& path, const char* name) {
    UniqueKey key = OpenKey(hive, path, RegistryView::Own);
    std::vector<std::uint8_t> data;
    if (!key || !ReadValue(key.get(), name, {REG_BINARY}, data)) return {};
    return data;
}

bool WriteRegistryBinary(Hive hive, const std::string& path, const char* name, const std::vector<std::uint8_t>& data) {
    HKEY raw = nullptr;
    // Opens the key if it exists and creates it, with any missing parents, if not. Only the right
    // to set values is requested, so the handle cannot be used to read.
    if (RegCreateKeyExW(RootOf(hive), Wide(path).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr) !=
        ERROR_SUCCESS)
        return false;
    UniqueKey key(raw);
    return RegSetValueExW(key.get(), Wide(name).c_str(), 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size())) ==
           ERROR_SUCCESS;
}

// The shell allocates the item list and the caller has to free it with the shell's allocator. That
// is why the allocator is fetched first: once a list exists, there is a way to release it.
std::string ShellFolder(int csidl) {
    IMalloc* rawMalloc = nullptr;
    if (FAILED(SHGetMalloc(&rawMalloc)) || !rawMalloc) return {};
    ComPtr<IMalloc> allocator(rawMalloc);

    LPITEMIDLIST rawList = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &rawList)) || !rawList) return {};
    std::string path;
    {
        wchar_t buffer[MAX_PATH] = {};
        // A folder with no place in the file system has no path; the call then fails and path
        // stays empty, but the list is still freed below.
        if (SHGetPathFromIDListW(rawList, buffer)) path = NarrowZ(buffer);
    }
    allocator.get()->Free(rawList);
    return path;
}

std::string EnvironmentVariable(const char* name) {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(Wide(name).c_str(), buffer, MAX_PATH);
    // On success n is the length without the NUL; when the buffer is too small it is the size
    // needed, which is above the limit. A value of more than 259 characters is therefore treated
    // as not set.
    return n > 0 && n < MAX_PATH ? Narrow(buffer, n) : std::string();
}

bool FolderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::string& path) {
    const std::wstring wide = Wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // A name with wildcards would list some other file.
    if (wide.find_first_of(L"*?") != std::wstring::npos) return false;
    // Reading the attributes can fail for a file that exists, for instance one the system holds
    // locked. The folder's listing can still name it, so it is asked before the answer is no.
    WIN32_FIND_DATAW found{};
    const Unique<FindTraits> search(FindFirstFileW(wide.c_str(), &found));
    // The handle is tested first because found is filled in only when the search succeeded.
    return search && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool RemoveFile(const std::string& path) { return DeleteFileW(Wide(path).c_str()) != FALSE; }

bool Is64BitBuild() { return sizeof(void*) == 8; }

namespace {

ComPtr<IShellLinkW> NewShellLink() {
    IShellLinkW* raw = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&raw))))
        return {};
    return ComPtr<IShellLinkW>(raw);
}

// Asks the same link object for its file side. QueryInterface adds a reference of its own, so link
// and file are released independently of each other.
ComPtr<IPersistFile> FileOf(const ComPtr<IShellLinkW>& link) {
    IPersistFile* raw = nullptr;
    if (FAILED(link.get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&raw)))) return {};
    return ComPtr<IPersistFile>(raw);
}

}  // namespace

bool CreateShellLink(const std::string& target, const std::string& linkFile, const std::string& description) {
    ComPtr<IShellLinkW> link = NewShellLink();
    if (!link) return false;
    link.get()->SetPath(Wide(target).c_str());
    link.get()->SetDescription(Wide(description).c_str());
    ComPtr<IPersistFile> file = FileOf(link);
    if (!file) return false;
    // Save writes the object's present state, so the target and the description have to be set
    // before this call.
    return SUCCEEDED(file.get()->Save(Wide(linkFile).c_str(), TRUE));
}

std::string ShellLinkTarget(const std::string& linkFile) {
    ComPtr<IShellLinkW> link = NewShellLink();
    if (!link) return {};
    ComPtr<IPersistFile> file = FileOf(link);
    // The link object starts out empty; GetPath below has something to tell only after Load has
    // filled it.
    if (!file || FAILED(file.get()->Load(Wide(linkFile).c_str(), STGM_READ))) return {};
    // The stored path as written, so a moved target still names the folder it was made for.
    wchar_t path[MAX_PATH] = {};
    // Compared with S_OK and not tested with SUCCEEDED, because GetPath answers S_FALSE, which is
    // a success code, when the link has no path.
    if (link.get()->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH) != S_OK) return {};
    return NarrowZ(path);
}

namespace {

std::string SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // text, hence the cast; LocalFree releases it. Inserts are ignored because some system texts
    // hold placeholders such as %1 and no arguments are given here.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = n > 0 && text ? Narrow(text, n) : std::string();
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    // A code without a system text still gives the user something to report: 1234 becomes "Error
    // 1234".
    if (message.empty()) message = "Error " + std::to_string(error);
    return message;
}

}  // namespace

bool ReplaceWithFile(const std::string& replacement, const std::string& target) {
    const std::wstring from = Wide(replacement), to = Wide(target);
    const DWORD attributes = GetFileAttributesW(to.c_str());
    // Windows refuses to replace a read-only file; Wine run by root would replace it all the same.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    {
        // The new file's data reaches the disk before it takes the old one's name.
        FileHandle file(CreateFileW(from.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        // The handle is closed at the end of this block. It must not stay open into the
        // replacement below, since it shares the file for reading only and would block the
        // renaming.
        if (!file || !FlushFileBuffers(file.get())) return false;
    }
    // Failing to merge attributes or permissions does not stop the replacement.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return true;
    // No old file (or it went meanwhile): the new one is moved into place.
    if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

std::uint32_t OwnProcessId() { return GetCurrentProcessId(); }

ProgramStart StartProgram(const std::string& path, Window owner) {
    const std::wstring file = Wide(path);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // SEE_MASK_NOASYNC makes the call wait until the start is settled, so the result does not
    // depend on the calling thread staying alive or pumping messages.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.hwnd = reinterpret_cast<HWND>(owner);
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    ProgramStart result;
    if (ShellExecuteExW(&info)) {
        result.started = true;
        return result;
    }
    // Read at once, because later system calls, those in SystemMessage included, may overwrite the
    // thread's last error.
    result.error = GetLastError();
    result.message = SystemMessage(result.error);
    return result;
}

CloseReply AskToClose(Window window, std::uint32_t timeoutMs) {
    HWND hwnd = reinterpret_cast<HWND>(window);
    if (!IsWindow(hwnd)) return CloseReply::Gone;
    DWORD_PTR result = 0;
    // Answered means that the window procedure returned, not that the window is closed: a program
    // may handle WM_CLOSE by refusing or by asking its user first. The reply value itself is not
    // used.
    if (SendMessageTimeoutW(hwnd, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG | SMTO_NORMAL, timeoutMs, &result)) return CloseReply::Answered;
    // Zero covers a timeout, a hung thread and a window destroyed while waiting; looking at the
    // window again separates the last case from the others.
    return IsWindow(hwnd) ? CloseReply::NoAnswer : CloseReply::Gone;
}

bool HotkeyFree(std::uint32_t modifiers, std::uint32_t virtualKey) {
    // An id of the application range that nothing else in this program registers.
    constexpr int kProbeId = 0xBFF0;
    // Registering is the test itself: it fails when the combination is taken. With no window the
    // hot key belongs to the calling thread, so the same thread has to unregister it.
    if (!RegisterHotKey(nullptr, kProbeId, modifiers | 0x4000 /* MOD_NOREPEAT */, virtualKey)) return false;
    // Given back at once, or this probe would itself keep the combination from the program that
    // wants it.
    UnregisterHotKey(nullptr, kProbeId);
    return true;
}

}  // namespace plat
