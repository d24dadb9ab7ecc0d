// The packages under Wine. The per-user installer: silent install, the installed programs start, an install
// over a running agent closes it first, and the silent uninstaller removes everything it installed.
// The portable ZIP, unpacked: both programs start from the folder and find their files beside them.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <string>

namespace {

std::string g_installer;
std::string g_portable;

std::string WindowsPath(std::string path) {
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Folder(int csidl) {
    char path[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// Runs a command line and waits for it; the process's exit code, or -1.
int RunAndWait(const std::string& commandLine, DWORD waitMs = 60000) {
    std::string line = commandLine;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    CloseHandle(pi.hThread);
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(pi.hProcess, waitMs) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

bool Start(const std::string& program) {
    std::string line = "\"" + program + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

template <class Condition>
bool WaitFor(Condition condition, int ms = 15000) {
    for (int waited = 0; waited < ms; waited += 100) {
        if (condition()) return true;
        Sleep(100);
    }
    return condition();
}

HWND Agent() { return FindWindowA("MPerch", "MPerch"); }
HWND ConfigDialog() { return FindWindowA(nullptr, "M-Perch Configuration"); }

TEST(Installer, SilentInstallStartAndUninstall) {
    if (g_installer.empty()) GTEST_SKIP() << "no --installer given";
    ASSERT_TRUE(Exists(g_installer)) << g_installer;
    const std::string dir = Folder(CSIDL_LOCAL_APPDATA) + "\\Programs\\MailperchTest";
    const std::string menuLink = Folder(CSIDL_PROGRAMS) + "\\Mailperch\\M-Perch Configuration.lnk";
    const std::string startupLink = Folder(CSIDL_STARTUP) + "\\M-Perch.lnk";

    ASSERT_EQ(RunAndWait("\"" + g_installer + "\" /S /D=" + dir), 0);
    for (const char* file : {"MPerch.exe", "MPerch-Config.exe", "README.txt", "Uninstall.exe",
                             "MPerch-lang\\German.ini", "MPerch-lang\\French.ini"})
        EXPECT_TRUE(Exists(dir + "\\" + file)) << file;
    EXPECT_TRUE(Exists(menuLink));

    // The installed programs start: the agent's window appears, the dialog opens and closes.
    ASSERT_TRUE(Start(dir + "\\MPerch.exe"));
    ASSERT_TRUE(WaitFor([] { return Agent() != nullptr; }));
    ASSERT_TRUE(Start(dir + "\\MPerch-Config.exe"));
    ASSERT_TRUE(WaitFor([] { return ConfigDialog() != nullptr; }));
    PostMessageA(ConfigDialog(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([] { return ConfigDialog() == nullptr; }));

    // Installing over a running agent closes it first, through its window.
    ASSERT_EQ(RunAndWait("\"" + g_installer + "\" /S /D=" + dir), 0);
    EXPECT_EQ(Agent(), nullptr);

    // The uninstaller removes the Startup shortcut and everything it installed; the user's settings
    // stay when the silent uninstaller is not told otherwise.
    ASSERT_TRUE(Start(dir + "\\MPerch.exe"));
    ASSERT_TRUE(WaitFor([] { return Agent() != nullptr; }));
    CloseHandle(CreateFileA(startupLink.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    CloseHandle(CreateFileA((dir + "\\MPerch.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // The uninstaller copies itself away and runs the copy, so wait for its work rather than its exit.
    ASSERT_EQ(RunAndWait("\"" + dir + "\\Uninstall.exe\" /S"), 0);
    EXPECT_TRUE(WaitFor([&] { return !Exists(dir + "\\Uninstall.exe"); }));
    EXPECT_EQ(Agent(), nullptr);
    for (const char* file : {"MPerch.exe", "MPerch-Config.exe", "README.txt", "MPerch-lang"})
        EXPECT_FALSE(Exists(dir + "\\" + file)) << file;
    EXPECT_FALSE(Exists(menuLink));
    EXPECT_FALSE(Exists(startupLink));
    EXPECT_TRUE(Exists(dir + "\\MPerch.ini"));
    DeleteFileA((dir + "\\MPerch.ini").c_str());
    RemoveDirectoryA(dir.c_str());
}

TEST(Portable, UnpackedFolderRuns) {
    if (g_portable.empty()) GTEST_SKIP() << "no --portable given";
    const std::string dir = g_portable + "\\Mailperch";
    ASSERT_TRUE(Exists(dir + "\\MPerch-lang\\German.ini"));
    ASSERT_TRUE(Start(dir + "\\MPerch.exe"));
    ASSERT_TRUE(WaitFor([] { return Agent() != nullptr; }));
    ASSERT_TRUE(Start(dir + "\\MPerch-Config.exe"));
    ASSERT_TRUE(WaitFor([] { return ConfigDialog() != nullptr; }));
    // The dialog sees the running agent through its window, as it does beside an installed copy.
    ASSERT_TRUE(WaitFor([] { return FindWindowExA(ConfigDialog(), nullptr, nullptr, "Running") != nullptr; }));
    PostMessageA(ConfigDialog(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([] { return ConfigDialog() == nullptr; }));
    PostMessageA(Agent(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([] { return Agent() == nullptr; }));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--installer=", 0) == 0) g_installer = WindowsPath(arg.substr(12));
        if (arg.rfind("--portable=", 0) == 0) g_portable = WindowsPath(arg.substr(11));
    }
    return RUN_ALL_TESTS();
}
