// Win32 side of the platform layer.
#include "Plat.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstring>

namespace plat {

namespace {

HWND AsHwnd(Window window) { return reinterpret_cast<HWND>(window); }

struct FindTraits {
    using Handle = HANDLE;
    static Handle Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { FindClose(h); }
};

// Tool Help is looked up by name, not imported, so the programs still load where kernel32 lacks it.
struct ToolHelp {
    using Snapshot = HANDLE(WINAPI*)(DWORD, DWORD);
    using Walk = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32*);
    Snapshot createSnapshot = nullptr;
    Walk first = nullptr;
    Walk next = nullptr;

    static const ToolHelp& Get() {
        static const ToolHelp functions = [] {
            ToolHelp t;
            if (HMODULE kernel = GetModuleHandleA("kernel32.dll")) {
                t.createSnapshot = reinterpret_cast<Snapshot>(
                    reinterpret_cast<void*>(GetProcAddress(kernel, "CreateToolhelp32Snapshot")));
                t.first = reinterpret_cast<Walk>(reinterpret_cast<void*>(GetProcAddress(kernel, "Process32First")));
                t.next = reinterpret_cast<Walk>(reinterpret_cast<void*>(GetProcAddress(kernel, "Process32Next")));
            }
            return t;
        }();
        return functions;
    }
};

bool Walk(ToolHelp::Walk step, const ProcessSnapshot& snapshot, ProcessEntry& entry) {
    if (!step || !snapshot) return false;
    PROCESSENTRY32 record{};
    record.dwSize = sizeof record;
    if (!step(snapshot.get(), &record)) return false;
    entry.processId = record.th32ProcessID;
    static_assert(sizeof entry.exeFile == sizeof record.szExeFile);
    std::memcpy(entry.exeFile, record.szExeFile, sizeof entry.exeFile);
    return true;
}

}  // namespace

std::string ModuleFileName() {
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n < MAX_PATH ? n : MAX_PATH);
}

std::uint32_t ProfileInt(const char* section, const char* key, std::int32_t def, const std::string& path) {
    return GetPrivateProfileIntA(section, key, def, path.c_str());
}

std::string ProfileString(const char* section, const char* key, const std::string& def, const std::string& path,
                          std::size_t bufferSize) {
    std::string buffer(bufferSize, '\0');
    const DWORD n = GetPrivateProfileStringA(section, key, def.c_str(), buffer.data(),
                                             static_cast<DWORD>(bufferSize), path.c_str());
    buffer.resize(n < bufferSize ? n : 0);
    return buffer;
}

bool ProfileWrite(const char* section, const char* key, const std::string& value, const std::string& path) {
    // Windows refuses to write a read-only file; Wine run by root would write it all the same.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    return WritePrivateProfileStringA(section, key, value.c_str(), path.c_str()) != FALSE;
}

std::vector<FoundFile> FindFiles(const std::string& pattern, std::size_t limit) {
    std::vector<FoundFile> found;
    WIN32_FIND_DATAA data{};
    Unique<FindTraits> search(FindFirstFileA(pattern.c_str(), &data));
    if (!search) return found;
    do {
        found.push_back({data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (found.size() < limit && FindNextFileA(search.get(), &data));
    return found;
}

int CompareLocale(const char* a, const char* b) { return CompareStringA(LOCALE_USER_DEFAULT, 0, a, -1, b, -1); }

bool HighContrastOn() {
    HIGHCONTRASTA contrast{};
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
    const auto& call = *reinterpret_cast<const EnumCall*>(lParam);
    return call.visit(reinterpret_cast<Window>(hwnd), call.context) ? TRUE : FALSE;
}

}  // namespace

void EnumTopWindows(WindowVisitor visit, void* context) {
    EnumCall call{visit, context};
    EnumWindows(EnumThunk, reinterpret_cast<LPARAM>(&call));
}

int ReadClassName(Window window, char* buffer, int count) { return GetClassNameA(AsHwnd(window), buffer, count); }

namespace {

std::string FromWide(const std::wstring& text, UINT codePage) {
    if (text.empty()) return {};
    const int wideLength = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(codePage, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), wideLength, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

std::string AnsiToUtf8(const std::string& ansi) {
    if (ansi.empty()) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
    return FromWide(wide, CP_UTF8);
}

void ReadWindowTitle(Window window, WindowTitle& title) {
    title.ansi.clear();
    title.utf8.clear();
    const int length = GetWindowTextLengthW(AsHwnd(window));
    if (length <= 0) return;
    // The length may exceed the text; the title may also have grown since: what fits is read.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int n = GetWindowTextW(AsHwnd(window), text.data(), length + 1);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    // The conversion GetWindowTextA makes, done once here instead of a second read.
    title.ansi = FromWide(text, CP_ACP);
    title.utf8 = FromWide(text, CP_UTF8);
}

std::uint32_t WindowProcessId(Window window) {
    DWORD processId = 0;
    if (GetWindowThreadProcessId(AsHwnd(window), &processId) == 0) return 0;
    return processId;
}

Window FindClassWindow(const char* className, Window after) {
    return reinterpret_cast<Window>(FindWindowExA(nullptr, AsHwnd(after), className, nullptr));
}

bool WindowExists(Window window) { return IsWindow(AsHwnd(window)) != FALSE; }

void SnapshotTraits::Close(Handle h) noexcept { CloseHandle(h); }

ProcessSnapshot TakeProcessSnapshot() {
    const auto& toolHelp = ToolHelp::Get();
    if (!toolHelp.createSnapshot) return {};
    HANDLE h = toolHelp.createSnapshot(TH32CS_SNAPPROCESS, 0);
    return ProcessSnapshot(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

bool FirstProcess(const ProcessSnapshot& snapshot, ProcessEntry& entry) {
    return Walk(ToolHelp::Get().first, snapshot, entry);
}

bool NextProcess(const ProcessSnapshot& snapshot, ProcessEntry& entry) {
    return Walk(ToolHelp::Get().next, snapshot, entry);
}

}  // namespace plat
