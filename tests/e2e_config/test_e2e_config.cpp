// MPerch-Config.exe run for real under Wine and driven by window messages, as a user's clicks would drive it.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ProtectedFolder.h"
#include "StandIn.h"
#include "uLayout.h"
#include "uMainLogic.h"

namespace {

using wintest::HereFolder;
using wintest::ReadFile;
using wintest::VersionValue;
using wintest::WaitFor;
using wintest::WriteFile;

// Folders --------------------------------------------------------------------------------------------


const std::string kRun = HereFolder() + "run\\";
const std::string kIni = kRun + "MPerch.ini";



bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            const std::string path = folder + "\\" + name;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

std::string FolderPath(int csidl) {
    char path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path))) return {};
    return path;
}

std::string StartupLink() { return FolderPath(CSIDL_STARTUP) + "\\M-Perch.lnk"; }

// Windows of another process ------------------------------------------------------------------------

std::string TextOf(HWND window) {
    char text[1024] = {};
    // WM_GETTEXT, unlike GetWindowText, reads another process's controls too.
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

struct ChildSearch {
    int id;
    HWND found;
};

BOOL CALLBACK FindChild(HWND hwnd, LPARAM lParam) {
    auto& s = *reinterpret_cast<ChildSearch*>(lParam);
    if (GetDlgCtrlID(hwnd) != s.id) return TRUE;
    s.found = hwnd;
    return FALSE;
}

BOOL CALLBACK CollectTexts(HWND hwnd, LPARAM lParam) {
    if (ClassOf(hwnd) == "Static") *reinterpret_cast<std::string*>(lParam) += TextOf(hwnd);
    return TRUE;
}

// A message box of the dialog: its caption, its text, and the answer given to it.
struct Box {
    HWND window = nullptr;
    std::string text;
    void Answer(int button) const { PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(button), 0); }
};

