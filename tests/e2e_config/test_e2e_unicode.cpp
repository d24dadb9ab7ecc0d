// MPerch-Config.exe in a folder whose name the ANSI code page cannot hold (the prefix runs in Windows-1252),
// as under a Cyrillic, Greek or Chinese user name: it loads the settings file beside it (saved by an editor
// as UTF-8), detects a Thunderbird installed under such a name, saves in one section, makes the Startup
// shortcut to the agent there, and starts that agent.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PlatWinText.h"
#include "StandIn.h"
#include "uMainLogic.h"

// Its own names: built in one unit with the dialog suite, whose helpers of the same names take narrow paths.
namespace any_folder {
namespace {

using plat::Narrow;
using plat::NarrowZ;
using plat::Wide;

using wintest::WaitFor;

// Opens with read and write sharing, so a program that still holds the file open for reading or
// writing does not block the read. A file that cannot be opened gives an empty string, the same as
// an empty file.
std::string ReadBytes(const std::wstring& path) {
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char chunk[4096];
    DWORD n = 0;
    while (ReadFile(file, chunk, sizeof chunk, &n, nullptr) && n > 0) bytes.append(chunk, n);
    CloseHandle(file);
    return bytes;
}

// The file's text: UTF-16 with its mark decoded, UTF-8 with its mark without it.
std::string TextOf(const std::string& bytes) {
    // compare clamps the length to what is there, so an empty or one-byte file is simply unequal.
    // Past the mark, the byte count is halved into UTF-16 units, and an odd last byte is dropped.
    if (bytes.compare(0, 2, "\xFF\xFE") == 0)
        return Narrow(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2));
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
    return bytes;
}

// Another process's control text, in full Unicode.
std::string ControlText(HWND window) {
    wchar_t text[1024] = {};
    // WM_GETTEXT is sent because GetWindowTextW does not fetch a control's text from another
    // process, while the system copies this message's buffer across. The count is in characters
    // and includes the closing zero.
    SendMessageW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return NarrowZ(text);
}

// Carries the question and the answer through the LPARAM of the enumeration callbacks. FindForm
// reads pid, FindChild reads id, and found stays null when nothing matched.
struct Search {
    DWORD pid = 0;
    int id = 0;
    HWND found = nullptr;
};

BOOL CALLBACK FindForm(HWND hwnd, LPARAM lParam) {
    auto& s = *reinterpret_cast<Search*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // The process is compared first, so text is requested only from windows of the started program
    // and a hung window elsewhere cannot stall the search. Returning TRUE continues the
    // enumeration.
    if (pid != s.pid || !IsWindowVisible(hwnd) || ControlText(hwnd) != "M-Perch Configuration") return TRUE;
    s.found = hwnd;
    return FALSE;
}

// EnumChildWindows also descends into nested children, so a control inside a panel is found by its
// id alone. The first match ends the walk.
BOOL CALLBACK FindChild(HWND hwnd, LPARAM lParam) {
    auto& s = *reinterpret_cast<Search*>(lParam);
    if (GetDlgCtrlID(hwnd) != s.id) return TRUE;
    s.found = hwnd;
    return FALSE;
}

// The create flag makes the Startup folder if the profile has none yet, which a fresh Wine prefix
// may not.
std::wstring StartupLink() {
    wchar_t folder[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_STARTUP | CSIDL_FLAG_CREATE, nullptr, 0, folder);
    return std::wstring(folder) + L"\\M-Perch.lnk";
}

// Resolves the shortcut through COM, so the calling thread must have initialised it. Each failure
// returns an empty string, which then fails the path comparison in the test.
std::string LinkTarget(const std::wstring& link) {
    std::string target;
    IShellLinkW* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shellLink))))
        return target;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        // From the link's item list: Wine's GetPath gives the stored path in its ANSI form only, while the
        // item list keeps every name whole, as Windows keeps the path too.
        PIDLIST_ABSOLUTE list = nullptr;
        wchar_t path[MAX_PATH] = {};
        // Load has to come first: until then the link object is blank and has no item list to
        // give.
        if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)) && SUCCEEDED(shellLink->GetIDList(&list)) && list &&
            SHGetPathFromIDListW(list, path))
            target = NarrowZ(path);
        // CoTaskMemFree accepts null, so this also serves when the load failed and no list was
        // handed out.
        CoTaskMemFree(list);
        file->Release();
    }
    shellLink->Release();
    return target;
}

