// The packages under Wine. The per-user installer: silent install, the installed programs start, its last page
// starts the agent and makes the Startup shortcut, an update over a running agent leaves Thunderbird as it is
// and starts the agent again, a file in use stops an update before it changes anything, and the uninstaller
// removes what it installed and nothing of the user's.
// The portable ZIP, unpacked: both programs start from the folder and find their files beside them.
#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>
#include <shlobj.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ProtectedFolder.h"
#include "StandIn.h"
#include "version.h"

namespace {

using wintest::WaitFor;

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
    PROCESS_INFORMATION pi{};
    if (!wintest::CreateProcessTrying(commandLine, pi)) return -1;
    CloseHandle(pi.hThread);
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(pi.hProcess, waitMs) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

bool Start(const std::string& program) {
    PROCESS_INFORMATION pi{};
    if (!wintest::CreateProcessTrying("\"" + program + "\"", pi)) return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

HWND Agent() { return FindWindowA("MPerch", "MPerch"); }
HWND ConfigDialog() { return FindWindowA(nullptr, "M-Perch Configuration"); }
DWORD ProcessOf(HWND window) {
    DWORD pid = 0;
    if (window) GetWindowThreadProcessId(window, &pid);
    return pid;
}

std::string Lower(std::string text) {
    CharLowerA(text.data());
    return text;
}

// The program file of the process that owns the window, or "".
std::string ProgramOf(HWND window) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ProcessOf(window));
    if (!process) return {};
    char path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    const bool ok = QueryFullProcessImageNameA(process, 0, path, &size) != FALSE;
    CloseHandle(process);
    return ok ? std::string(path) : std::string();
}

std::string Here() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string here = path;
    return here.substr(0, here.rfind('\\') + 1);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
void WriteAll(const std::string& path, const std::string& text, bool append = false) {
    std::ofstream(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc)) << text;
}
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Mailperch";
constexpr const char* kApprovedKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";

bool RegistryValue(const char* key, const char* name, std::string* text = nullptr, DWORD* number = nullptr) {
    BYTE data[1024] = {};
    DWORD size = sizeof data, type = 0;
    if (RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, &type, data, &size) != ERROR_SUCCESS) return false;
    if (text && type == REG_SZ) *text = reinterpret_cast<const char*>(data);
    if (number && type == REG_DWORD) *number = *reinterpret_cast<const DWORD*>(data);
    return true;
}
void SetApproved(const char* link) {
    const BYTE on[12] = {2};
    RegSetKeyValueA(HKEY_CURRENT_USER, kApprovedKey, link, REG_BINARY, on, sizeof on);
}

// A shortcut as the configuration program writes it.
bool MakeShortcut(const std::string& link, const std::string& target) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkA* shellLink = nullptr;
    bool ok = false;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&shellLink)))) {
        IPersistFile* file = nullptr;
        shellLink->SetPath(target.c_str());
        if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            const std::wstring wide(link.begin(), link.end());
            ok = SUCCEEDED(file->Save(wide.c_str(), TRUE));
            file->Release();
        }
        shellLink->Release();
    }
    CoUninitialize();
    return ok;
}

// What a shortcut holds: the program, its arguments, its description ("" each when it cannot be read).
struct Link {
    std::string target, arguments, description;
};
Link ReadLink(const std::string& path) {
    Link link;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkA* shellLink = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&shellLink)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            const std::wstring wide(path.begin(), path.end());
            char text[MAX_PATH] = {};
            if (SUCCEEDED(file->Load(wide.c_str(), STGM_READ))) {
                if (shellLink->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH) == S_OK) link.target = text;
                text[0] = 0;
                if (SUCCEEDED(shellLink->GetArguments(text, MAX_PATH))) link.arguments = text;
                text[0] = 0;
                if (SUCCEEDED(shellLink->GetDescription(text, MAX_PATH))) link.description = text;
            }
            file->Release();
        }
        shellLink->Release();
    }
    CoUninitialize();
    return link;
}