// One run of the configuration program in the run folder, ended whatever the test did.
class Config {
public:
    Config() {
        PROCESS_INFORMATION pi{};
        if (!wintest::CreateProcessTrying("\"" + kRun + "MPerch-Config.exe\"", pi, 0, kRun.c_str())) return;
        CloseHandle(pi.hThread);
        process_ = pi.hProcess;
        pid_ = pi.dwProcessId;
        // A loaded machine may take long to start a Wine program.
        WaitFor([&] { return (form_ = FindDialog(kCaption)) != nullptr; }, 30000);
        // The form is shown loaded; let its first messages pass before a test reads it.
        if (form_) Settle();
    }
    ~Config() {
        if (!process_) return;
        if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 5000);
        }
        CloseHandle(process_);
    }
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    static constexpr const char* kCaption = "M-Perch Configuration";

    HWND Form() const { return form_; }
    HWND Item(int id) const {
        ChildSearch search{id, nullptr};
        EnumChildWindows(form_, FindChild, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    std::string Text(int id) const { return TextOf(Item(id)); }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
    bool Checked(int id) const { return SendMessageA(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    int Selected(int id) const { return static_cast<int>(SendMessageA(Item(id), CB_GETCURSEL, 0, 0)); }
    std::string SelectedText(int id) const {
        const int index = Selected(id);
        if (index < 0) return "<none>";
        return ItemText(id, index);
    }
    std::vector<std::string> Items(int id) const {
        std::vector<std::string> items;
        const int count = static_cast<int>(SendMessageA(Item(id), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) items.push_back(ItemText(id, i));
        return items;
    }
    // The wide form: Wine hands another process's list texts to the A form cut after one character.
    std::string ItemText(int id, int index) const {
        wchar_t wide[256] = {};
        SendMessageW(Item(id), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(wide));
        char text[256] = {};
        WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
        return text;
    }

    // Sent without waiting: a click may open a message box, whose modal loop would hold a plain send. Unlike a
    // posted click it keeps its place among the sent messages that follow it, and Settle waits for it.
    void Click(int id) const {
        ++pendingClicks_;
        if (!SendMessageCallbackA(Item(id), BM_CLICK, 0, 0, ClickDone, run_)) --pendingClicks_;
    }
    void Type(int id, const std::string& text) const {
        SendMessageA(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    void Choose(int id, int index) const {
        HWND list = Item(id);
        SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    }
    // Waits until the clicks so far are handled, then until the dialog answers again.
    void Settle() const {
        WaitFor([&] {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            return pendingClicks_ <= 0;
        }, 10000);
        DWORD_PTR result = 0;
        SendMessageTimeoutA(form_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
    }

    // A dialog window of the program other than the form.
    HWND FindDialog(const std::string& title) const {
        return wintest::ShownBoxOf(pid_, title, form_);
    }
    // The message box with that caption, once it is there; its window is null when none came.
    Box WaitForBox(const std::string& caption, DWORD ms = 5000) const {
        Box box;
        WaitFor([&] { return (box.window = FindDialog(caption)) != nullptr; }, ms);
        if (box.window) EnumChildWindows(box.window, CollectTexts, reinterpret_cast<LPARAM>(&box.text));
        return box;
    }
    bool WaitForExit(DWORD ms = 5000) const { return WaitForSingleObject(process_, ms) == WAIT_OBJECT_0; }
    void Close() const { PostMessageA(form_, WM_CLOSE, 0, 0); }

private:
    // A click left unanswered when its run ended may report later: only the current run's clicks count.
    static void CALLBACK ClickDone(HWND, UINT, ULONG_PTR run, LRESULT) {
        if (run == currentRun_) --pendingClicks_;
    }

    static inline ULONG_PTR currentRun_ = 0;
    static inline int pendingClicks_ = 0;
    const ULONG_PTR run_ = (pendingClicks_ = 0, ++currentRun_);
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
    HWND form_ = nullptr;
};

class ConfigE2E : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveTree(kRun.substr(0, kRun.size() - 1));
        CreateDirectoryA(kRun.c_str(), nullptr);
        ASSERT_TRUE(CopyFileA((HereFolder() + "..\\config\\MPerch-Config.exe").c_str(),
                              (kRun + "MPerch-Config.exe").c_str(), FALSE));
        DeleteFileA(StartupLink().c_str());
    }
    void TearDown() override {
        DeleteFileA(StartupLink().c_str());
        RegDeleteKeyValueA(HKEY_CURRENT_USER,
                           "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder",
                           "M-Perch.lnk");
        SetFileAttributesA(kIni.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
};

// Loading --------------------------------------------------------------------------------------------

TEST_F(ConfigE2E, FirstRunShowsTheDefaultsWithSaveDisabledAndCloses) {
    Config c;
    ASSERT_TRUE(c.Form());
    EXPECT_EQ(c.Text(idEditPath), "");
    EXPECT_EQ(c.Text(idEditExeName), "thunderbird.exe");
    EXPECT_EQ(c.Text(idEditProfile), "");
    EXPECT_EQ(c.Items(idComboBoxLang), std::vector<std::string>{"English"});
    EXPECT_EQ(c.SelectedText(idComboBoxLang), "English");
    for (int box : {idCheckBoxCheckExe, idCheckBoxMax, idCheckBoxClick, idCheckBoxHide, idCheckBoxAdrBook})
        EXPECT_FALSE(c.Checked(box)) << box;
    EXPECT_TRUE(c.Checked(idCheckBoxWrite));
    EXPECT_TRUE(c.Checked(idCheckBoxHotkey));
    for (int list : {idComboBoxTrayStart, idComboBoxTrayExit, idComboBoxTbExit, idComboBoxWinStart})
        EXPECT_EQ(c.SelectedText(list), "Do nothing") << list;
    EXPECT_EQ(c.Text(idEditDelay), "0");
    EXPECT_FALSE(c.Enabled(idEditDelay));
    EXPECT_EQ(c.SelectedText(idComboBoxMod), "WIN");
    EXPECT_EQ(c.SelectedText(idComboBoxKey), "T");
    EXPECT_TRUE(c.Enabled(idComboBoxMod));
    EXPECT_TRUE(c.Enabled(idComboBoxKey));
    EXPECT_FALSE(c.Enabled(idButtonSave));
    EXPECT_EQ(c.Text(idLabelStatus2), "Closed");
    EXPECT_TRUE(c.Enabled(idButtonStart));
    EXPECT_FALSE(c.Enabled(idButtonClose));
    EXPECT_EQ(SendMessageA(c.Item(idEditDelay), EM_GETLIMITTEXT, 0, 0), 6);
    EXPECT_EQ(ClassOf(c.Item(idComboBoxKey)), "ComboBox");
    EXPECT_EQ(GetWindowLongPtrA(c.Item(idComboBoxKey), GWL_STYLE) & 3, CBS_DROPDOWNLIST);
    EXPECT_EQ(c.Items(idComboBoxKey).size(), 36u);

    c.Close();  // no changes: no prompt
    EXPECT_TRUE(c.WaitForExit());
    EXPECT_FALSE(Exists(kIni));  // loading creates no file
}

TEST_F(ConfigE2E, APreparedSettingsFileIsShownInEveryControl) {
    CreateDirectoryA((kRun + "MPerch-lang").c_str(), nullptr);
    for (const char* name : {"English.ini", "Deutsch.ini", "Pt.BR.ini", "noext", "readme.txt"})
        WriteFile(kRun + "MPerch-lang\\" + name, "");
    CreateDirectoryA((kRun + "MPerch-lang\\Folder.ini").c_str(), nullptr);
    WriteFile(kIni,
              "[M-Perch]\r\nThunderbirdPath=D:\\Mail\\TB\r\nExeCheck=1\r\nAlwaysMax=256\r\nTBExe=tb.exe\r\n"
              "ProfileName=" + std::string(300, 'p') + "\r\nLanguage=deutsch\r\nSingeClick=1\r\nNoIconShow=1\r\n"
              "MenuWriteMail=0\r\nMenuAddressBook=1\r\nOnStart=1\r\nTBStartDelay=5000\r\nOnMPClose=7\r\n"
              "OnTBClose=3\r\nHotkey=0\r\nHotkeyMod=alt\r\nHotkeyKey=q\r\n");
    Config c;
    ASSERT_TRUE(c.Form());
    EXPECT_EQ(c.Text(idEditPath), "D:\\Mail\\TB");
    EXPECT_TRUE(c.Checked(idCheckBoxCheckExe));
    EXPECT_FALSE(c.Checked(idCheckBoxMax));  // 256: the low 8 bits are clear, so the agent reads no
    EXPECT_EQ(c.Text(idEditExeName), "tb.exe");
    EXPECT_EQ(c.Text(idEditProfile), std::string(300, 'p'));  // whole
    const auto languages = c.Items(idComboBoxLang);
    ASSERT_EQ(languages.size(), 4u);  // English, then Deutsch, Pt and the folder Folder.ini in the listing's order
    EXPECT_EQ(languages[0], "English");
    EXPECT_EQ(c.SelectedText(idComboBoxLang), "Deutsch");
    EXPECT_TRUE(c.Checked(idCheckBoxClick));
    EXPECT_TRUE(c.Checked(idCheckBoxHide));
    EXPECT_FALSE(c.Checked(idCheckBoxWrite));
    EXPECT_TRUE(c.Checked(idCheckBoxAdrBook));
    EXPECT_EQ(c.SelectedText(idComboBoxTrayStart), "Launch Thunderbird");
    EXPECT_EQ(c.Text(idEditDelay), "5000");
    EXPECT_TRUE(c.Enabled(idEditDelay));
    EXPECT_EQ(c.Selected(idComboBoxTrayExit), -1);
    EXPECT_EQ(c.SelectedText(idComboBoxTbExit), "Restart and hide Thunderbird");
    EXPECT_FALSE(c.Checked(idCheckBoxHotkey));
    EXPECT_FALSE(c.Enabled(idComboBoxMod));
    EXPECT_FALSE(c.Enabled(idComboBoxKey));
    EXPECT_EQ(c.SelectedText(idComboBoxMod), "ALT");
    EXPECT_EQ(c.SelectedText(idComboBoxKey), "Q");
    EXPECT_FALSE(c.Enabled(idButtonSave));
}


TEST_F(ConfigE2E, ProgramCarriesItsVersionIconAndManifest) {
    const std::string exe = kRun + "MPerch-Config.exe";
    const std::vector<char> info = wintest::VersionInfo(exe);
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(VersionValue(info, "FileVersion"), "1.2");
    EXPECT_EQ(VersionValue(info, "ProductVersion"), "1.2");
    EXPECT_EQ(VersionValue(info, "ProductName"), "M-Perch Configuration");
    EXPECT_EQ(VersionValue(info, "Comments"), "M-Perch Configuration");
    EXPECT_EQ(VersionValue(info, "FileDescription"), "Mailperch");
    EXPECT_EQ(VersionValue(info, "InternalName"), "M-Perch Config");
    EXPECT_EQ(VersionValue(info, "OriginalFilename"), "MPerch-Config.exe");

    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(module);
    HRSRC manifest = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
    ASSERT_TRUE(manifest);
    const std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                           SizeofResource(module, manifest));
    EXPECT_NE(text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(text.find("version=\"6.0.0.0\""), std::string::npos);
    // Per monitor (v2): laid out anew, not stretched as a bitmap, on a monitor of another scale.
    EXPECT_NE(text.find(">PerMonitorV2,PerMonitor</dpiAwareness>"), std::string::npos);
    EXPECT_NE(text.find(">true/pm</dpiAware>"), std::string::npos);
    EXPECT_EQ(text.find("activeCodePage"), std::string::npos);
    // Saves under Program Files then fail and are reported instead of landing in the VirtualStore.
    EXPECT_NE(text.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(text.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);  // Windows 10 and 11
    HRSRC icon = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
    ASSERT_TRUE(icon);
    const auto* group = static_cast<const WORD*>(LockResource(LoadResource(module, icon)));
    EXPECT_EQ(group[2], 3);  // the images of 48, 32 and 16 pixels
    FreeLibrary(module);
}

// Saving ---------------------------------------------------------------------------------------------

TEST_F(ConfigE2E, ChangesSavedWriteEveryKeyAndKeepForeignOnes) {
    WriteFile(kIni, "[M-Perch]\r\nCheckInterval=250\r\nAddTitle=Inbox\r\nOnTBClose=2\r\n[Other]\r\nKeep=1\r\n");
    Config c;
    ASSERT_TRUE(c.Form());
    c.Type(idEditExeName, "mail.exe");
    EXPECT_TRUE(c.Enabled(idButtonSave));
    c.Click(idCheckBoxMax);
    c.Choose(idComboBoxTrayStart, 2);
    c.Settle();
    EXPECT_TRUE(c.Enabled(idEditDelay));
    c.Type(idEditDelay, "$10");
    c.Choose(idComboBoxTbExit, 2);
    c.Click(idCheckBoxHotkey);
    c.Settle();
    EXPECT_FALSE(c.Enabled(idComboBoxMod));
    c.Choose(idComboBoxKey, 0);
    c.Click(idButtonSave);
    c.Settle();
    EXPECT_FALSE(c.Enabled(idButtonSave));
    EXPECT_EQ(ReadFile(kIni),
              "[M-Perch]\r\nCheckInterval=250\r\nAddTitle=Inbox\r\nOnTBClose=3\r\n"
              "ThunderbirdPath=\r\nExeCheck=0\r\nAlwaysMax=1\r\nTBExe=mail.exe\r\nProfileName=\r\nLanguage=English\r\n"
              "SingeClick=0\r\nNoIconShow=0\r\nMenuWriteMail=1\r\nMenuAddressBook=0\r\nOnStart=2\r\n"
              "TBStartDelay=16\r\nOnMPClose=0\r\nHotkey=0\r\nHotkeyMod=WIN\r\nHotkeyKey=A\r\n"
              "UnreadShow=1\r\nUnreadFolders=\r\nProfilePath=\r\n"
              "[Other]\r\nKeep=1\r\n");
    c.Close();
    EXPECT_TRUE(c.WaitForExit());  // saved: no prompt
}

TEST_F(ConfigE2E, AFileChangedSinceTheLoadIsAskedAboutBeforeItIsOverwritten) {
    WriteFile(kIni, "[M-Perch]\r\nTBExe=tb.exe\r\n");
    Config c;
    ASSERT_TRUE(c.Form());
    c.Type(idEditProfile, "work");
    const std::string edited = "[M-Perch]\r\nTBExe=edited.exe\r\nCheckInterval=500\r\n";
    WriteFile(kIni, edited);
    c.Click(idButtonSave);
    Box box = c.WaitForBox(Config::kCaption);
    ASSERT_TRUE(box.window);
    EXPECT_NE(box.text.find("was changed since this dialog loaded it"), std::string::npos) << box.text;
    box.Answer(IDNO);  // load what the file holds now
    c.Settle();
    EXPECT_EQ(c.Text(idEditExeName), "edited.exe");
    EXPECT_EQ(c.Text(idEditProfile), "");
    EXPECT_FALSE(c.Enabled(idButtonSave));
    EXPECT_EQ(ReadFile(kIni), edited);

    // Edited again, and overwritten this time: the dialog's keys are written, the key it does not show stays.
    c.Type(idEditProfile, "home");
    WriteFile(kIni, "[M-Perch]\r\nTBExe=edited.exe\r\nCheckInterval=750\r\n");
    c.Click(idButtonSave);
    box = c.WaitForBox(Config::kCaption);
    ASSERT_TRUE(box.window);
    box.Answer(IDYES);
    c.Settle();
    EXPECT_FALSE(c.Enabled(idButtonSave));
    const std::string saved = ReadFile(kIni);
    EXPECT_NE(saved.find("ProfileName=home\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("CheckInterval=750\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("TBExe=edited.exe\r\n"), std::string::npos) << saved;
    EXPECT_FALSE(Exists(kIni + ".new"));
    // Saved: the file is what the dialog now holds, so the next save asks nothing.
    c.Type(idEditProfile, "away");
    c.Click(idButtonSave);
    c.Settle();
    EXPECT_FALSE(c.Enabled(idButtonSave));
    EXPECT_NE(ReadFile(kIni).find("ProfileName=away\r\n"), std::string::npos);
}

TEST_F(ConfigE2E, ASecondStartOfThisCopyLeavesTheOpenDialogAlone) {
    Config c;
    ASSERT_TRUE(c.Form());
    c.Type(idEditProfile, "unsaved");
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(wintest::CreateProcessTrying("\"" + kRun + "MPerch-Config.exe\"", pi, 0, kRun.c_str()));
    // It hands over to the open dialog and ends, rather than load a second copy of the settings.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(c.Text(idEditProfile), "unsaved");
    EXPECT_TRUE(c.Enabled(idButtonSave));
}

// A profile under the run folder with one IMAP account, alice@example.com, holding empty summary files of these
// names; its folder.
std::string OneAccountProfile(std::initializer_list<const char*> summaries) {
    const std::string profile = kRun + "profile";
    const std::string mail = profile + "\\ImapMail\\imap.example.com";
    CreateDirectoryA(profile.c_str(), nullptr);
    CreateDirectoryA((profile + "\\ImapMail").c_str(), nullptr);
    CreateDirectoryA(mail.c_str(), nullptr);
    WriteFile(profile + "\\prefs.js",
              "user_pref(\"mail.accountmanager.accounts\", \"account1\");\n"
              "user_pref(\"mail.account.account1.server\", \"server1\");\n"
              "user_pref(\"mail.server.server1.directory-rel\", \"[ProfD]ImapMail/imap.example.com\");\n"
              "user_pref(\"mail.server.server1.name\", \"alice@example.com\");\n");
    for (const char* name : summaries) WriteFile(mail + "\\" + name, "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n");
    return profile;
}

// The unread count's sheet: the folders of the profile named by ProfilePath, picked as stored.
TEST_F(ConfigE2E, TheUnreadSheetListsTheProfilesFoldersAndSavesThePicks) {
    const std::string profile = OneAccountProfile({"INBOX.msf", "Sent.msf"});
    WriteFile(kIni, "[M-Perch]\r\nProfilePath=" + profile +
                        "\r\nUnreadFolders=imap.example.com/sent|gone.example.com/INBOX\r\n");
    Config c;
    ASSERT_TRUE(c.Form());
    HWND list = c.Item(idListUnreadFolders);
    std::vector<std::string> items;
    for (int i = 0; i < static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); ++i) {
        wchar_t wide[256] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(wide));
        char text[256] = {};
        WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
        items.push_back(text);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"alice@example.com: INBOX", "alice@example.com: Sent"}));
    EXPECT_EQ(SendMessageA(list, LB_GETSEL, 0, 0), 0);
    EXPECT_GT(SendMessageA(list, LB_GETSEL, 1, 0), 0);  // picked as stored, letter case aside
    EXPECT_TRUE(c.Checked(idCheckBoxUnreadShow));
    EXPECT_EQ(c.Text(idEditProfilePath), profile);
    EXPECT_FALSE(c.Enabled(idButtonSave));

    SendMessageA(list, LB_SETSEL, TRUE, 0);
    SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(idListUnreadFolders, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    EXPECT_TRUE(c.Enabled(idButtonSave));
    c.Click(idCheckBoxUnreadShow);
    c.Click(idButtonSave);
    c.Settle();
    EXPECT_FALSE(c.Enabled(idButtonSave));
    const std::string saved = ReadFile(kIni);
    // The entry the list does not offer (a folder gone for now) is kept.
    EXPECT_NE(saved.find("UnreadFolders=imap.example.com/INBOX|imap.example.com/Sent|gone.example.com/INBOX\r\n"),
              std::string::npos) << saved;
    EXPECT_NE(saved.find("UnreadShow=0\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("ProfilePath=" + profile + "\r\n"), std::string::npos) << saved;
}

// Many picked folders, most of them not in the profile now: a save of another setting keeps the list whole.
TEST_F(ConfigE2E, ASaveOfAnotherSettingKeepsAManyFoldersListWhole) {
    const std::string profile = OneAccountProfile({"INBOX.msf"});
    std::string folders = "imap.example.com/INBOX";
    for (int i = 0; i < 30; ++i)
        folders += "|archive" + std::to_string(i) + ".example.org/Projects/Customer correspondence " + std::to_string(2000 + i);
    ASSERT_GT(folders.size(), 1500u);
    WriteFile(kIni, "[M-Perch]\r\nProfilePath=" + profile + "\r\nUnreadFolders=" + folders + "\r\n");
    Config c;
    ASSERT_TRUE(c.Form());
    EXPECT_GT(SendMessageA(c.Item(idListUnreadFolders), LB_GETSEL, 0, 0), 0);
    c.Click(idCheckBoxMax);
    c.Click(idButtonSave);
    c.Settle();
    EXPECT_FALSE(c.Enabled(idButtonSave));
    const std::string saved = ReadFile(kIni);
    EXPECT_NE(saved.find("UnreadFolders=" + folders + "\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("AlwaysMax=1\r\n"), std::string::npos) << saved;
}

TEST_F(ConfigE2E, RefusedDelaysLeaveTheFileAndTheChangeMarkAlone) {
    WriteFile(kIni, "[M-Perch]\r\nOnStart=1\r\nTBStartDelay=100000\r\n");
    Config c;
    ASSERT_TRUE(c.Form());
    ASSERT_TRUE(c.Enabled(idEditDelay));
    struct Case {
        const char* delay;
        const char* message;
    } cases[] = {
        {"abc", "'Thunderbird start delay' is not a number!"},
        {"", "'Thunderbird start delay' is not a number!"},
        {"12 ", "'Thunderbird start delay' is not a number!"},
        // The agent keeps only 16 bits of the delay.
        {"100000", "'Thunderbird start delay' must be a number from 0 to 65535!"},
        {"-1", "'Thunderbird start delay' must be a number from 0 to 65535!"},
    };
    for (const auto& k : cases) {
        c.Type(idEditDelay, k.delay);
        c.Click(idButtonSave);
        Box box = c.WaitForBox(Config::kCaption);
        ASSERT_TRUE(box.window) << k.delay;
        EXPECT_EQ(box.text, k.message);
        box.Answer(IDOK);
        c.Settle();
        EXPECT_TRUE(c.Enabled(idButtonSave));
        EXPECT_EQ(ReadFile(kIni), "[M-Perch]\r\nOnStart=1\r\nTBStartDelay=100000\r\n");
    }
    // A delay field the user cannot edit blocks nothing, and its stored value stays.
    c.Type(idEditDelay, "abc");
    c.Choose(idComboBoxTrayStart, 0);
    c.Settle();
    EXPECT_FALSE(c.Enabled(idEditDelay));
    c.Click(idButtonSave);
    c.Settle();
    EXPECT_FALSE(c.FindDialog(Config::kCaption));
    EXPECT_FALSE(c.Enabled(idButtonSave));
    EXPECT_NE(ReadFile(kIni).find("OnStart=0\r\nTBStartDelay=100000\r\n"), std::string::npos) << ReadFile(kIni);
}

TEST_F(ConfigE2E, AFailedWriteIsReportedAndTheChangesStayUnsaved) {
    WriteFile(kIni, "[M-Perch]\r\nTBExe=tb.exe\r\n");
    SetFileAttributesA(kIni.c_str(), FILE_ATTRIBUTE_READONLY);
    Config c;
    ASSERT_TRUE(c.Form());
    c.Type(idEditProfile, "work");
    c.Choose(idComboBoxWinStart, 1);
    c.Click(idButtonSave);
    Box box = c.WaitForBox(Config::kCaption);
    ASSERT_TRUE(box.window);
    EXPECT_NE(box.text.find("could not be saved"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(kIni), std::string::npos) << box.text;  // names the file
    box.Answer(IDOK);
    c.Settle();
    EXPECT_TRUE(c.Enabled(idButtonSave));
    EXPECT_EQ(ReadFile(kIni), "[M-Perch]\r\nTBExe=tb.exe\r\n");
    EXPECT_FALSE(Exists(StartupLink()));  // the shortcut stays as it was too
    c.Close();
    Box prompt = c.WaitForBox("M-Perch Config");  // still marked as changed
    ASSERT_TRUE(prompt.window);
    prompt.Answer(IDYES);  // the save fails again: the dialog stays
    box = c.WaitForBox(Config::kCaption);
    ASSERT_TRUE(box.window);
    box.Answer(IDOK);
    EXPECT_FALSE(c.WaitForExit(500));
    c.Close();
    prompt = c.WaitForBox("M-Perch Config");
    ASSERT_TRUE(prompt.window);
    prompt.Answer(IDNO);
    EXPECT_TRUE(c.WaitForExit());
}

TEST_F(ConfigE2E, ASaveIntoAProtectedFolderIsReported) {
    Config c;
    ASSERT_TRUE(c.Form());
    ProtectedFolder guard(kRun);
    // The folder must really refuse a new file, or this test shows nothing. Setting the immutable flag needs a
    // capability and a file system that a container may lack: then the test says so rather than fail the run.
    if (guard.Writable()) GTEST_SKIP() << "the run folder could not be made read-only (chattr +i refused)";
    c.Type(idEditProfile, "work");
    c.Click(idButtonSave);
    Box box = c.WaitForBox(Config::kCaption);
    ASSERT_TRUE(box.window);
    EXPECT_EQ(box.text, "The settings could not be saved to\r\n" + kIni + "\r\n\r\nThe file is as it was before.");
    box.Answer(IDOK);
    c.Settle();
    EXPECT_TRUE(c.Enabled(idButtonSave));
    EXPECT_FALSE(Exists(kIni));
}

TEST_F(ConfigE2E, GarbageInTheSettingsFileIsShownAsTheDefaultsSay) {
    WriteFile(kIni, "[M-Perch]\r\nOnStart=abc\r\nTBStartDelay=99999999999\r\nOnMPClose=-3\r\nOnTBClose=x9\r\n"
                    "HotkeyMod=" + std::string(300, 'm') + "\r\nHotkeyKey=\r\nLanguage=..\\..\\x\r\n"
                    "Hotkey=garbage\r\nExeCheck=0x10\r\n");
    Config c;
    ASSERT_TRUE(c.Form());
    EXPECT_EQ(c.SelectedText(idComboBoxTrayStart), "Do nothing");
    EXPECT_EQ(c.Selected(idComboBoxTrayExit), -1);
    EXPECT_EQ(c.SelectedText(idComboBoxTbExit), "Do nothing");
    EXPECT_EQ(c.SelectedText(idComboBoxMod), "WIN");
    EXPECT_EQ(c.SelectedText(idComboBoxKey), "T");
    EXPECT_EQ(c.SelectedText(idComboBoxLang), "English");
    EXPECT_FALSE(c.Checked(idCheckBoxHotkey));
    // No start action, so the delay is not in use: its stored text saves back unchanged.
    EXPECT_FALSE(c.Enabled(idEditDelay));
    c.Click(idCheckBoxHide);
    c.Click(idButtonSave);
    c.Settle();
    EXPECT_FALSE(c.Enabled(idButtonSave));
    EXPECT_NE(ReadFile(kIni).find("TBStartDelay=99999999999\r\n"), std::string::npos);
    EXPECT_NE(ReadFile(kIni).find("OnMPClose=-1\r\n"), std::string::npos);
}

// The Startup shortcut -------------------------------------------------------------------------------

void ReadLink(const std::string& link, std::string& target, std::string& description) {
    IShellLinkA* shellLink = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                           reinterpret_cast<void**>(&shellLink))));
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        wchar_t wide[MAX_PATH] = {};
        MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH);
        if (SUCCEEDED(file->Load(wide, STGM_READ))) {
            char text[MAX_PATH] = {};
            shellLink->GetPath(text, MAX_PATH, nullptr, 0);
            target = text;
            shellLink->GetDescription(text, MAX_PATH);
            description = text;
        }
        file->Release();
    }
    shellLink->Release();
}

TEST_F(ConfigE2E, StartupShortcutIsCreatedAndDeletedBySaving) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        Config c;
        ASSERT_TRUE(c.Form());
        c.Choose(idComboBoxWinStart, 1);
        c.Settle();
        EXPECT_FALSE(Exists(StartupLink()));  // only a save makes it
        c.Click(idButtonSave);
        c.Settle();
        ASSERT_TRUE(Exists(StartupLink()));
        std::string target, description;
        ReadLink(StartupLink(), target, description);
        EXPECT_EQ(lstrcmpiA(target.c_str(), (kRun + "MPerch.exe").c_str()), 0) << target;
        EXPECT_EQ(description, "Mailperch");
        c.Close();
        EXPECT_TRUE(c.WaitForExit());
    }
    {
        Config c;
        ASSERT_TRUE(c.Form());
        EXPECT_EQ(c.SelectedText(idComboBoxWinStart), "Start M-Perch");
        c.Choose(idComboBoxWinStart, 0);
        c.Settle();
        EXPECT_TRUE(Exists(StartupLink()));
        c.Click(idButtonSave);
        c.Settle();
        EXPECT_FALSE(Exists(StartupLink()));
    }
    // A folder of that name is no shortcut.
    CreateDirectoryA(StartupLink().c_str(), nullptr);
    {
        Config c;
        ASSERT_TRUE(c.Form());
        EXPECT_EQ(c.SelectedText(idComboBoxWinStart), "Do nothing");
    }
    RemoveDirectoryA(StartupLink().c_str());
    CoUninitialize();
}

void MakeLink(const std::string& link, const std::string& target) {
    IShellLinkA* shellLink = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                           reinterpret_cast<void**>(&shellLink))));
    shellLink->SetPath(target.c_str());
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        wchar_t wide[MAX_PATH] = {};
        MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH);
        file->Save(wide, TRUE);
        file->Release();
    }
    shellLink->Release();
}

