// Loading and saving: the first run's defaults, a prepared or garbled settings file shown in every control,
// what a save writes and keeps, refused delays and failed writes, the unread sheet's folders; and closing,
// the about box and the guide.
#include "ConfigE2E.h"

namespace config_e2e {
namespace {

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

}  // namespace
}  // namespace config_e2e