// The images of a program's first icon group (the one Explorer shows for it: names come before numbers, in
// order), each as its bytes.
struct FirstName {
    WORD id = 0;
    char name[64] = {};
};
BOOL CALLBACK FirstGroup(HMODULE, LPCSTR, LPSTR name, LONG_PTR out) {
    auto& first = *reinterpret_cast<FirstName*>(out);
    if (IS_INTRESOURCE(name))
        first.id = LOWORD(reinterpret_cast<ULONG_PTR>(name));
    else
        lstrcpynA(first.name, name, sizeof first.name);
    return FALSE;
}
std::vector<std::string> IconImages(const std::string& program) {
    std::vector<std::string> images;
    HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return images;
    FirstName first;
    EnumResourceNamesA(module, MAKEINTRESOURCEA(14), FirstGroup, reinterpret_cast<LONG_PTR>(&first));
    const LPCSTR group = first.name[0] ? first.name : first.id ? MAKEINTRESOURCEA(first.id) : nullptr;
    HRSRC info = group ? FindResourceA(module, group, MAKEINTRESOURCEA(14)) : nullptr;
    const auto* dir = info ? static_cast<const BYTE*>(LockResource(LoadResource(module, info))) : nullptr;
    if (dir) {
        const WORD count = *reinterpret_cast<const WORD*>(dir + 4);
        for (WORD i = 0; i < count; ++i) {
            const WORD id = *reinterpret_cast<const WORD*>(dir + 6 + i * 14 + 12);
            HRSRC image = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3));
            if (!image) continue;
            images.emplace_back(static_cast<const char*>(LockResource(LoadResource(module, image))),
                                SizeofResource(module, image));
        }
    }
    FreeLibrary(module);
    return images;
}

// An installed copy in a folder of its own, removed again at the end whatever the test left.
struct Installed {
    std::string dir = Folder(CSIDL_LOCAL_APPDATA) + "\\Programs\\MailperchTest";
    std::string startupLink = Folder(CSIDL_STARTUP) + "\\M-Perch.lnk";

    int Install(const char* extra = "") const {
        return RunAndWait("\"" + g_installer + "\" " + extra + "/D=" + dir);
    }
    // In place (_?=), so that the exit code is the uninstaller's own.
    int Uninstall() const { return RunAndWait("\"" + dir + "\\Uninstall.exe\" /S _?=" + dir); }
    ~Installed() {
        for (HWND w : {Agent(), ConfigDialog()})
            if (w) PostMessageA(w, WM_CLOSE, 0, 0);
        WaitFor([] { return !Agent() && !ConfigDialog(); });
        // An agent that closes shows the Thunderbird it hid and leaves it running: no later test may find it.
        wintest::EndProcessesNamed("thunderbird.exe");
        RunAndWait("\"" + dir + "\\Uninstall.exe\" /S _?=" + dir);
        for (const char* f : {"Uninstall.exe", "MPerch.ini", "MPerch-lang\\Own.ini", "tb\\thunderbird.exe", "MPerch-Guide.txt"})
            DeleteFileA((dir + "\\" + f).c_str());
        for (const char* d : {"\\MPerch-lang", "\\tb", ""}) RemoveDirectoryA((dir + d).c_str());
        DeleteFileA(startupLink.c_str());
        RegDeleteKeyValueA(HKEY_CURRENT_USER, kApprovedKey, "M-Perch.lnk");
    }
};

// The top-level windows of a process, "class|title" a line, for a failure's message.
std::string WindowsOf(DWORD pid) {
    std::string out;
    for (HWND w = FindWindowExA(nullptr, nullptr, nullptr, nullptr); w; w = FindWindowExA(nullptr, w, nullptr, nullptr)) {
        char cls[64] = {}, title[128] = {};
        GetClassNameA(w, cls, sizeof cls);
        GetWindowTextA(w, title, sizeof title);
        if (ProcessOf(w) == pid) out += std::string(cls) + "|" + title + "\n";
    }
    return out;
}