std::string LinkTargetOf(const std::string& link) {
    std::string target, description;
    ReadLink(link, target, description);
    return target;
}

// Windows' own startup settings (Task Manager's Startup page) for the file M-Perch.lnk.
constexpr const char* kApproved = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";

void SetApproved(std::vector<BYTE> value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kApproved, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "M-Perch.lnk", 0, REG_BINARY, value.data(), static_cast<DWORD>(value.size()));
    RegCloseKey(key);
}

std::vector<BYTE> Approved() {
    BYTE value[64] = {};
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_CURRENT_USER, kApproved, "M-Perch.lnk", RRF_RT_REG_BINARY, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return {};
    return std::vector<BYTE>(value, value + size);
}

void ClearApproved() { RegDeleteKeyValueA(HKEY_CURRENT_USER, kApproved, "M-Perch.lnk"); }

const std::vector<BYTE> kSwitchedOff = {3, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x01};

// Saves with one unrelated change, so that Save is enabled.
void SaveWithAChange(const Config& c) {
    c.Click(idCheckBoxAdrBook);
    c.Click(idButtonSave);
    c.Settle();
}

TEST_F(ConfigE2E, AShortcutLeftByAMovedInstallIsRepointedAndTheUsersOwnStays) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    MakeLink(StartupLink(), "C:\\Old place\\MPerch.exe");
    {
        Config c;
        ASSERT_TRUE(c.Form());
        EXPECT_EQ(c.SelectedText(idComboBoxWinStart), "Start M-Perch");
        SaveWithAChange(c);
        EXPECT_EQ(lstrcmpiA(LinkTargetOf(StartupLink()).c_str(), (kRun + "MPerch.exe").c_str()), 0)
            << LinkTargetOf(StartupLink());
    }
    // A shortcut to another program, and one to nothing that can be read.
    const std::string other = FolderPath(CSIDL_SYSTEM) + "\\notepad.exe";
    MakeLink(StartupLink(), other);
    {
        Config c;
        ASSERT_TRUE(c.Form());
        EXPECT_EQ(c.SelectedText(idComboBoxWinStart), "Start M-Perch");
        SaveWithAChange(c);
        EXPECT_EQ(lstrcmpiA(LinkTargetOf(StartupLink()).c_str(), other.c_str()), 0) << LinkTargetOf(StartupLink());
    }
    WriteFile(StartupLink(), "not a shortcut");
    {
        Config c;
        ASSERT_TRUE(c.Form());
        SaveWithAChange(c);
        EXPECT_FALSE(c.Enabled(idButtonSave));
        EXPECT_EQ(lstrcmpiA(LinkTargetOf(StartupLink()).c_str(), (kRun + "MPerch.exe").c_str()), 0);
    }
    CoUninitialize();
}

TEST_F(ConfigE2E, AnotherCopysShortcutIsNamedAndLeftAloneUnlessChosenHere) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::string other = HereFolder() + "MPerch.exe";  // a copy that is there
    MakeLink(StartupLink(), other);
    {
        Config c;
        ASSERT_TRUE(c.Form());
        EXPECT_EQ(c.SelectedText(idComboBoxWinStart), "Do nothing");
        EXPECT_EQ(c.Text(idLabelWinStartOther),
                  "Windows starts another copy of M-Perch, from " + HereFolder().substr(0, HereFolder().size() - 1));
        SaveWithAChange(c);
        EXPECT_FALSE(c.Enabled(idButtonSave));
        EXPECT_EQ(lstrcmpiA(LinkTargetOf(StartupLink()).c_str(), other.c_str()), 0) << LinkTargetOf(StartupLink());
        // Chosen here: the user asked for this copy to start with Windows.
        c.Choose(idComboBoxWinStart, 1);
        c.Click(idButtonSave);
        c.Settle();
        EXPECT_EQ(lstrcmpiA(LinkTargetOf(StartupLink()).c_str(), (kRun + "MPerch.exe").c_str()), 0)
            << LinkTargetOf(StartupLink());
        EXPECT_EQ(c.Text(idLabelWinStartOther), "");
    }
    CoUninitialize();
}

TEST_F(ConfigE2E, AShortcutSwitchedOffInWindowsDoesNotCountAndSavingSwitchesItOn) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    MakeLink(StartupLink(), kRun + "MPerch.exe");
    SetApproved(kSwitchedOff);
    {
        Config c;
        ASSERT_TRUE(c.Form());
        EXPECT_EQ(c.SelectedText(idComboBoxWinStart), "Do nothing");
        SaveWithAChange(c);  // "Do nothing" as shown: the switched-off shortcut is left as it is
        EXPECT_TRUE(Exists(StartupLink()));
        EXPECT_EQ(Approved(), kSwitchedOff);
        c.Choose(idComboBoxWinStart, 1);
        c.Click(idButtonSave);
        c.Settle();
        EXPECT_EQ(Approved(), (std::vector<BYTE>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    }
    {
        Config c;
        ASSERT_TRUE(c.Form());
        EXPECT_EQ(c.SelectedText(idComboBoxWinStart), "Start M-Perch");
    }
    ClearApproved();
    CoUninitialize();
}

// The Startup folder's path read from a value that names no existing folder.
class UnknownStartupFolder {
public:
    UnknownStartupFolder() {
        RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_READ | KEY_WRITE, &key_);
        DWORD size = sizeof saved_;
        saved_[0] = 0;
        hadValue_ = RegQueryValueExA(key_, "Startup", nullptr, &type_, reinterpret_cast<BYTE*>(saved_), &size) ==
                    ERROR_SUCCESS;
        const char missing[] = "Q:\\No such folder\\Startup";
        RegSetValueExA(key_, "Startup", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(missing), sizeof missing);
    }
    ~UnknownStartupFolder() {
        if (hadValue_)
            RegSetValueExA(key_, "Startup", 0, type_, reinterpret_cast<const BYTE*>(saved_),
                           static_cast<DWORD>(lstrlenA(saved_) + 1));
        else
            RegDeleteValueA(key_, "Startup");
        RegCloseKey(key_);
    }
    UnknownStartupFolder(const UnknownStartupFolder&) = delete;
    UnknownStartupFolder& operator=(const UnknownStartupFolder&) = delete;

private:
    static constexpr const char* kShellFolders =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    HKEY key_ = nullptr;
    DWORD type_ = REG_EXPAND_SZ;
    char saved_[MAX_PATH];
    bool hadValue_ = false;
};

TEST_F(ConfigE2E, WithoutAStartupFolderNoShortcutIsMadeAtTheDriveRoot) {
    const std::string rootLink = kRun.substr(0, 2) + "\\M-Perch.lnk";
    DeleteFileA(rootLink.c_str());
    UnknownStartupFolder unknown;
    Config c;
    ASSERT_TRUE(c.Form());
    EXPECT_EQ(c.SelectedText(idComboBoxWinStart), "Do nothing");
    c.Choose(idComboBoxWinStart, 1);
    c.Click(idButtonSave);
    c.Settle();
    EXPECT_FALSE(c.Enabled(idButtonSave));  // the settings themselves are saved
    EXPECT_FALSE(Exists(rootLink));
    DeleteFileA(rootLink.c_str());
}

// Closing and the about box --------------------------------------------------------------------------

