// The Startup shortcut: made and deleted by saving, one left by a moved install or another copy, one switched
// off in Windows, no Startup folder, and a folder that refuses the file.
#include "ConfigE2E.h"

namespace config_e2e {
namespace {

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

}  // namespace
}  // namespace config_e2e