// A file held open as Windows holds a running program's file: others may read it, not write or delete it.
struct Held {
    HANDLE file;
    explicit Held(const std::string& path)
        : file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~Held() {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

// The stand-in's window, by its class.
HWND Thunderbird() { return FindWindowA("MozillaWindowClass", nullptr); }
// The stand-in's processes.
int StandIns() { return wintest::ProcessesNamed("thunderbird.exe"); }
void EndThunderbird() { wintest::EndProcessesNamed("thunderbird.exe"); }

// The agent of the installed copy, with Thunderbird (the stand-in) started hidden by it.
void StartAgentWithHiddenThunderbird(const Installed& copy) {
    EndThunderbird();
    CreateDirectoryA((copy.dir + "\\tb").c_str(), nullptr);
    ASSERT_TRUE(CopyFileA((Here() + "standin\\thunderbird.exe").c_str(), (copy.dir + "\\tb\\thunderbird.exe").c_str(), FALSE))
        << GetLastError();
    WriteAll(copy.dir + "\\MPerch.ini", "[M-Perch]\r\nThunderbirdPath=" + copy.dir + "\\tb\\\r\nOnStart=2\r\nOnMPClose=0\r\n");
    ASSERT_TRUE(Start(copy.dir + "\\MPerch.exe"));
    ASSERT_TRUE(WaitFor([] { return Agent() && Thunderbird() && !IsWindowVisible(Thunderbird()); }));
}

TEST(Installer, SilentInstallStartAndUninstall) {
    if (g_installer.empty()) GTEST_SKIP() << "no --installer given";
    ASSERT_TRUE(Exists(g_installer)) << g_installer;
    const std::string dir = Folder(CSIDL_LOCAL_APPDATA) + "\\Programs\\MailperchTest";
    const std::string menu = Folder(CSIDL_PROGRAMS) + "\\Mailperch\\";
    const std::string startupLink = Folder(CSIDL_STARTUP) + "\\M-Perch.lnk";

    ASSERT_EQ(RunAndWait("\"" + g_installer + "\" /S /D=" + dir), 0);
    for (const char* file : {"MPerch.exe", "MPerch-Config.exe", "README.txt", "MPerch-Guide.txt", "Uninstall.exe",
                             "MPerch-lang\\German.ini", "MPerch-lang\\French.ini", "MPerch-lang\\Russian.ini",
                             "MPerch-lang\\Chinese (Simplified).ini"})
        EXPECT_TRUE(Exists(dir + "\\" + file)) << file;
    // The Start menu: the agent, the configuration, the guide and the uninstaller.
    const struct {
        const char* link;
        std::string target;
    } entries[] = {{"M-Perch.lnk", dir + "\\MPerch.exe"},
                   {"M-Perch Configuration.lnk", dir + "\\MPerch-Config.exe"},
                   {"User guide.lnk", dir + "\\MPerch-Guide.txt"},
                   {"Uninstall Mailperch.lnk", dir + "\\Uninstall.exe"}};
    for (const auto& entry : entries) EXPECT_EQ(Lower(ReadLink(menu + entry.link).target), Lower(entry.target)) << entry.link;
    // The installed README speaks of an installed copy; the guide is the text of the user guide.
    const std::string readme = ReadAll(dir + "\\README.txt");
    EXPECT_NE(readme.find("installed copy"), std::string::npos) << readme;
    EXPECT_EQ(readme.find("unpack"), std::string::npos) << readme;
    const std::string guide = ReadAll(dir + "\\MPerch-Guide.txt");
    EXPECT_EQ(guide.rfind("\xEF\xBB\xBF" "MAILPERCH USER GUIDE\r\n", 0), 0u) << guide.substr(0, 80);
    EXPECT_NE(guide.find("SmartScreen"), std::string::npos);
    EXPECT_EQ(guide.find("]("), std::string::npos) << "a link left in Markdown";
    // The installer's restart switch runs no agent of its own, and its exit code says what it could not start.
    EXPECT_EQ(RunAndWait("\"" + dir + "\\MPerch.exe\" /StartAgent \"" + dir + "\\none.exe\"", 20000), 2);
    EXPECT_EQ(RunAndWait("\"" + dir + "\\MPerch.exe\" /StartAgent", 20000), 3);
    EXPECT_EQ(Agent(), nullptr);
    // The entry in "Apps": the one version of the resources, and a size.
    std::string version;
    DWORD size = 0;
    EXPECT_TRUE(RegistryValue(kUninstallKey, "DisplayVersion", &version));
    EXPECT_EQ(version, MPERCH_VERSION_TEXT);
    EXPECT_TRUE(RegistryValue(kUninstallKey, "EstimatedSize", nullptr, &size));
    EXPECT_GT(size, 100u) << "KB";
    // The agent's own icon, and the support links lead to the guide.
    std::string icon, help, about;
    EXPECT_TRUE(RegistryValue(kUninstallKey, "DisplayIcon", &icon));
    EXPECT_EQ(Lower(icon), Lower(dir + "\\MPerch.exe,0"));
    EXPECT_TRUE(RegistryValue(kUninstallKey, "HelpLink", &help));
    EXPECT_TRUE(RegistryValue(kUninstallKey, "URLInfoAbout", &about));
    EXPECT_EQ(Lower(help), Lower(dir + "\\MPerch-Guide.txt"));
    EXPECT_EQ(about, help);
    // The installer and the uninstaller carry the agent's own icon, every image of it.
    const std::vector<std::string> agentIcon = IconImages(dir + "\\MPerch.exe");
    EXPECT_EQ(agentIcon.size(), 5u);
    for (const std::string& program : {g_installer, dir + "\\Uninstall.exe"})
        EXPECT_EQ(IconImages(program), agentIcon) << program;
    EXPECT_NE(g_installer.find("Mailperch-" MPERCH_VERSION_TEXT "-"), std::string::npos) << g_installer;

    // The installed programs start: the agent's window appears, the dialog opens and closes.
    ASSERT_TRUE(Start(dir + "\\MPerch.exe"));
    ASSERT_TRUE(WaitFor([] { return Agent() != nullptr; }));
    ASSERT_TRUE(Start(dir + "\\MPerch-Config.exe"));
    ASSERT_TRUE(WaitFor([] { return ConfigDialog() != nullptr; }));
    PostMessageA(ConfigDialog(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([] { return ConfigDialog() == nullptr; }));

    // Installing over a running agent ends it and starts the new one.
    const DWORD before = ProcessOf(Agent());
    ASSERT_EQ(RunAndWait("\"" + g_installer + "\" /S /D=" + dir), 0);
    EXPECT_TRUE(WaitFor([&] { return Agent() && ProcessOf(Agent()) != before; }));

    // The uninstaller ends the agent and removes the Startup shortcut to this copy and everything it
    // installed; the user's settings stay when the silent uninstaller is not told otherwise.
    ASSERT_TRUE(MakeShortcut(startupLink, dir + "\\MPerch.exe"));
    CloseHandle(CreateFileA((dir + "\\MPerch.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // What the programs keep in the registry goes too.
    const DWORD shown = 1;
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Mailperch", "FirstStartShown", REG_DWORD, &shown, sizeof shown),
              ERROR_SUCCESS);
    // The uninstaller copies itself away and runs the copy, so wait for its work rather than its exit.
    ASSERT_EQ(RunAndWait("\"" + dir + "\\Uninstall.exe\" /S"), 0);
    // Its entry goes last, after Uninstall.exe.
    EXPECT_TRUE(WaitFor([&] { return !Exists(dir + "\\Uninstall.exe") && !RegistryValue(kUninstallKey, "DisplayName"); }));
    EXPECT_EQ(Agent(), nullptr);
    for (const char* file : {"MPerch.exe", "MPerch-Config.exe", "README.txt", "MPerch-Guide.txt", "MPerch-lang"})
        EXPECT_FALSE(Exists(dir + "\\" + file)) << file;
    for (const auto& entry : entries) EXPECT_FALSE(Exists(menu + entry.link)) << entry.link;
    EXPECT_FALSE(Exists(menu));
    EXPECT_FALSE(Exists(startupLink));
    HKEY kept = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Mailperch", 0, KEY_READ, &kept), ERROR_SUCCESS);
    if (kept) RegCloseKey(kept);
    EXPECT_FALSE(RegistryValue(kUninstallKey, "DisplayName"));
    EXPECT_TRUE(Exists(dir + "\\MPerch.ini"));
    DeleteFileA((dir + "\\MPerch.ini").c_str());
    RemoveDirectoryA(dir.c_str());
}

// The installer's window of that process (the one with the Next/Install/Finish button), or null.
HWND InstallerWindow(DWORD pid) {
    for (HWND w = FindWindowExA(nullptr, nullptr, "#32770", nullptr); w; w = FindWindowExA(nullptr, w, "#32770", nullptr))
        if (ProcessOf(w) == pid && GetDlgItem(w, IDOK)) return w;
    return nullptr;
}

struct ChildSearch {
    const char* text;
    HWND found;
};
BOOL CALLBACK FindChildWithText(HWND hwnd, LPARAM lParam) {
    auto& s = *reinterpret_cast<ChildSearch*>(lParam);
    char text[256] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    if (std::string(text) != s.text || !IsWindowVisible(hwnd)) return TRUE;
    s.found = hwnd;
    return FALSE;
}
// A shown control of the window, at any depth, by its text.
HWND ChildWithText(HWND window, const char* text) {
    ChildSearch s{text, nullptr};
    EnumChildWindows(window, FindChildWithText, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// The installer through its pages: Install on the folder page, then on the last page the two check boxes as
// the test finds them, set as asked, and Finish. Their states as found; the installer's exit code in `code`.
struct LastPage {
    bool startNow = false, withWindows = false;
};
LastPage InstallThroughThePages(const std::string& dir, bool withWindows, int& code) {
    LastPage found;
    code = -1;
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(wintest::CreateProcessTrying("\"" + g_installer + "\" /D=" + dir, pi)) << "error " << GetLastError();
    if (!pi.hProcess) return found;
    CloseHandle(pi.hThread);
    std::unique_ptr<void, void (*)(void*)> installer(pi.hProcess, [](void* p) {
        TerminateProcess(p, 1);
        CloseHandle(p);
    });
    HWND page = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (page = InstallerWindow(pi.dwProcessId)) != nullptr; })) << WindowsOf(pi.dwProcessId);
    if (!page) return found;
    PostMessageA(page, WM_COMMAND, IDOK, 0);
    HWND now = nullptr, windows = nullptr;
    EXPECT_TRUE(WaitFor([&] {
        now = ChildWithText(page, "Start M-Perch now");
        windows = ChildWithText(page, "Start M-Perch with Windows");
        return now && windows;
    })) << "no last page";
    if (!now || !windows) return found;
    found.startNow = SendMessageA(now, BM_GETCHECK, 0, 0) == BST_CHECKED;
    found.withWindows = SendMessageA(windows, BM_GETCHECK, 0, 0) == BST_CHECKED;
    SendMessageA(windows, BM_SETCHECK, withWindows ? BST_CHECKED : BST_UNCHECKED, 0);
    PostMessageA(page, WM_COMMAND, IDOK, 0);
    DWORD exitCode = static_cast<DWORD>(-1);
    if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &exitCode);
    code = static_cast<int>(exitCode);
    return found;
}

// The last page offers both, ticked: Finish starts the installed agent and makes the Startup shortcut the
// configuration dialog makes, switched on. Unticked, no shortcut. An update ticks "with Windows" only while this
// copy's shortcut is there and on, and starts no second agent beside the one it started again.
TEST(Installer, TheLastPageStartsMPerchAndMakesTheStartupShortcut) {
    if (g_installer.empty()) GTEST_SKIP() << "no --installer given";
    for (const bool withWindows : {true, false}) {
        SCOPED_TRACE(withWindows ? "with Windows" : "not with Windows");
        Installed copy;
        // Switched off in Task Manager before: "with Windows" switches it on, as the dialog does.
        const BYTE off[12] = {3};
        RegSetKeyValueA(HKEY_CURRENT_USER, kApprovedKey, "M-Perch.lnk", REG_BINARY, off, sizeof off);
        int code = 0;
        const LastPage page = InstallThroughThePages(copy.dir, withWindows, code);
        EXPECT_TRUE(page.startNow);
        EXPECT_TRUE(page.withWindows);
        EXPECT_EQ(code, 0);
        ASSERT_TRUE(WaitFor([] { return Agent() != nullptr; })) << "M-Perch was not started";
        EXPECT_EQ(Lower(ProgramOf(Agent())), Lower(copy.dir + "\\MPerch.exe"));
        EXPECT_EQ(Exists(copy.startupLink), withWindows);
        EXPECT_EQ(RegistryValue(kApprovedKey, "M-Perch.lnk"), !withWindows) << "switched on: no value";
        if (withWindows) {
            const Link link = ReadLink(copy.startupLink);
            EXPECT_EQ(Lower(link.target), Lower(copy.dir + "\\MPerch.exe"));
            EXPECT_EQ(link.arguments, "");
            EXPECT_EQ(link.description, "Mailperch");
            // An update shows what holds: ticked while the shortcut is on; once Task Manager has switched it
            // off, unticked, and Finish then removes it as the dialog's "Do nothing" does.
            for (const bool switchedOff : {false, true}) {
                SCOPED_TRACE(switchedOff ? "update, switched off" : "update, switched on");
                if (switchedOff) RegSetKeyValueA(HKEY_CURRENT_USER, kApprovedKey, "M-Perch.lnk", REG_BINARY, off, sizeof off);
                const LastPage update = InstallThroughThePages(copy.dir, !switchedOff, code);
                EXPECT_EQ(update.withWindows, !switchedOff);
                EXPECT_EQ(code, 0);
                EXPECT_EQ(Exists(copy.startupLink), !switchedOff);
                EXPECT_FALSE(RegistryValue(kApprovedKey, "M-Perch.lnk"));
            }
            continue;
        }
        // An update through the pages: "with Windows" unticked as the user left it, the agent started again once
        // (a second start would start Thunderbird).
        EndThunderbird();
        CreateDirectoryA((copy.dir + "\\tb").c_str(), nullptr);
        ASSERT_TRUE(CopyFileA((Here() + "standin\\thunderbird.exe").c_str(), (copy.dir + "\\tb\\thunderbird.exe").c_str(), FALSE));
        WriteAll(copy.dir + "\\MPerch.ini", "[M-Perch]\r\nThunderbirdPath=" + copy.dir + "\\tb\\\r\nOnStart=0\r\n");
        const DWORD before = ProcessOf(Agent());
        const LastPage update = InstallThroughThePages(copy.dir, false, code);
        EXPECT_TRUE(update.startNow);
        EXPECT_FALSE(update.withWindows);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(WaitFor([&] { return Agent() && ProcessOf(Agent()) != before; }));
        EXPECT_TRUE(WaitFor([] { return wintest::ProcessesNamed("MPerch.exe") == 1; }));
        EXPECT_EQ(StandIns(), 0) << "a second start ran the default action";
        EXPECT_FALSE(Exists(copy.startupLink));
    }
}

// An update ends the agent without its exit action: the Thunderbird it hid stays hidden (the old way, a
// WM_CLOSE, brought it back on screen), and the new agent, started by the installer, takes it up.
TEST(Installer, UpdateKeepsAHiddenThunderbirdHiddenAndStartsTheAgentAgain) {
    if (g_installer.empty()) GTEST_SKIP() << "no --installer given";
    Installed copy;
    ASSERT_EQ(copy.Install("/S "), 0);
    StartAgentWithHiddenThunderbird(copy);
    const HWND tb = Thunderbird();
    const DWORD before = ProcessOf(Agent());

    ASSERT_EQ(copy.Install("/S "), 0);
    ASSERT_TRUE(WaitFor([&] { return Agent() && ProcessOf(Agent()) != before; })) << "the agent was not started again";
    // The installed program, not the copy the installer starts it from.
    EXPECT_EQ(Lower(ProgramOf(Agent())), Lower(copy.dir + "\\MPerch.exe"));
    EXPECT_EQ(Thunderbird(), tb) << "Thunderbird was closed";
    EXPECT_EQ(StandIns(), 1) << "the new agent started a second Thunderbird";
    EXPECT_FALSE(IsWindowVisible(tb)) << "the update brought the hidden Thunderbird back";
    // The new agent knows it is hidden: its double-click brings it back.
    PostMessageA(Agent(), WM_USER + 10, 0, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(tb) != FALSE; }));
    EndThunderbird();
}

// The configuration dialog open, its program file held as Windows holds a running program's: the update
// changes nothing, says which file is in use, ends with a non-zero code, silent or not, and the agent it ended
// runs again. Every installed file still carries the mark written before.
TEST(Installer, AnUpdateWithAFileInUseChangesNothingAndSaysWhy) {
    if (g_installer.empty()) GTEST_SKIP() << "no --installer given";
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "with its pages");
        Installed copy;
        ASSERT_EQ(copy.Install("/S "), 0);
        const std::string mark = "\r\n; installed before\r\n";
        for (const char* file : {"MPerch.exe", "README.txt", "MPerch-lang\\German.ini"})
            WriteAll(copy.dir + "\\" + file, mark, true);
        StartAgentWithHiddenThunderbird(copy);
        const DWORD before = ProcessOf(Agent());
        ASSERT_TRUE(Start(copy.dir + "\\MPerch-Config.exe"));
        ASSERT_TRUE(WaitFor([] { return ConfigDialog() != nullptr; }));
        Held held(copy.dir + "\\MPerch-Config.exe");
        ASSERT_NE(held.file, INVALID_HANDLE_VALUE);