TEST_F(ConfigE2E, ClosingPromptAnswers) {
    {  // Cancel stays open with the change; No leaves without saving
        Config c;
        ASSERT_TRUE(c.Form());
        c.Click(idCheckBoxAdrBook);
        c.Click(idCheckBoxAdrBook);  // changing back does not undo the mark
        c.Close();
        Box prompt = c.WaitForBox("M-Perch Config");
        ASSERT_TRUE(prompt.window);
        EXPECT_EQ(prompt.text, "Save changes?");
        prompt.Answer(IDCANCEL);
        EXPECT_FALSE(c.WaitForExit(500));
        EXPECT_TRUE(c.Enabled(idButtonSave));
        c.Click(idButtonExit);
        prompt = c.WaitForBox("M-Perch Config");
        ASSERT_TRUE(prompt.window);
        prompt.Answer(IDNO);
        EXPECT_TRUE(c.WaitForExit());
        EXPECT_FALSE(Exists(kIni));
    }
    {  // Yes saves, then closes
        Config c;
        ASSERT_TRUE(c.Form());
        c.Type(idEditProfile, "work");
        c.Close();
        Box prompt = c.WaitForBox("M-Perch Config");
        ASSERT_TRUE(prompt.window);
        prompt.Answer(IDYES);
        EXPECT_TRUE(c.WaitForExit());
        EXPECT_NE(ReadFile(kIni).find("ProfileName=work\r\n"), std::string::npos);
    }
    {  // Yes with a delay that does not convert keeps the dialog and the changes
        Config c;
        ASSERT_TRUE(c.Form());
        c.Type(idEditProfile, "home");
        c.Choose(idComboBoxTrayStart, 1);
        c.Type(idEditDelay, "soon");
        c.Close();
        Box prompt = c.WaitForBox("M-Perch Config");
        ASSERT_TRUE(prompt.window);
        prompt.Answer(IDYES);
        Box error = c.WaitForBox(Config::kCaption);
        ASSERT_TRUE(error.window);
        EXPECT_EQ(error.text, "'Thunderbird start delay' is not a number!");
        error.Answer(IDOK);
        EXPECT_FALSE(c.WaitForExit(500));
        EXPECT_EQ(c.Text(idEditProfile), "home");
        EXPECT_TRUE(c.Enabled(idButtonSave));
        EXPECT_NE(ReadFile(kIni).find("ProfileName=work\r\n"), std::string::npos);
    }
}

TEST_F(ConfigE2E, AboutBoxCarriesTheCredit) {
    Config c;
    ASSERT_TRUE(c.Form());
    c.Click(idButtonAbout);
    Box about = c.WaitForBox(Config::kCaption);
    ASSERT_TRUE(about.window);
    EXPECT_NE(about.text.find("The Mailperch team"), std::string::npos) << about.text;
    about.Answer(IDOK);
    c.Settle();
    EXPECT_FALSE(c.Enabled(idButtonSave));
}

// The guide lies beside the programs; where it is missing, the button says where it was looked for.
TEST_F(ConfigE2E, TheGuideButtonNamesAMissingGuide) {
    DeleteFileA((kRun + "MPerch-Guide.txt").c_str());
    Config c;
    ASSERT_TRUE(c.Form());
    c.Click(idButtonGuide);
    Box box = c.WaitForBox(Config::kCaption);
    ASSERT_TRUE(box.window);
    EXPECT_NE(box.text.find(kRun + "MPerch-Guide.txt"), std::string::npos) << box.text;
    box.Answer(IDOK);
    c.Settle();
    EXPECT_FALSE(c.Enabled(idButtonSave));
}

// Thunderbird's folder -------------------------------------------------------------------------------

constexpr const char* kMozilla = "SOFTWARE\\Mozilla\\Mozilla Thunderbird";

// view 0 is the test program's own (64-bit) view; KEY_WOW64_32KEY is where a 32-bit install records itself.
void SetInstallDir(HKEY hive, const std::string& version, const char* value, REGSAM view = 0) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(hive, (std::string(kMozilla) + "\\" + version + "\\Main").c_str(), 0, nullptr, 0,
                              KEY_WRITE | view, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (value)
        RegSetValueExA(key, "Install Directory", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>(lstrlenA(value) + 1));
    RegCloseKey(key);
}

void ClearInstallDirs() {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
        for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            HKEY software = nullptr;
            if (RegOpenKeyExA(hive, "SOFTWARE", 0, KEY_ALL_ACCESS | view, &software) != ERROR_SUCCESS) continue;
            RegDeleteTreeA(software, "Mozilla\\Mozilla Thunderbird");
            RegCloseKey(software);
        }
}

// A folder with an empty program file in it (as a listing shows the Store's alias); Detect proposes no folder
// without one.
void PlaceProgram(const std::string& folder) {
    SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    WriteFile(folder + "\\thunderbird.exe", "");
}

void RemoveProgram(const std::string& folder) {
    DeleteFileA((folder + "\\thunderbird.exe").c_str());
    RemoveDirectoryA(folder.c_str());
}

std::vector<std::string> Unreadable(HWND form, int dpi);
void ShowSheetByArrows(const Config& c, int sheet);

// The first run (no settings file): Detect runs by itself for the empty path, and the path it found is shown
// whole beside the field, its middle given way to an ellipsis when it is long; once the user sets a path of
// their own the note goes. The form's line says what happens at sign-in.
TEST_F(ConfigE2E, TheFirstRunDetectsByItselfAndShowsTheFoundPath) {
    ClearInstallDirs();
    const std::string folder =
        "C:\\Programs\\Mozilla Thunderbird for the whole family\\Release channel 153 (x64)\\Installed for everyone";
    PlaceProgram(folder);
    SetInstallDir(HKEY_LOCAL_MACHINE, "153.0 (en-US)", folder.c_str());
    {
        // What the first run proposes can be saved, but closing without it asks nothing: the next first run
        // proposes it again.
        Config c;
        ASSERT_TRUE(c.Form());
        EXPECT_TRUE(c.Enabled(idButtonSave));
        c.Close();
        EXPECT_TRUE(c.WaitForExit());
        EXPECT_FALSE(Exists(kIni));
    }
    {
        Config c;
        ASSERT_TRUE(c.Form());
        EXPECT_EQ(c.Text(idEditPath), folder);
        const std::string note = c.Text(idLabelPath2);
        EXPECT_EQ(note.rfind("Found: C:\\", 0), 0u) << note;
        EXPECT_NE(note.find("\x85"), std::string::npos) << note;  // the ellipsis, as the A functions give it
        EXPECT_EQ(note.substr(note.size() - 10), "r everyone") << note;
        EXPECT_TRUE(c.Enabled(idButtonSave));  // the path found is a change to save
        EXPECT_TRUE(WaitFor([&] { return c.Text(idLabelOtherCopy).find("sign in") != std::string::npos; }))
            << c.Text(idLabelOtherCopy);
        EXPECT_EQ(c.Text(idLabelOtherCopy).rfind("Nothing starts when you sign in to Windows", 0), 0u);
        for (const auto& fault : Unreadable(c.Form(), 96)) ADD_FAILURE() << fault;
        c.Type(idEditPath, "D:\\Mine");
        EXPECT_EQ(c.Text(idLabelPath2), "");
        c.Click(idButtonSave);
        c.Settle();
        EXPECT_NE(ReadFile(kIni).find("ThunderbirdPath=D:\\Mine\r\n"), std::string::npos);
        // Saved: no longer the first run.
        EXPECT_TRUE(WaitFor([&] { return c.Text(idLabelOtherCopy).empty(); })) << c.Text(idLabelOtherCopy);
    }
    ClearInstallDirs();
    RemoveProgram(folder);
}

// No Thunderbird found: the dialog warns before Start is pressed, in red beside the path and on the form; the red
// note goes once a path is there.
TEST_F(ConfigE2E, TheFirstRunWithoutThunderbirdWarnsBeforeStart) {
    ClearInstallDirs();
    RemoveProgram(FolderPath(CSIDL_PROGRAM_FILES) + "\\Mozilla Thunderbird");
    RemoveProgram(FolderPath(CSIDL_LOCAL_APPDATA) + "\\Microsoft\\WindowsApps");
    Config c;
    ASSERT_TRUE(c.Form());
    EXPECT_EQ(c.Text(idEditPath), "");
    EXPECT_EQ(c.Text(idLabelPath2), kPathNoteNotFound);
    EXPECT_TRUE(WaitFor([&] { return c.Text(idLabelOtherCopy).find("not found") != std::string::npos; }))
        << c.Text(idLabelOtherCopy);
    EXPECT_FALSE(c.Enabled(idButtonSave));
    c.Type(idEditPath, "D:\\TB");
    EXPECT_EQ(c.Text(idLabelPath2), "");
    EXPECT_TRUE(WaitFor([&] { return c.Text(idLabelOtherCopy).rfind("Nothing starts when you sign in", 0) == 0; }))
        << c.Text(idLabelOtherCopy);
}

// Windows 10 and 11 hold Win+T: the first run offers a free Win combination (here the test's thread holds Win+T
// and Win+J, as Windows would), says why, and a save stores it.
TEST_F(ConfigE2E, TheFirstRunOffersAFreeHotkeyWhenWinTIsTaken) {
    ASSERT_TRUE(RegisterHotKey(nullptr, 1, MOD_WIN | MOD_NOREPEAT, 'T'));
    ASSERT_TRUE(RegisterHotKey(nullptr, 2, MOD_WIN | MOD_NOREPEAT, 'J'));
    {
        Config c;
        ASSERT_TRUE(c.Form());
        EXPECT_TRUE(c.Checked(idCheckBoxHotkey));
        EXPECT_EQ(c.SelectedText(idComboBoxMod), "WIN");
        EXPECT_EQ(c.SelectedText(idComboBoxKey), "Y");
        EXPECT_TRUE(c.Enabled(idButtonSave));
        EXPECT_TRUE(WaitFor([&] { return c.Text(idLabelHotkeyFree).find("Windows holds Win+T") == 0; }))
            << c.Text(idLabelHotkeyFree);
        EXPECT_NE(c.Text(idLabelHotkeyFree).find("Win+Y"), std::string::npos) << c.Text(idLabelHotkeyFree);
        ShowSheetByArrows(c, 3);
        for (const auto& fault : Unreadable(c.Form(), 96)) ADD_FAILURE() << fault;
        c.Click(idButtonSave);
        c.Settle();
        const std::string saved = ReadFile(kIni);
        EXPECT_NE(saved.find("HotkeyMod=WIN\r\nHotkeyKey=Y\r\n"), std::string::npos) << saved;
    }
    UnregisterHotKey(nullptr, 1);
    UnregisterHotKey(nullptr, 2);
}

TEST_F(ConfigE2E, DetectReadsTheRegistryThenProgramFilesThenTheStoreAliasElseWarns) {
    ClearInstallDirs();
    const std::string fallback = FolderPath(CSIDL_PROGRAM_FILES) + "\\Mozilla Thunderbird";
    const std::string alias = FolderPath(CSIDL_LOCAL_APPDATA) + "\\Microsoft\\WindowsApps";
    RemoveProgram(fallback);
    RemoveProgram(alias);
    Config c;
    ASSERT_TRUE(c.Form());

    // Folders without the program, and a key an uninstall left behind, are no find.
    CreateDirectoryA(fallback.c_str(), nullptr);
    SHCreateDirectoryExA(nullptr, alias.c_str(), nullptr);
    SetInstallDir(HKEY_CURRENT_USER, "91.0 (en-US)", "C:\\Left behind");
    c.Type(idEditPath, "unchanged");
    c.Click(idButtonDetect);
    Box warning = c.WaitForBox("Warning");
    ASSERT_TRUE(warning.window);
    EXPECT_EQ(warning.text, "Could not detect the Thunderbird path.\rPlease fill it in manually.");
    warning.Answer(IDOK);
    c.Settle();
    EXPECT_EQ(c.Text(idEditPath), "unchanged");

    // The Store's app execution alias, when nothing else is found.
    PlaceProgram(alias);
    c.Click(idButtonDetect);
    c.Settle();
    EXPECT_EQ(c.Text(idEditPath), alias + "\\");

    PlaceProgram(fallback);
    c.Click(idButtonDetect);
    c.Settle();
    EXPECT_EQ(c.Text(idEditPath), fallback + "\\");
    RemoveProgram(fallback);

    PlaceProgram("C:\\User\\TB");
    SetInstallDir(HKEY_CURRENT_USER, "115.0 (en-US)", "C:\\User\\TB");
    c.Click(idButtonDetect);
    c.Settle();
    EXPECT_EQ(c.Text(idEditPath), "C:\\User\\TB");

    PlaceProgram("C:\\Program Files\\Mozilla Thunderbird");
    SetInstallDir(HKEY_LOCAL_MACHINE, "102.0 (en-US)", nullptr);  // a version without the value is passed over
    SetInstallDir(HKEY_LOCAL_MACHINE, "115.0 (en-US)", "C:\\Program Files\\Mozilla Thunderbird");
    c.Click(idButtonDetect);
    c.Settle();
    EXPECT_EQ(c.Text(idEditPath), "C:\\Program Files\\Mozilla Thunderbird");
    ClearInstallDirs();
    RemoveProgram("C:\\Program Files\\Mozilla Thunderbird");
    RemoveProgram("C:\\User\\TB");
    RemoveProgram(alias);
}

