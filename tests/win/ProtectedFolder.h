// A folder that refuses new files, as Program Files refuses a standard user's. Wine follows the Linux rights,
// so the folder loses its write permission there (started through Wine's start /unix); root passes over that,
// so it is made immutable too (chattr, which only root may do). Shared by the dialog's and the installer's tests.
#pragma once

#include <windows.h>

#include <string>

#include "StandIn.h"

class ProtectedFolder {
public:
    // `folder` ends with a backslash.
    explicit ProtectedFolder(const std::string& folder) : folder_(folder), unixFolder_(UnixPath(folder)) {
        Run("chmod a-w '" + unixFolder_ + "'; chattr +i '" + unixFolder_ + "'");
        Await(false);
    }
    ~ProtectedFolder() {
        Run("chattr -i '" + unixFolder_ + "'; chmod u+w '" + unixFolder_ + "'");
        Await(true);
    }
    // Whether a new file can be made in the folder now.
    bool Writable() const {
        const std::string probe = folder_ + "probe";
        HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        CloseHandle(file);
        DeleteFileA(probe.c_str());
        return true;
    }
    ProtectedFolder(const ProtectedFolder&) = delete;
    ProtectedFolder& operator=(const ProtectedFolder&) = delete;

private:
    // start /unix does not wait for the program: the callers wait for its effect, which on a loaded machine
    // (two Wine starts and a shell) has taken more than 5 s.
    void Await(bool writable) const {
        wintest::WaitFor([&] { return Writable() == writable; });
    }
    static std::string UnixPath(const std::string& folder) {
        using ToUnix = char*(CDECL*)(LPCWSTR);
        const auto toUnix = reinterpret_cast<ToUnix>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
        wchar_t wide[MAX_PATH] = {};
        MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, wide, MAX_PATH);
        char* unix = toUnix ? toUnix(wide) : nullptr;
        const std::string path = unix ? unix : "";
        if (unix) HeapFree(GetProcessHeap(), 0, unix);
        return path;
    }
    void Run(const std::string& script) const {
        PROCESS_INFORMATION pi{};
        if (unixFolder_.empty() ||
            !wintest::CreateProcessTrying("start.exe /unix /bin/sh -c \"" + script + "\"", pi))
            return;
        WaitForSingleObject(pi.hProcess, 10000);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    std::string folder_;
    std::string unixFolder_;
};