        int code = 0;
        std::string said;
        if (silent) {
            code = copy.Install("/S ");
        } else {
            // Its pages: Install on the folder page, then the question; Cancel, then Close.
            PROCESS_INFORMATION pi{};
            ASSERT_TRUE(wintest::CreateProcessTrying("\"" + g_installer + "\" /D=" + copy.dir, pi))
                << "error " << GetLastError();
            CloseHandle(pi.hThread);
            // Ended whatever happens below, so that no installer outlives the test.
            std::unique_ptr<void, void (*)(void*)> installer(pi.hProcess, [](void* p) {
                TerminateProcess(p, 1);
                CloseHandle(p);
            });
            HWND page = nullptr;
            ASSERT_TRUE(WaitFor([&] {
                for (HWND w = FindWindowExA(nullptr, nullptr, "#32770", nullptr); w && !page;
                     w = FindWindowExA(nullptr, w, "#32770", nullptr))
                    if (ProcessOf(w) == pi.dwProcessId && GetDlgItem(w, IDOK)) page = w;
                return page != nullptr;
            })) << WindowsOf(pi.dwProcessId);
            PostMessageA(page, WM_COMMAND, IDOK, 0);
            HWND box = nullptr;
            EXPECT_TRUE(WaitFor([&] {
                for (HWND w = FindWindowExA(nullptr, nullptr, "#32770", nullptr); w; w = FindWindowExA(nullptr, w, "#32770", nullptr)) {
                    char text[1024] = {};
                    if (w != page && ProcessOf(w) == pi.dwProcessId && GetDlgItemTextA(w, 0xFFFF, text, sizeof text) > 0) {
                        said = text;
                        box = w;
                    }
                }
                return box != nullptr;
            }));
            if (box) PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
            // After the stop, the page's enabled button (Close or Cancel) ends the installer.
            WaitFor([&] {
                if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) return true;
                for (int button : {IDOK, IDCANCEL}) {
                    HWND control = GetDlgItem(page, button);
                    if (control && IsWindowEnabled(control)) {
                        PostMessageA(page, WM_COMMAND, static_cast<WPARAM>(button), 0);
                        break;
                    }
                }
                return false;
            });
            DWORD exitCode = static_cast<DWORD>(-1);
            if (WaitForSingleObject(pi.hProcess, 10000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &exitCode);
            code = static_cast<int>(exitCode);
            EXPECT_NE(said.find("MPerch-Config.exe is in use"), std::string::npos) << said;
        }
        EXPECT_NE(code, 0);
        EXPECT_NE(code, -1) << "still running";
        for (const char* file : {"MPerch.exe", "README.txt", "MPerch-lang\\German.ini"})
            EXPECT_TRUE(EndsWith(ReadAll(copy.dir + "\\" + file), mark)) << file << " was replaced";
        // The agent is back (the old one: nothing was replaced), and Thunderbird is still hidden.
        EXPECT_TRUE(WaitFor([&] { return Agent() && ProcessOf(Agent()) != before; }));
        EXPECT_FALSE(IsWindowVisible(Thunderbird()));
        EXPECT_EQ(StandIns(), 1);
        EndThunderbird();
    }
}