TEST_F(ConfigE2E, DetectFindsThirtyTwoBitInstallsInTheOtherRegistryViewAndProgramFilesFolder) {
    ClearInstallDirs();
    const std::string own = FolderPath(CSIDL_PROGRAM_FILES) + "\\Mozilla Thunderbird";
    const std::string x86 = FolderPath(CSIDL_PROGRAM_FILESX86) + "\\Mozilla Thunderbird";
    ASSERT_NE(own, x86);
    RemoveProgram(own);
    RemoveProgram(x86);
    Config c;
    ASSERT_TRUE(c.Form());

    // Installed only in "Program Files (x86)".
    PlaceProgram(x86);
    c.Click(idButtonDetect);
    c.Settle();
    EXPECT_EQ(c.Text(idEditPath), x86 + "\\");

    // Recorded only in the 32-bit registry view; a folder elsewhere does not outrank the registry.
    PlaceProgram("C:\\TB32");
    SetInstallDir(HKEY_LOCAL_MACHINE, "115.0 (en-US)", "C:\\TB32", KEY_WOW64_32KEY);
    c.Click(idButtonDetect);
    c.Settle();
    EXPECT_EQ(c.Text(idEditPath), "C:\\TB32");

    // The own view comes first.
    PlaceProgram("C:\\TB64");
    SetInstallDir(HKEY_LOCAL_MACHINE, "115.0 (x64 en-US)", "C:\\TB64");
    c.Click(idButtonDetect);
    c.Settle();
    EXPECT_EQ(c.Text(idEditPath), "C:\\TB64");

    // Neither folder exists and no key: the warning, and the edit keeps its text.
    ClearInstallDirs();
    RemoveProgram(x86);
    c.Click(idButtonDetect);
    Box warning = c.WaitForBox("Warning");
    ASSERT_TRUE(warning.window);
    warning.Answer(IDOK);
    c.Settle();
    EXPECT_EQ(c.Text(idEditPath), "C:\\TB64");
    RemoveProgram("C:\\TB32");
    RemoveProgram("C:\\TB64");
}

TEST_F(ConfigE2E, DetectOfTheSameTextMarksNoChange) {
    ClearInstallDirs();
    PlaceProgram("C:\\TB");
    SetInstallDir(HKEY_LOCAL_MACHINE, "115.0", "C:\\TB");
    WriteFile(kIni, "[M-Perch]\r\nThunderbirdPath=C:\\TB\r\n");
    Config c;
    ASSERT_TRUE(c.Form());
    c.Click(idButtonDetect);
    c.Settle();
    EXPECT_EQ(c.Text(idEditPath), "C:\\TB");
    EXPECT_FALSE(c.Enabled(idButtonSave));
    ClearInstallDirs();
    RemoveProgram("C:\\TB");
}

TEST_F(ConfigE2E, SelectThenCancelChangesNothing) {
    Config c;
    ASSERT_TRUE(c.Form());
    c.Click(idButtonSelect);
    HWND browse = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        browse = c.FindDialog("");
        return browse != nullptr;
    }));
    PostMessageA(browse, WM_COMMAND, IDCANCEL, 0);
    c.Settle();
    EXPECT_EQ(c.Text(idEditPath), "");
    EXPECT_FALSE(c.Enabled(idButtonSave));
}

TEST_F(ConfigE2E, SelectOfTheFolderAlreadyShownMarksNoChange) {
    Config c;
    ASSERT_TRUE(c.Form());
    const auto selectWithoutMoving = [&] {
        c.Click(idButtonSelect);
        HWND browse = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (browse = c.FindDialog("")) != nullptr; }));
        // The dialog opens on the desktop, a file-system folder of its own: OK chooses it.
        PostMessageA(browse, WM_COMMAND, IDOK, 0);
        c.Settle();
    };
    selectWithoutMoving();
    const std::string chosen = c.Text(idEditPath);
    ASSERT_FALSE(chosen.empty());
    EXPECT_TRUE(c.Enabled(idButtonSave));
    c.Click(idButtonSave);
    c.Settle();
    ASSERT_FALSE(c.Enabled(idButtonSave));
    selectWithoutMoving();
    EXPECT_EQ(c.Text(idEditPath), chosen);
    EXPECT_FALSE(c.Enabled(idButtonSave));
}

// The agent's status and control ---------------------------------------------------------------------