// Removes Thunderbird's keys from both hives in both the 64-bit and the 32-bit registry view, so
// Detect can find only what the current pass registers. A hive that does not open with full access
// is skipped.
void ClearInstallDirs() {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
        for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            HKEY software = nullptr;
            if (RegOpenKeyExW(hive, L"SOFTWARE", 0, KEY_ALL_ACCESS | view, &software) != ERROR_SUCCESS) continue;
            RegDeleteTreeW(software, L"Mozilla\\Mozilla Thunderbird");
            RegCloseKey(software);
        }
}

std::string ProcessImage(DWORD pid) {
    std::string image;
    if (HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
        wchar_t path[MAX_PATH * 2] = {};
        DWORD size = MAX_PATH * 2;
        // size goes in as the buffer's capacity in characters and comes back as the path's length
        // without the closing zero, hence Narrow with an explicit length.
        if (QueryFullProcessImageNameW(p, 0, path, &size)) image = Narrow(path, size);
        CloseHandle(p);
    }
    return image;
}

// Runs the whole user journey once per folder name, each step building on the state the one before
// it left. The Startup link and the registry keys belong to the user, not to the folder, so each
// pass clears them at its start and again at its end.
TEST(ConfigInAnyFolder, LoadDetectSaveShortcutAndStartInAFolderTheCodePageCannotName) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (const char* name : {"\xD0\x9F\xD1\x91\xD1\x82\xD1\x80", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1",
                             "\xE6\x9D\xB1\xE4\xBA\xAC"}) {  // Пётр, Αθήνα, 東京
        SCOPED_TRACE(name);
        const std::string run = wintest::HereFolder() + "run-" + name + "\\";
        const std::wstring wrun = Wide(run);
        // The result is not checked because the folder may remain from an earlier run; if it is
        // really absent, the copies below fail their assertions.
        CreateDirectoryW(wrun.c_str(), nullptr);
        ASSERT_TRUE(CopyFileW(Wide(wintest::HereFolder() + "..\\config\\MPerch-Config.exe").c_str(),
                              (wrun + L"MPerch-Config.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(Wide(wintest::HereFolder() + "MPerch.exe").c_str(), (wrun + L"MPerch.exe").c_str(), FALSE));
        DeleteFileW(StartupLink().c_str());
        ClearInstallDirs();
        // As an editor saves it: UTF-8 with its mark.
        const std::string bytes =
            "\xEF\xBB\xBF[M-Perch]\r\nThunderbirdPath=" + run + "TB\\\r\nProfileName=" + name + "\r\nAddTitle=kept\r\n";
        HANDLE ini = CreateFileW((wrun + L"MPerch.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(ini, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(ini, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(ini);

        // CreateProcessW may write into its command line, so it gets a modifiable string rather
        // than a literal. The quotes keep a path with spaces in one piece.
        std::wstring commandLine = L"\"" + wrun + L"MPerch-Config.exe\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, wrun.c_str(), &si,
                                   &pi));
        CloseHandle(pi.hThread);
        wintest::UniqueProcess config(pi.hProcess);
        Search form{pi.dwProcessId};
        // The window appears some time after the process starts, so the enumeration is repeated
        // until FindForm has filled in form.found.
        ASSERT_TRUE(WaitFor([&] {
            EnumWindows(FindForm, reinterpret_cast<LPARAM>(&form));
            return form.found != nullptr;
        }));
        // Looks the control up anew at each call and gives null when no child has that id.
        const auto item = [&](int id) {
            Search s{0, id};
            EnumChildWindows(form.found, FindChild, reinterpret_cast<LPARAM>(&s));
            return s.found;
        };
        // WM_NULL does nothing, but it is answered only when the form's thread gets to its
        // messages, so the return shows the form is responsive again. The wait ends after ten
        // seconds.
        const auto settle = [&] {
            DWORD_PTR result = 0;
            SendMessageTimeoutW(form.found, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
        };
        // BM_CLICK is sent, not posted, so the button's handler has run by the time the call
        // returns, unless the ten seconds ran out.
        const auto click = [&](int id) {
            DWORD_PTR result = 0;
            SendMessageTimeoutW(item(id), BM_CLICK, 0, 0, SMTO_NORMAL, 10000, &result);
            settle();
        };
        settle();

        // Loaded from the folder it runs in.
        EXPECT_EQ(ControlText(item(idEditPath)), run + "TB\\");
        EXPECT_EQ(ControlText(item(idEditProfile)), name);

        // Detect finds a Thunderbird whose folder has such a name.
        const std::wstring installed = wrun + L"Mozilla Thunderbird";
        CreateDirectoryW(installed.c_str(), nullptr);
        // An empty file is enough here: the test needs the program's name in the folder and never
        // runs it.
        HANDLE program = CreateFileW((installed + L"\\thunderbird.exe").c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(program, INVALID_HANDLE_VALUE);
        CloseHandle(program);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Mozilla\\Mozilla Thunderbird\\128.0 (ru)\\Main", 0,
                                  nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size of a REG_SZ value is in bytes and counts the closing zero: a 30-character path
        // is stored as 62 bytes.
        RegSetValueExW(key, L"Install Directory", 0, REG_SZ, reinterpret_cast<const BYTE*>(installed.c_str()),
                       static_cast<DWORD>((installed.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        click(idButtonDetect);
        EXPECT_EQ(ControlText(item(idEditPath)), Narrow(installed));

        // Saved with the Startup shortcut: one section, every value whole, the shortcut pointing here.
        HWND winStart = item(idComboBoxWinStart);
        SendMessageW(winStart, CB_SETCURSEL, 1, 0);
        // CB_SETCURSEL changes the selection without raising CBN_SELCHANGE, so the notification a
        // user's choice would cause is sent to the parent by hand.
        SendMessageW(GetParent(winStart), WM_COMMAND, MAKEWPARAM(idComboBoxWinStart, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(winStart));
        settle();
        click(idButtonSave);
        // The dialog's disabled Save button is taken as the sign that nothing is left unsaved.
        EXPECT_FALSE(IsWindowEnabled(item(idButtonSave))) << "the save did not go through";
        const std::string text = TextOf(ReadBytes(wrun + L"MPerch.ini"));
        // The first and the last occurrence share one offset only when the header is not repeated.
        // A second section would mean the marked first line was not recognised as the header.
        EXPECT_EQ(text.find("[M-Perch]"), text.rfind("[M-Perch]")) << text;
        EXPECT_NE(text.find("ThunderbirdPath=" + Narrow(installed) + "\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("ProfileName=") + name + "\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("AddTitle=kept\r\n"), std::string::npos) << text;
        // Paths are compared without letter case, since the shell may return a different spelling
        // of the same file.
        EXPECT_EQ(CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, Wide(LinkTarget(StartupLink())).c_str(), -1,
                                 (wrun + L"MPerch.exe").c_str(), -1),
                  CSTR_EQUAL)
            << LinkTarget(StartupLink());

        // Start runs the agent beside it.
        click(idButtonStart);
        HWND agent = nullptr;
        EXPECT_TRUE(WaitFor([&] { return (agent = FindWindowA("MPerch", "MPerch")) != nullptr; }));
        if (agent) {
            DWORD agentPid = 0;
            GetWindowThreadProcessId(agent, &agentPid);
            EXPECT_EQ(CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, Wide(ProcessImage(agentPid)).c_str(), -1,
                                     (wrun + L"MPerch.exe").c_str(), -1),
                      CSTR_EQUAL)
                << ProcessImage(agentPid);
            // Waiting until the window is gone keeps the next pass from finding this agent instead
            // of its own.
            PostMessageA(agent, WM_CLOSE, 0, 0);
            EXPECT_TRUE(WaitFor([] { return FindWindowA("MPerch", "MPerch") == nullptr; }));
        }

        PostMessageW(form.found, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitForSingleObject(config.get(), 10000), WAIT_OBJECT_0);
        // A dialog still running after the ten seconds is ended here, so it cannot linger into the
        // next pass.
        if (WaitForSingleObject(config.get(), 0) == WAIT_TIMEOUT) TerminateProcess(config.get(), 1);
        DeleteFileW(StartupLink().c_str());
        // Explorer keeps a startup item's on or off state under this key, apart from the link
        // itself, so it is removed separately.
        RegDeleteKeyValueW(HKEY_CURRENT_USER,
                           L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder",
                           L"M-Perch.lnk");
        ClearInstallDirs();
    }
    CoUninitialize();
}

}  // namespace
}  // namespace any_folder