// The uninstaller removes only what it installed: a translation the user added stays, a Startup shortcut
// that starts another copy stays with its switch, and the shortcut to this copy goes with its switch.
TEST(Installer, UninstallRemovesOnlyWhatIsItsOwn) {
    if (g_installer.empty()) GTEST_SKIP() << "no --installer given";
    for (const bool linkToThisCopy : {true, false}) {
        SCOPED_TRACE(linkToThisCopy ? "shortcut to this copy" : "shortcut to another copy");
        Installed copy;
        ASSERT_EQ(copy.Install("/S "), 0);
        WriteAll(copy.dir + "\\MPerch-lang\\Own.ini", "[M-Perch]\r\nStartTB=Start\r\n");
        const std::string other = Folder(CSIDL_PERSONAL) + "\\Mailperch\\MPerch.exe";
        ASSERT_TRUE(MakeShortcut(copy.startupLink, linkToThisCopy ? copy.dir + "\\MPerch.exe" : other));
        SetApproved("M-Perch.lnk");
        ASSERT_TRUE(Start(copy.dir + "\\MPerch.exe"));
        ASSERT_TRUE(WaitFor([] { return Agent() != nullptr; }));

        EXPECT_EQ(copy.Uninstall(), 0);
        EXPECT_EQ(Agent(), nullptr) << "the agent was not ended";
        EXPECT_TRUE(Exists(copy.dir + "\\MPerch-lang\\Own.ini"));
        for (const char* file : {"MPerch.exe", "MPerch-Config.exe", "README.txt", "MPerch-lang\\German.ini"})
            EXPECT_FALSE(Exists(copy.dir + "\\" + file)) << file;
        EXPECT_EQ(Exists(copy.startupLink), !linkToThisCopy);
        EXPECT_EQ(RegistryValue(kApprovedKey, "M-Perch.lnk"), !linkToThisCopy);
        EXPECT_FALSE(RegistryValue(kUninstallKey, "DisplayName"));
    }
}

