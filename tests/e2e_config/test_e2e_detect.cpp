// Thunderbird's folder: what the first run finds by itself, Detect's order (registry, Program Files, the
// Store's alias) in both registry views, and Select.
#include "ConfigE2E.h"

namespace config_e2e {
namespace {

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

}  // namespace
}  // namespace config_e2e