// An agent stand-in started from `folder`: by default the test's own, which for the dialog in the run folder is
// another copy's agent.
struct Agent {
    PROCESS_INFORMATION pi{};
    explicit Agent(const char* args, const std::string& folder = HereFolder()) {
        if (wintest::CreateProcessTrying("\"" + folder + "MPerch.exe\" " + args, pi))
            WaitFor([] { return FindWindowA("MPerch", "MPerch") != nullptr; });
    }
    ~Agent() {
        if (!pi.hProcess) return;
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    bool Ended(DWORD ms) const { return WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0; }
};

bool Running(const Config& c) {
    return c.Text(idLabelStatus2) == "Running" && !c.Enabled(idButtonStart) && c.Enabled(idButtonClose);
}
bool Closed(const Config& c) {
    return c.Text(idLabelStatus2) == "Closed" && c.Enabled(idButtonStart) && !c.Enabled(idButtonClose);
}

TEST_F(ConfigE2E, StatusFollowsTheAgentAndCloseEndsIt) {
    WriteFile(kIni, "[M-Perch]\r\n");  // not the first run, whose line would stand there
    Config c;
    ASSERT_TRUE(c.Form());
    EXPECT_TRUE(Closed(c));
    Agent agent("");
    ASSERT_TRUE(FindWindowA("MPerch", "MPerch"));
    const DWORD seen = GetTickCount();
    ASSERT_TRUE(WaitFor([&] { return Running(c); }, 2000));
    EXPECT_LT(GetTickCount() - seen, 600u);  // within a tick of 250 ms, with room for a slow machine
    // Another copy's agent (the test's folder, not the run folder): named beside the status, and Close ends
    // it all the same, since the user asked for it.
    EXPECT_EQ(c.Text(idLabelOtherCopy),
              "Another copy of M-Perch runs, from " + HereFolder().substr(0, HereFolder().size() - 1));
    c.Click(idButtonClose);
    EXPECT_TRUE(agent.Ended(5000));
    EXPECT_TRUE(WaitFor([&] { return Closed(c); }, 2000));
    EXPECT_EQ(c.Text(idLabelOtherCopy), "");
}

// Another copy started from a long folder (a clone under a deep path): the line shortens the folder in its
// middle, the whole folder in its hint, and every text still fits at 96 DPI.
TEST_F(ConfigE2E, AnotherCopyFromALongFolderIsShortenedInItsMiddle) {
    WriteFile(kIni, "[M-Perch]\r\n");
    const std::string folder = HereFolder() +
                               "clones\\a-rather-long-folder-name-of-a-clone\\of-the-mailperch-sources-for-testing"
                               "\\under-a-deep-path-of-about-two-hundred\\characters";
    SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    ASSERT_GT(folder.size(), 150u);
    ASSERT_TRUE(CopyFileA((HereFolder() + "MPerch.exe").c_str(), (folder + "\\MPerch.exe").c_str(), FALSE));
    {
        Agent other("", folder + "\\");
        Config c;
        ASSERT_TRUE(c.Form());
        ASSERT_TRUE(WaitFor([&] { return Running(c); }, 5000));
        ASSERT_TRUE(WaitFor([&] { return !c.Text(idLabelOtherCopy).empty(); }));
        const std::string line = c.Text(idLabelOtherCopy);
        EXPECT_EQ(line.rfind("Another copy of M-Perch runs, from " + HereFolder().substr(0, 3), 0), 0u) << line;
        EXPECT_NE(line.find("\x85"), std::string::npos) << line;  // the ellipsis
        EXPECT_EQ(line.substr(line.size() - 10), "characters") << line;
        for (const auto& fault : Unreadable(c.Form(), 96)) ADD_FAILURE() << fault;
    }
    DeleteFileA((folder + "\\MPerch.exe").c_str());
}

TEST_F(ConfigE2E, StartLaunchesTheAgentBesideTheProgram) {
    ASSERT_TRUE(CopyFileA((HereFolder() + "MPerch.exe").c_str(), (kRun + "MPerch.exe").c_str(), FALSE));
    Config c;
    ASSERT_TRUE(c.Form());
    c.Click(idButtonStart);
    ASSERT_TRUE(WaitFor([&] { return Running(c); }, 5000));
    HWND agent = FindWindowA("MPerch", "MPerch");
    DWORD pid = 0;
    GetWindowThreadProcessId(agent, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
    char image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    QueryFullProcessImageNameA(process, 0, image, &size);
    EXPECT_EQ(lstrcmpiA(image, (kRun + "MPerch.exe").c_str()), 0) << image;
    c.Click(idButtonClose);
    EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0);
    CloseHandle(process);
    EXPECT_TRUE(WaitFor([&] { return Closed(c); }, 2000));
}

TEST_F(ConfigE2E, TheHotkeyLineSaysWhetherTheChosenHotkeyIsFreeRightNow) {
    constexpr int kQ = 16, kW = 22;  // their places in the Key list
    // Taken first by another process: this test's own thread.
    ASSERT_TRUE(RegisterHotKey(nullptr, 1, MOD_ALT | MOD_NOREPEAT, 'Q'));
    WriteFile(kIni, "[M-Perch]\r\nHotkey=1\r\nHotkeyMod=alt\r\nHotkeyKey=q\r\n");
    Config c;
    ASSERT_TRUE(c.Form());
    EXPECT_EQ(c.Selected(idComboBoxKey), kQ);
    EXPECT_TRUE(WaitFor([&] { return c.Text(idLabelHotkeyFree) == kHotkeyTaken; })) << c.Text(idLabelHotkeyFree);
    c.Choose(idComboBoxKey, kW);
    EXPECT_EQ(c.Text(idLabelHotkeyFree), kHotkeyFree);
    c.Choose(idComboBoxKey, kQ);
    EXPECT_EQ(c.Text(idLabelHotkeyFree), kHotkeyTaken);
    // Freed meanwhile: the next look says so.
    UnregisterHotKey(nullptr, 1);
    EXPECT_TRUE(WaitFor([&] { return c.Text(idLabelHotkeyFree) == kHotkeyFree; })) << c.Text(idLabelHotkeyFree);
    c.Click(idCheckBoxHotkey);
    c.Settle();
    EXPECT_EQ(c.Text(idLabelHotkeyFree), "");
    c.Click(idCheckBoxHotkey);
    c.Settle();
    EXPECT_EQ(c.Text(idLabelHotkeyFree), kHotkeyFree);

    // This copy's agent holds the hotkey the file names: no conflict. Another copy's agent holding it is one.
    {
        Agent other("--hotkey=1,81");
        ASSERT_TRUE(WaitFor([&] { return c.Text(idLabelHotkeyFree) == kHotkeyTaken; })) << c.Text(idLabelHotkeyFree);
    }
    ASSERT_TRUE(WaitFor([&] { return c.Text(idLabelHotkeyFree) == kHotkeyFree; }));
    ASSERT_TRUE(CopyFileA((HereFolder() + "MPerch.exe").c_str(), (kRun + "MPerch.exe").c_str(), FALSE));
    Agent own("--hotkey=1,81", kRun);
    EXPECT_TRUE(WaitFor([&] { return c.Text(idLabelHotkeyFree) == kHotkeyOwnAgent; })) << c.Text(idLabelHotkeyFree);
    c.Choose(idComboBoxKey, kW);
    EXPECT_EQ(c.Text(idLabelHotkeyFree), kHotkeyFree);
}

// The line asks the running agent what it holds instead of predicting it from the file: an agent whose Win+T
// Windows refused does not "use" it, though the file names it.
TEST_F(ConfigE2E, TheHotkeyLineAsksThisCopysAgentWhatItHolds) {
    // Windows holds Win+T, as on Windows 10 and 11; here this test's thread stands in for it.
    ASSERT_TRUE(RegisterHotKey(nullptr, 1, MOD_WIN | MOD_NOREPEAT, 'T'));
    WriteFile(kIni, "[M-Perch]\r\nHotkey=1\r\nHotkeyMod=WIN\r\nHotkeyKey=T\r\n");
    ASSERT_TRUE(CopyFileA((HereFolder() + "MPerch.exe").c_str(), (kRun + "MPerch.exe").c_str(), FALSE));
    {
        Agent refused("--refused=8,84", kRun);
        Config c;
        ASSERT_TRUE(c.Form());
        EXPECT_EQ(c.SelectedText(idComboBoxKey), "T");
        EXPECT_TRUE(WaitFor([&] { return Running(c); }, 5000));
        EXPECT_TRUE(WaitFor([&] { return !c.Text(idLabelHotkeyFree).empty(); }));
        EXPECT_EQ(c.Text(idLabelHotkeyFree), kHotkeyTaken);
        c.Close();
        EXPECT_TRUE(c.WaitForExit());
    }
    UnregisterHotKey(nullptr, 1);
}

// The agent stand-ins running from the run folder, and the starts and close requests they logged.
int AgentsRunning() { return wintest::ProcessesNamed("MPerch.exe"); }

int LogCount(const std::string& word) {
    const std::string log = ReadFile(kRun + "MPerch.log");
    int count = 0;
    for (auto at = log.find(word + " "); at != std::string::npos; at = log.find(word + " ", at + 1)) ++count;
    return count;
}

void EndAgents() { wintest::EndProcessesNamed("MPerch.exe"); }

TEST_F(ConfigE2E, AQuickDoubleClickOnStartStartsOneAgent) {
    ASSERT_TRUE(CopyFileA((HereFolder() + "MPerch.exe").c_str(), (kRun + "MPerch.exe").c_str(), FALSE));
    ASSERT_EQ(AgentsRunning(), 0);
    Config c;
    ASSERT_TRUE(c.Form());
    c.Click(idButtonStart);
    c.Click(idButtonStart);
    c.Settle();
    // Both clicks are handled, so every start they asked for has made its process.
    EXPECT_EQ(AgentsRunning(), 1);
    ASSERT_TRUE(WaitFor([&] { return Running(c); }, 5000));
    EXPECT_TRUE(WaitFor([] { return LogCount("start") >= 1; }));
    EXPECT_EQ(LogCount("start"), 1);
    EndAgents();
}

TEST_F(ConfigE2E, AStartThatFailsSaysWhichProgramAndWhy) {
    Config c;  // no MPerch.exe beside the program
    ASSERT_TRUE(c.Form());
    c.Click(idButtonStart);
    Box box = c.WaitForBox(Config::kCaption);
    ASSERT_TRUE(box.window);
    EXPECT_EQ(box.text.rfind("M-Perch could not be started:\r\n" + kRun + "MPerch.exe\r\n\r\n", 0), 0u) << box.text;
    // The system's reason follows.
    EXPECT_GT(box.text.size(), ("M-Perch could not be started:\r\n" + kRun + "MPerch.exe\r\n\r\n").size()) << box.text;
    box.Answer(IDOK);
    c.Settle();
    // Nothing is coming, so Start is at hand again at once.
    EXPECT_TRUE(c.Enabled(idButtonStart));
    EXPECT_TRUE(Closed(c));
}

TEST_F(ConfigE2E, ASaveWhileAnotherCopysAgentRunsOffersNoRestartAndLeavesItRunning) {
    ASSERT_TRUE(CopyFileA((HereFolder() + "MPerch.exe").c_str(), (kRun + "MPerch.exe").c_str(), FALSE));
    Agent other("");
    const HWND first = FindWindowA("MPerch", "MPerch");
    ASSERT_TRUE(first);
    Config c;
    ASSERT_TRUE(c.Form());
    ASSERT_TRUE(WaitFor([&] { return Running(c); }, 5000));
    c.Click(idCheckBoxMax);
    c.Click(idButtonSave);
    Box box = c.WaitForBox(Config::kCaption);
    ASSERT_TRUE(box.window);
    EXPECT_NE(box.text.find("another copy"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("reads its own settings file"), std::string::npos) << box.text;
    box.Answer(IDOK);
    c.Settle();
    EXPECT_FALSE(c.Enabled(idButtonSave));
    EXPECT_FALSE(other.Ended(500));
    EXPECT_EQ(FindWindowA("MPerch", "MPerch"), first);
    EXPECT_EQ(AgentsRunning(), 1);  // nothing of this copy started either
}

// A save applies to this copy's running agent at once: the dialog tells it to read its settings again, and asks
// nothing. The agent runs on (no restart).
TEST_F(ConfigE2E, ASaveTellsThisCopysAgentToReadItsSettingsAgain) {
    ASSERT_TRUE(CopyFileA((HereFolder() + "MPerch.exe").c_str(), (kRun + "MPerch.exe").c_str(), FALSE));
    Config c;
    ASSERT_TRUE(c.Form());
    c.Click(idButtonStart);
    ASSERT_TRUE(WaitFor([&] { return Running(c); }, 5000));
    const HWND first = FindWindowA("MPerch", "MPerch");
    c.Click(idCheckBoxMax);
    c.Click(idButtonSave);
    c.Settle();
    EXPECT_FALSE(c.Enabled(idButtonSave));
    EXPECT_TRUE(WaitFor([] { return LogCount("reload") == 1; })) << ReadFile(kRun + "MPerch.log");
    EXPECT_FALSE(c.WaitForBox(Config::kCaption, 300).window) << "no question after a save";
    EXPECT_EQ(FindWindowA("MPerch", "MPerch"), first);
    EXPECT_EQ(LogCount("close"), 0);
    EXPECT_EQ(LogCount("start"), 1);
    c.Click(idCheckBoxMax);
    c.Click(idButtonSave);
    c.Settle();
    EXPECT_TRUE(WaitFor([] { return LogCount("reload") == 2; }));
    EndAgents();
}

TEST_F(ConfigE2E, CloseGivesUpOnAHungAgent) {
    Config c;
    ASSERT_TRUE(c.Form());
    Agent agent("--hang");
    ASSERT_TRUE(WaitFor([&] { return Running(c); }, 2000));
    // The agent's log beside it: the request is under way once the agent has it, and hangs in it.
    const auto closes = [] {
        const std::string log = ReadFile(HereFolder() + "MPerch.log");
        int n = 0;
        for (auto at = log.find("close "); at != std::string::npos; at = log.find("close ", at + 1)) ++n;
        return n;
    };
    const int closesBefore = closes();
    c.Click(idButtonClose);
    ASSERT_TRUE(WaitFor([&] { return closes() > closesBefore; }));
    const auto start = std::chrono::steady_clock::now();
    DWORD_PTR result = 0;
    // The dialog answers again once the close request has given up, long before the agent does.
    ASSERT_NE(SendMessageTimeoutA(c.Form(), WM_NULL, 0, 0, SMTO_NORMAL, 15000, &result), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_FALSE(agent.Ended(0));
    // And says that it gave up.
    Box box = c.WaitForBox(Config::kCaption, 10000);
    ASSERT_TRUE(box.window);
    EXPECT_NE(box.text.find("gave up"), std::string::npos) << box.text;
    box.Answer(IDOK);
}

// A move to a monitor of another scale: the layout is made anew at the new DPI, and made the same again on
// the way back. Wine never changes the DPI itself, so the test sends what Windows sends.
TEST_F(ConfigE2E, ADpiChangeLaysTheDialogOutAnewAtTheNewDpi) {
    Config c;
    ASSERT_TRUE(c.Form());
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const auto client = [&] {
        RECT r{};
        GetClientRect(c.Form(), &r);
        return r;
    };
    const auto width = [&](int id) {
        RECT r{};
        GetWindowRect(c.Item(id), &r);
        return r.right - r.left;
    };
    const RECT before = client();
    const int saveBefore = width(idButtonSave);
    constexpr UINT kDpiChanged = 0x02E0;
    SendMessageA(c.Form(), kDpiChanged, MAKEWPARAM(dpi * 2, dpi * 2), 0);
    c.Settle();
    const RECT doubled = client();
    EXPECT_GE(doubled.right * 10, before.right * 18) << doubled.right << " from " << before.right;
    EXPECT_LE(doubled.right * 10, before.right * 22) << doubled.right << " from " << before.right;
    EXPECT_GE(doubled.bottom * 10, before.bottom * 18) << doubled.bottom << " from " << before.bottom;
    EXPECT_GE(width(idButtonSave) * 10, saveBefore * 18);
    SendMessageA(c.Form(), kDpiChanged, MAKEWPARAM(dpi, dpi), 0);
    c.Settle();
    EXPECT_EQ(client().right, before.right);
    EXPECT_EQ(client().bottom, before.bottom);
    EXPECT_EQ(width(idButtonSave), saveBefore);
}

// Looks: every text fits ----------------------------------------------------------------------------

// The dialog's font as the program makes it: Tahoma, 8 points at the dialog's DPI. Wine substitutes the
// same face for the test as for the dialog, so extents measured here are the dialog's.
struct DialogFont {
    int dpi;
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(-MulDiv(11, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             "Tahoma");
    HGDIOBJ old = SelectObject(dc, font);
    explicit DialogFont(int dialogDpi) : dpi(dialogDpi) {}
    ~DialogFont() {
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(nullptr, dc);
    }
    DialogFont(const DialogFont&) = delete;
    DialogFont& operator=(const DialogFont&) = delete;
    SIZE Extent(const std::string& text) const {
        SIZE size{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return size;
    }
    // Height of the text broken into lines at the given width, as a word-wrapping static draws it.
    int WrappedHeight(const std::string& text, int width) const {
        RECT box{0, 0, width, 0};
        DrawTextA(dc, text.c_str(), -1, &box, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        return box.bottom;
    }
};

// GetSystemMetricsForDpi of Windows 10, looked up (the tests build against Windows 7's declarations): the
// dialog's metrics at its own DPI, whatever this process's.
int MetricAtDpi(int index, int dpi) {
    using ForDpi = int(WINAPI*)(int, UINT);
    static const auto forDpi = reinterpret_cast<ForDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetSystemMetricsForDpi")));
    return forDpi ? forDpi(index, static_cast<UINT>(dpi)) : MulDiv(GetSystemMetrics(index), dpi, 96);
}

RECT ScreenClient(HWND window) {
    RECT box{};
    GetClientRect(window, &box);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&box), 2);
    return box;
}

RECT ScreenWindow(HWND window) {
    RECT box{};
    GetWindowRect(window, &box);
    return box;
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool Overlap(const RECT& a, const RECT& b) {
    RECT both{};
    return IntersectRect(&both, &a, &b) != FALSE;
}

BOOL CALLBACK CollectChildren(HWND hwnd, LPARAM lParam) {
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
    return TRUE;
}

std::vector<HWND> VisibleControls(HWND form) {
    std::vector<HWND> all, shown;
    EnumChildWindows(form, CollectChildren, reinterpret_cast<LPARAM>(&all));
    for (HWND control : all) {
        const std::string cls = ClassOf(control);
        if (IsWindowVisible(control) && (cls == "Static" || cls == "Button" || cls == "Edit" || cls == "ComboBox"))
            shown.push_back(control);
    }
    return shown;
}

// Where a control's text lies on the screen, measured in the dialog's font; false when it does not fit the
// control. A check box's text follows its box and a gap of at least one edge.
bool TextRect(const DialogFont& font, HWND control, RECT& text) {
    const std::string caption = TextOf(control);
    const RECT client = ScreenClient(control);
    const int width = client.right - client.left, height = client.bottom - client.top;
    const LONG style = GetWindowLongA(control, GWL_STYLE);
    SIZE extent = font.Extent(caption);
    if (ClassOf(control) == "Static") {
        if (!(style & SS_LEFTNOWORDWRAP) && (style & SS_TYPEMASK) == SS_LEFT && extent.cx > width)
            extent = {width, font.WrappedHeight(caption, width)};
        text = {client.left, client.top, client.left + extent.cx, client.top + extent.cy};
        return extent.cx <= width && extent.cy <= height;
    }
    const LONG type = style & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) {
        const int left = MetricAtDpi(SM_CXMENUCHECK, font.dpi) + MetricAtDpi(SM_CXEDGE, font.dpi);
        const int top = client.top + (height - extent.cy) / 2;
        text = {client.left + left, top, client.left + left + extent.cx, top + extent.cy};
        return left + extent.cx <= width && extent.cy <= height;
    }
    // A push button: the text centred inside its frame and focus rectangle.
    const int frame = 2 * MetricAtDpi(SM_CXEDGE, font.dpi);
    const int left = client.left + (width - extent.cx) / 2, top = client.top + (height - extent.cy) / 2;
    text = {left, top, left + extent.cx, top + extent.cy};
    return extent.cx + 2 * frame <= width && extent.cy <= height;
}

// Every visible static, check box and button of the shown sheet and the form: its text fits the control,
// lies inside every window that holds it, and no other control lies over it.
std::vector<std::string> Unreadable(HWND form, int dpi) {
    DialogFont font(dpi);
    std::vector<std::string> faults;
    const std::vector<HWND> controls = VisibleControls(form);
    for (HWND control : controls) {
        const std::string cls = ClassOf(control);
        if (cls == "ComboBox") {
            // The closed list shows its entry whole beside its arrow ("Launch and hide Thunderbi" at 144 DPI): the
            // client area less the arrow and the frame and margin on each side.
            const RECT client = ScreenClient(control);
            const int room = (client.right - client.left) - MetricAtDpi(SM_CXVSCROLL, dpi) - 4 * MetricAtDpi(SM_CXEDGE, dpi);
            const int count = static_cast<int>(SendMessageA(control, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                char entry[256] = {};
                if (SendMessageA(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(sizeof entry)) continue;
                SendMessageA(control, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
                if (font.Extent(entry).cx > room) faults.push_back("entry clipped: " + std::string(entry));
            }
            continue;
        }
        if (cls != "Static" && cls != "Button") continue;
        const std::string caption = TextOf(control);
        RECT text{};
        if (!TextRect(font, control, text)) faults.push_back("clipped: " + caption);
        for (HWND holder = GetParent(control); holder; holder = GetParent(holder)) {
            if (!Inside(text, ScreenClient(holder))) faults.push_back("outside its " + ClassOf(holder) + ": " + caption);
            if (holder == form) break;
        }
        for (HWND other : controls)
            if (other != control && Overlap(text, ScreenWindow(other)))
                faults.push_back("covered: " + caption + " by " + TextOf(other) + " (" + ClassOf(other) + ")");
    }
    return faults;
}

HWND Tabs(const Config& c) { return c.Item(idPageControl1); }
int SheetShown(const Config& c) { return static_cast<int>(SendMessageA(Tabs(c), TCM_GETCURSEL, 0, 0)); }
void ShowSheetByArrows(const Config& c, int sheet) {
    for (int i = 0; i < kSheetCount; ++i) SendMessageA(Tabs(c), WM_KEYDOWN, VK_LEFT, 0);
    for (int i = 0; i < sheet; ++i) SendMessageA(Tabs(c), WM_KEYDOWN, VK_RIGHT, 0);
    c.Settle();
}

// Wine's DPI is the LogPixels value of the user's desktop settings, read by each program as it starts: a dialog
// started while it is set lays itself out at that DPI, as on a monitor of that scale. This test's own process
// keeps the DPI it started with (96), so it reads the dialog's pixels as they are and measures at the dialog's DPI.
class LogPixels {
public:
    explicit LogPixels(DWORD dpi) {
        DWORD size = sizeof old_;
        had_ = RegGetValueA(HKEY_CURRENT_USER, kKey, "LogPixels", RRF_RT_REG_DWORD, nullptr, &old_, &size) == ERROR_SUCCESS;
        RegSetKeyValueA(HKEY_CURRENT_USER, kKey, "LogPixels", REG_DWORD, &dpi, sizeof dpi);
    }
    ~LogPixels() {
        if (had_)
            RegSetKeyValueA(HKEY_CURRENT_USER, kKey, "LogPixels", REG_DWORD, &old_, sizeof old_);
        else
            RegDeleteKeyValueA(HKEY_CURRENT_USER, kKey, "LogPixels");
    }
    LogPixels(const LogPixels&) = delete;
    LogPixels& operator=(const LogPixels&) = delete;

private:
    static constexpr const char* kKey = "Control Panel\\Desktop";
    DWORD old_ = 0;
    bool had_ = false;
};

// At 100, 150 and 200 %: one dialog per DPI, each sheet with the status "Closed" and "Running".
TEST_F(ConfigE2E, EveryTextFitsOnEverySheetWithEitherStatusAt96144And192Dpi) {
    LONG width96 = 0;
    for (const int dpi : {96, 144, 192}) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        const LogPixels scale(static_cast<DWORD>(dpi));
        Config c;
        ASSERT_TRUE(c.Form());
        // The dialog took the DPI: its width follows it (a dialog left at 96 would pass every check below again).
        RECT client{};
        GetClientRect(c.Form(), &client);
        if (dpi == 96) width96 = client.right;
        EXPECT_GE(client.right * 96 * 10, width96 * dpi * 9) << client.right << " px wide, " << width96 << " at 96";
        EXPECT_LE(client.right * 96 * 10, width96 * dpi * 11) << client.right << " px wide, " << width96 << " at 96";
        const auto check = [&](const char* status) {
            for (int sheet = 0; sheet < kSheetCount; ++sheet) {
                ShowSheetByArrows(c, sheet);
                ASSERT_EQ(SheetShown(c), sheet);
                for (const auto& fault : Unreadable(c.Form(), dpi))
                    ADD_FAILURE() << status << ", sheet " << sheet << ": " << fault;
            }
        };
        ASSERT_TRUE(WaitFor([&] { return Closed(c); }, 2000));
        check("Closed");
        Agent agent("");
        ASSERT_TRUE(WaitFor([&] { return Running(c); }, 2000));
        check("Running");
    }
}

// Screen readers name an edit or a list by the label just before it.
TEST_F(ConfigE2E, EachFieldFollowsItsOwnLabel) {
    const std::pair<int, int> fields[] = {
        {idEditPath, idLabelPath},           {idEditExeName, idLabelExeName},     {idEditProfile, idLabelProfile},
        {idComboBoxLang, idLabelLang},       {idComboBoxTrayStart, idLabelTrayStart}, {idEditDelay, idLabelDelay},
        {idComboBoxTrayExit, idLabelTrayExit}, {idComboBoxTbExit, idLabelTbExit}, {idComboBoxWinStart, idLabelWinStart},
        {idComboBoxMod, idLabelMod},         {idComboBoxKey, idLabelKey},
    };
    Config c;
    ASSERT_TRUE(c.Form());
    for (const auto& [field, label] : fields)
        EXPECT_EQ(GetWindow(c.Item(field), GW_HWNDPREV), c.Item(label)) << field << " follows " << c.Text(label);
}

// The status colours: red and green, read off the screen.
TEST_F(ConfigE2E, StatusIsRedWhenClosedAndGreenWhenRunning) {
    Config c;
    ASSERT_TRUE(c.Form());
    SetForegroundWindow(c.Form());
    const auto hasPixel = [&](const std::function<bool(int, int, int)>& colour) {
        const RECT box = ScreenClient(c.Item(idLabelStatus2));
        HDC screen = GetDC(nullptr);
        bool found = false;
        for (LONG y = box.top; y < box.bottom && !found; ++y)
            for (LONG x = box.left; x < box.right && !found; ++x) {
                const COLORREF p = GetPixel(screen, x, y);
                found = colour(GetRValue(p), GetGValue(p), GetBValue(p));
            }
        ReleaseDC(nullptr, screen);
        return found;
    };
    const auto red = [](int r, int g, int b) { return r > 200 && g < 90 && b < 90; };
    const auto green = [](int r, int g, int b) { return g > 90 && r < 60 && b < 60; };
    EXPECT_TRUE(WaitFor([&] { return hasPixel(red); }, 3000));
    EXPECT_FALSE(hasPixel(green));
    Agent agent("");
    ASSERT_TRUE(WaitFor([&] { return Running(c); }, 2000));
    EXPECT_TRUE(WaitFor([&] { return hasPixel(green); }, 3000));
    EXPECT_FALSE(hasPixel(red));
}

// Keyboard: real key presses through the dialog's own message loop ---------------------------------

void Press(std::initializer_list<WORD> keys) {
    std::vector<INPUT> input;
    const auto add = [&](WORD key, DWORD flags) {
        INPUT one{};
        one.type = INPUT_KEYBOARD;
        one.ki.wVk = key;
        one.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
        const bool extended = key == VK_PRIOR || key == VK_NEXT || key == VK_LEFT || key == VK_RIGHT;
        one.ki.dwFlags = flags | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
        input.push_back(one);
    };
    for (WORD key : keys) add(key, 0);
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) add(*key, KEYEVENTF_KEYUP);
    SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

HWND Focus(const Config& c) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(c.Form(), nullptr), &info);
    return info.hwndFocus;
}

std::string Name(HWND window) {
    if (!window) return "<nothing>";
    return ClassOf(window) + " " + std::to_string(GetDlgCtrlID(window)) + " \"" + TextOf(window) + "\"";
}

// Puts the dialog in front with the focus on a control, as a click would.
void FocusOn(const Config& c, int id) {
    SetForegroundWindow(c.Form());
    SendMessageA(c.Form(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c.Item(id)), TRUE);
    ASSERT_TRUE(WaitFor([&] { return Focus(c) == c.Item(id); }, 3000)) << Name(Focus(c));
}

// Presses the keys and waits until the focus is on the control expected there.
void ExpectFocusAfter(const Config& c, std::initializer_list<WORD> keys, int id) {
    Press(keys);
    EXPECT_TRUE(WaitFor([&] { return Focus(c) == c.Item(id); }, 3000))
        << "expected " << Name(c.Item(id)) << ", focus on " << Name(Focus(c));
}

TEST_F(ConfigE2E, TabAndShiftTabReachTheStripAndEveryControlOfTheShownSheet) {
    Config c;
    ASSERT_TRUE(c.Form());
    const std::vector<int> order = {idPageControl1, idEditPath,    idButtonDetect, idButtonSelect, idButtonTest,
                                    idCheckBoxCheckExe, idCheckBoxMax, idEditExeName, idEditProfile,
                                    idButtonStart,  idButtonExit,  idButtonAbout,  idButtonGuide, idPageControl1};
    FocusOn(c, idPageControl1);
    for (std::size_t i = 1; i < order.size() && !HasFailure(); ++i) ExpectFocusAfter(c, {VK_TAB}, order[i]);
    for (std::size_t i = order.size() - 1; i-- > 0 && !HasFailure();) ExpectFocusAfter(c, {VK_SHIFT, VK_TAB}, order[i]);
    // The last sheet's controls, reached from the strip.
    ShowSheetByArrows(c, 3);
    FocusOn(c, idPageControl1);
    for (int id : {idCheckBoxHotkey, idComboBoxMod, idComboBoxKey, idButtonStart})
        if (!HasFailure()) ExpectFocusAfter(c, {VK_TAB}, id);
}

TEST_F(ConfigE2E, CtrlTabCtrlPageAndArrowsSwitchSheets) {
    Config c;
    ASSERT_TRUE(c.Form());
    FocusOn(c, idEditExeName);
    // From a control of a sheet the focus goes to the first control of the next one.
    const struct {
        std::initializer_list<WORD> keys;
        int sheet;
        int focus;
    } steps[] = {
        {{VK_CONTROL, VK_TAB}, 1, idComboBoxLang},         {{VK_CONTROL, VK_NEXT}, 2, idComboBoxTrayStart},
        {{VK_CONTROL, VK_TAB}, 3, idCheckBoxHotkey},       {{VK_CONTROL, VK_TAB}, 4, idCheckBoxUnreadShow},
        {{VK_CONTROL, VK_TAB}, 0, idEditPath},             {{VK_CONTROL, VK_SHIFT, VK_TAB}, 4, idCheckBoxUnreadShow},
        {{VK_CONTROL, VK_PRIOR}, 3, idCheckBoxHotkey},
    };
    for (const auto& step : steps) {
        if (HasFailure()) break;
        ExpectFocusAfter(c, step.keys, step.focus);
        EXPECT_EQ(SheetShown(c), step.sheet);
        EXPECT_TRUE(IsWindowVisible(c.Item(step.focus)));
    }
    // From a button of the form the sheet changes and the focus stays.
    FocusOn(c, idButtonExit);
    Press({VK_CONTROL, VK_NEXT});
    EXPECT_TRUE(WaitFor([&] { return SheetShown(c) == 4; }, 3000)) << SheetShown(c);
    EXPECT_EQ(Focus(c), c.Item(idButtonExit));
    EXPECT_TRUE(IsWindowVisible(c.Item(idCheckBoxUnreadShow)));
    // The arrows move along the strip when it has the focus.
    FocusOn(c, idPageControl1);
    for (const auto& [key, sheet] : {std::pair<WORD, int>{VK_LEFT, 3}, {VK_LEFT, 2}, {VK_RIGHT, 3}}) {
        Press({key});
        EXPECT_TRUE(WaitFor([&] { return SheetShown(c) == sheet; }, 3000)) << SheetShown(c);
    }
    EXPECT_TRUE(IsWindowVisible(c.Item(idCheckBoxHotkey)));
    EXPECT_FALSE(IsWindowVisible(c.Item(idComboBoxTrayStart)));
}

TEST_F(ConfigE2E, EscDoesWhatExitDoes) {
    Config c;
    ASSERT_TRUE(c.Form());
    FocusOn(c, idEditProfile);
    c.Type(idEditProfile, "work");
    Press({VK_ESCAPE});
    Box prompt = c.WaitForBox("M-Perch Config");
    ASSERT_TRUE(prompt.window);
    EXPECT_EQ(prompt.text, "Save changes?");
    prompt.Answer(IDCANCEL);
    EXPECT_FALSE(c.WaitForExit(500));
    FocusOn(c, idButtonAbout);
    Press({VK_ESCAPE});
    prompt = c.WaitForBox("M-Perch Config");
    ASSERT_TRUE(prompt.window);
    prompt.Answer(IDNO);
    EXPECT_TRUE(c.WaitForExit());
    EXPECT_FALSE(Exists(kIni));
}

struct TipSearch {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTip(HWND hwnd, LPARAM lParam) {
    auto& search = *reinterpret_cast<TipSearch*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == search.pid && IsWindowVisible(hwnd) && ClassOf(hwnd) == "tooltips_class32") search.found.push_back(hwnd);
    return TRUE;
}

// The visible tooltip windows of the dialog's process.
std::vector<HWND> ShownTips(const Config& c) {
    TipSearch search{0, {}};
    GetWindowThreadProcessId(c.Form(), &search.pid);
    EnumWindows(CollectTip, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A tip shown right under the control.
bool TipUnder(const Config& c, int id) {
    RECT control{};
    GetWindowRect(c.Item(id), &control);
    for (HWND tip : ShownTips(c)) {
        RECT r{};
        GetWindowRect(tip, &r);
        // The tooltip's own frame may shift it by a pixel or two.
        if (std::abs(r.left - control.left) <= 4 && r.top >= control.bottom && r.top <= control.bottom + 8) return true;
    }
    return false;
}

// What a failure shows: the control's place and every shown tip's.
std::string Tips(const Config& c, int id) {
    const auto show = [](HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    };
    std::string text = "control " + show(c.Item(id)) + "; tips:";
    for (HWND tip : ShownTips(c)) text += " " + show(tip);
    return text;
}

TEST_F(ConfigE2E, TheKeyboardFocusShowsItsControlsHintAndTheSheetsHaveNames) {
    Config c;
    ASSERT_TRUE(c.Form());
    FocusOn(c, idCheckBoxMax);
    EXPECT_FALSE(TipUnder(c, idEditExeName));
    Press({VK_TAB});
    ASSERT_TRUE(WaitFor([&] { return Focus(c) == c.Item(idEditExeName); }, 3000));
    EXPECT_TRUE(WaitFor([&] { return TipUnder(c, idEditExeName); }, 3000)) << Tips(c, idEditExeName);
    Press({VK_TAB});
    ASSERT_TRUE(WaitFor([&] { return Focus(c) == c.Item(idEditProfile); }, 3000));
    EXPECT_TRUE(WaitFor([&] { return TipUnder(c, idEditProfile) && !TipUnder(c, idEditExeName); }, 3000))
        << Tips(c, idEditProfile);
    Press({VK_TAB});  // Start: no hint of its own
    EXPECT_TRUE(WaitFor([&] { return !TipUnder(c, idEditProfile); }, 3000));

    // Each sheet is a pane named as its tab.
    std::vector<std::string> names;
    for (HWND child = GetWindow(c.Item(idPageControl1), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (ClassOf(child) == "#32770") names.push_back(TextOf(child));
    EXPECT_EQ(names, (std::vector<std::string>{"Thunderbird", "Tray/Menu", "Events", "Misc", "Unread"}));
}

// Start, Close and Save disable themselves after doing their work; the focus moves on first, so Space and
// Enter keep working and a screen reader has something to read.
TEST_F(ConfigE2E, AButtonThatDisablesItselfHandsTheFocusOn) {
    ASSERT_TRUE(CopyFileA((HereFolder() + "MPerch.exe").c_str(), (kRun + "MPerch.exe").c_str(), FALSE));
    Config c;
    ASSERT_TRUE(c.Form());
    // Start: the agent comes up and Start is disabled.
    FocusOn(c, idButtonStart);
    Press({VK_SPACE});
    ASSERT_TRUE(WaitFor([&] { return Running(c); }, 5000));
    EXPECT_TRUE(WaitFor([&] { return Focus(c) == c.Item(idButtonExit); }, 2000)) << Name(Focus(c));
    // Close: the agent goes and Close is disabled.
    FocusOn(c, idButtonClose);
    Press({VK_SPACE});
    ASSERT_TRUE(WaitFor([&] { return Closed(c); }, 5000));
    EXPECT_TRUE(WaitFor([&] { return Focus(c) == c.Item(idButtonStart); }, 2000)) << Name(Focus(c));
    // Save: saved by Enter, then Space on the control that took the focus (Exit) closes the dialog.
    c.Type(idEditProfile, "work");
    FocusOn(c, idButtonSave);
    Press({VK_RETURN});
    ASSERT_TRUE(WaitFor([&] { return !c.Enabled(idButtonSave); }, 5000));
    EXPECT_TRUE(WaitFor([&] { return Focus(c) == c.Item(idButtonExit); }, 2000)) << Name(Focus(c));
    EXPECT_NE(ReadFile(kIni).find("ProfileName=work\r\n"), std::string::npos);
    Press({VK_SPACE});
    EXPECT_TRUE(c.WaitForExit());
}

// A Startup folder that refuses files ------------------------------------------------------------------

TEST_F(ConfigE2E, AShortcutThatCannotBeWrittenIsReportedAndItsChangeStaysMarked) {
    const std::string startup = FolderPath(CSIDL_STARTUP) + "\\";
    Config c;
    ASSERT_TRUE(c.Form());
    {
        ProtectedFolder guard(startup);
        if (guard.Writable()) GTEST_SKIP() << "the Startup folder could not be made read-only (chattr +i refused)";
        c.Type(idEditProfile, "work");
        c.Choose(idComboBoxWinStart, 1);
        c.Click(idButtonSave);
        Box box = c.WaitForBox(Config::kCaption);
        ASSERT_TRUE(box.window);
        EXPECT_NE(box.text.find("could not be written:\r\n" + StartupLink() + "\r\n"), std::string::npos) << box.text;
        box.Answer(IDOK);
        c.Settle();
        EXPECT_FALSE(Exists(StartupLink()));
        // The keys are written all the same; the shortcut's change is still to be saved.
        EXPECT_NE(ReadFile(kIni).find("ProfileName=work\r\n"), std::string::npos);
        EXPECT_NE(ReadFile(kIni).find("HotkeyKey=T\r\n"), std::string::npos);
        EXPECT_TRUE(c.Enabled(idButtonSave));
    }
    // Once the folder takes files again, Save makes the shortcut.
    c.Click(idButtonSave);
    c.Settle();
    EXPECT_TRUE(Exists(StartupLink()));
    EXPECT_FALSE(c.Enabled(idButtonSave));
}


// The Test button ---------------------------------------------------------------------------------

// A message box's text in Unicode, as UTF-8: its static text control, read whole.
std::string BoxTextUtf8(HWND box) {
    HWND label = GetDlgItem(box, 0xFFFF);
    const int length = static_cast<int>(SendMessageW(label, WM_GETTEXTLENGTH, 0, 0));
    std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
    wide.resize(static_cast<std::size_t>(
        SendMessageW(label, WM_GETTEXT, wide.size(), reinterpret_cast<LPARAM>(wide.data()))));
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string text(static_cast<std::size_t>(std::max(n, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
    return text;
}

// Presses Test and gives the answer's text; the box is closed again.
std::string TestAnswer(const Config& c) {
    c.Click(idButtonTest);
    const Box box = c.WaitForBox(Config::kCaption);
    if (!box.window) return "<no box>";
    const std::string text = BoxTextUtf8(box.window);
    box.Answer(IDOK);
    c.Settle();
    return text;
}

TEST_F(ConfigE2E, TestSaysWhichWindowWouldBeTakenAndWhyOthersAreNot) {
    char full[MAX_PATH] = {};
    GetFullPathNameA(wintest::StandInPath("").c_str(), MAX_PATH, full, nullptr);
    std::string standins = full;  // the folder as a user would type it: no final backslash
    if (!standins.empty() && standins.back() == '\\') standins.pop_back();
    const std::string program = standins + "\\thunderbird.exe";
    struct Case {
        const char* name;
        const char* exe;  // nullptr: no stand-in
        std::string args;
        int windows;
        bool exeCheck;
        std::string folder;
        std::vector<std::string> says;
    } cases[] = {
        {"found", "thunderbird.exe", "", 1, false, standins,
         {"Thunderbird's main window, as M-Perch would take it:\r\n\u2022 \"Inbox - Mozilla Thunderbird\" (thunderbird.exe)",
          "M-Perch starts Thunderbird as:\r\n" + program + "\r\nThis file exists."}},
        {"refused by title", "thunderbird.exe", "--title=Inbox", 1, false, standins,
         {"would find no Thunderbird window",
          "\"Inbox\" (thunderbird.exe)\r\n    its title does not end in \"- Mozilla Thunderbird\" or \"- Thunderbird\"",
          "Whole titles taken as well"}},
        {"refused by exe name", "otherapp.exe", "", 1, true, standins,
         {"would find no Thunderbird window",
          "\"Inbox - Mozilla Thunderbird\" (otherapp.exe)\r\n    its program is \"otherapp.exe\", not \"thunderbird.exe\""}},
        {"only a compose window", "thunderbird.exe", "\"--title=Write: (no subject) - Thunderbird\"", 1, false, standins,
         {"so M-Perch would take this one instead:\r\n\u2022 \"Write: (no subject) - Thunderbird\" (thunderbird.exe)"}},
        {"two main-like windows", "thunderbird.exe", "\"--extra=Lunch on Friday - Mozilla Thunderbird\"", 2, false,
         standins,
         {"would take it:\r\n\u2022 \"Lunch on Friday - Mozilla Thunderbird\" (thunderbird.exe)",
          "2 windows look like Thunderbird's main window",
          "close the message window, and M-Perch takes the main window for sure",
          "\"Inbox - Mozilla Thunderbird\" (thunderbird.exe)\r\n    also looks like the main window"}},
        {"nothing at all", nullptr, "", 0, false, standins,
         {"would find no Thunderbird window", "No window of Thunderbird's window classes is open."}},
        {"a missing program file", "thunderbird.exe", "", 1, false, kRun,
         {"M-Perch starts Thunderbird as:\r\n" + kRun + "thunderbird.exe\r\nThis file does not exist."}},
        {"a folder that does not exist, without a final backslash", nullptr, "", 0, false, "C:\\No such folder",
         {"C:\\No such folder\\thunderbird.exe\r\nThe folder \"C:\\No such folder\" does not exist."}},
        // Outside the code page, en and em dashes, and a title far longer than a box can show.
        {"Cyrillic with an en dash", "thunderbird.exe", "--title={u+0412}{u+0445}{u+0456}{u+0434}{en}Mozilla", 1,
         false, standins, {"\"\xD0\x92\xD1\x85\xD1\x96\xD0\xB4\xE2\x80\x93Mozilla\" (thunderbird.exe)\r\n    its title"}},
        {"CJK with an em dash", "thunderbird.exe", "\"--title={u+53D7}{u+4FE1} {em} Mozilla Thunderbird\"", 1, false,
         standins,
         {"would take it:\r\n\u2022 \"\xE5\x8F\x97\xE4\xBF\xA1 \xE2\x80\x94 Mozilla Thunderbird\" (thunderbird.exe)"}},
        {"10,000 characters", "thunderbird.exe", "--title-length=10000", 1, false, standins,
         {"would take it:\r\n\u2022 \"" + std::string(80, 's') + "\xE2\x80\xA6\" (thunderbird.exe)"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<wintest::StandIn> standIn;
        if (k.exe) standIn = std::make_unique<wintest::StandIn>(k.exe, k.args, SW_SHOWNORMAL, k.windows);
        Config c;
        ASSERT_TRUE(c.Form());
        c.Type(idEditPath, k.folder);
        if (k.exeCheck) c.Click(idCheckBoxCheckExe);
        c.Settle();
        const std::string answer = TestAnswer(c);
        for (const auto& s : k.says) EXPECT_NE(answer.find(s), std::string::npos) << s << "\n---\n" << answer;
        // The values shown were used unsaved, and the test wrote nothing and left the change mark as it was.
        EXPECT_FALSE(Exists(kIni));
        EXPECT_TRUE(c.Enabled(idButtonSave));
    }
}

// The unread section through the real program: ProfilePath as saved, a profile on disk, its count read.
TEST_F(ConfigE2E, TestSaysWhereTheUnreadCountComesFrom) {
    const std::string profile = kRun + "profile";
    const std::string mail = profile + "\\Mail\\pop.example.com";
    CreateDirectoryA(profile.c_str(), nullptr);
    CreateDirectoryA((profile + "\\Mail").c_str(), nullptr);
    CreateDirectoryA(mail.c_str(), nullptr);
    WriteFile(profile + "\\prefs.js",
              "user_pref(\"mail.accountmanager.accounts\", \"a\");\nuser_pref(\"mail.account.a.server\", \"s\");\n"
              "user_pref(\"mail.server.s.directory-rel\", \"[ProfD]Mail/pop.example.com\");\n"
              "user_pref(\"mail.server.s.name\", \"Work\");\n");
    WriteFile(mail + "\\Inbox.msf",
              "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n< <(a=c)> (9F=ns:msg:db:row:scope:dbfolderinfo:all)(A2=numNewMsgs)>"
              "{1:^9F [1(^A2=b)]}\n@$${1{@[1:^9F(^A2=c)]\n");  // a group not yet closed
    WriteFile(kIni, "[M-Perch]\r\nProfilePath=" + profile + "\r\n");
    Config c;
    ASSERT_TRUE(c.Form());
    const std::string answer = TestAnswer(c);
    for (const std::string& part :
         {"\r\n\r\nUnread mail (the count on the icon):\r\nProfile folder (ProfilePath in MPerch.ini): " + profile,
          "\u2022 Work, Inbox: 11 unread\r\n    " + mail + "\\Inbox.msf\r\n", std::string("Total: 11 unread.")})
        EXPECT_NE(answer.find(part), std::string::npos) << part << "\n---\n" << answer;
    c.Close();
    EXPECT_TRUE(c.WaitForExit());
}

TEST_F(ConfigE2E, TestUsesAddTitleAsSavedAndLeavesAnUnchangedDialogUnchanged) {
    WriteFile(kIni, "[M-Perch]\r\nAddTitle=My Mail\r\n");
    wintest::StandIn standIn("thunderbird.exe", "\"--title=My Mail\"");
    Config c;
    ASSERT_TRUE(c.Form());
    const std::string answer = TestAnswer(c);
    EXPECT_NE(answer.find("would take it:\r\n\u2022 \"My Mail\" (thunderbird.exe)"), std::string::npos) << answer;
    EXPECT_FALSE(c.Enabled(idButtonSave));
    EXPECT_EQ(ReadFile(kIni), "[M-Perch]\r\nAddTitle=My Mail\r\n");
    c.Close();  // nothing changed: no prompt
    EXPECT_TRUE(c.WaitForExit());
}

}  // namespace