// The configuration dialog open while the agent runs: the uninstaller checks every file first and changes
// nothing (the agent runs on, Thunderbird stays hidden, the shortcuts and the entry in "Apps" stay), ending with
// a non-zero code; once the dialog is closed it removes everything.
TEST(Installer, AnUninstallWithAFileInUseChangesNothing) {
    if (g_installer.empty()) GTEST_SKIP() << "no --installer given";
    Installed copy;
    ASSERT_EQ(copy.Install("/S "), 0);
    StartAgentWithHiddenThunderbird(copy);
    ASSERT_TRUE(MakeShortcut(copy.startupLink, copy.dir + "\\MPerch.exe"));
    const std::string menuLink = Folder(CSIDL_PROGRAMS) + "\\Mailperch\\M-Perch Configuration.lnk";
    const DWORD agent = ProcessOf(Agent());
    auto held = std::make_unique<Held>(copy.dir + "\\MPerch-Config.exe");
    ASSERT_NE(held->file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(copy.Uninstall(), 2);
    for (const char* file : {"MPerch.exe", "MPerch-Config.exe", "README.txt", "Uninstall.exe", "MPerch-lang\\German.ini"})
        EXPECT_TRUE(Exists(copy.dir + "\\" + file)) << file;
    EXPECT_TRUE(Exists(copy.startupLink));
    EXPECT_TRUE(Exists(menuLink));
    EXPECT_TRUE(RegistryValue(kUninstallKey, "DisplayName"));
    EXPECT_EQ(ProcessOf(Agent()), agent) << "the agent was ended";
    EXPECT_FALSE(IsWindowVisible(Thunderbird()));

    held.reset();
    EXPECT_EQ(copy.Uninstall(), 0);
    EXPECT_FALSE(RegistryValue(kUninstallKey, "DisplayName"));
    EXPECT_FALSE(Exists(copy.dir + "\\MPerch.exe"));
    EXPECT_FALSE(Exists(copy.startupLink));
    EXPECT_TRUE(WaitFor([] { return !Agent(); }));
    EndThunderbird();
}

// /D= naming a folder the user cannot write (as Program Files is for a standard user), or a folder to be made
// inside one: refused before anything is written or ended, with its own exit code.
TEST(Installer, AFolderTheUserCannotWriteIsRefusedBeforeAnythingIsWritten) {
    if (g_installer.empty()) GTEST_SKIP() << "no --installer given";
    const std::string locked = Folder(CSIDL_LOCAL_APPDATA) + "\\Programs\\MailperchLocked\\";
    CreateDirectoryA(locked.c_str(), nullptr);
    const bool listed = RegistryValue(kUninstallKey, "DisplayName");
    {
        ProtectedFolder guard(locked);
        ASSERT_FALSE(guard.Writable());
        for (const std::string& dir : {locked.substr(0, locked.size() - 1), locked + "Mailperch"}) {
            EXPECT_EQ(RunAndWait("\"" + g_installer + "\" /S /D=" + dir), 3) << dir;
            EXPECT_FALSE(Exists(dir + "\\MPerch.exe")) << dir;
        }
    }
    EXPECT_EQ(RegistryValue(kUninstallKey, "DisplayName"), listed);
    RemoveDirectoryA(locked.c_str());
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
