// The dialog's control-to-key table: loading, saving, the OnTBClose translation, selection by text
// and the Startup shortcut decision.
#include <string>
#include <vector>

#include "Fixture.h"
#include "uMainLogic.h"
#include "uSettings.h"

namespace {

using ConfigMapping = FakeTest;
const std::vector<std::string> kLanguages = {"English", "Deutsch", "Pt"};
const char* kIni = "C:\\MPerch\\MPerch.ini";

std::vector<std::string> Writes() {
    std::vector<std::string> writes;
    for (const auto& call : fake::world().calls)
        if (call.rfind("ProfileWrite ", 0) == 0) writes.push_back(call.substr(13));
    return writes;
}

TEST(TbExitTranslation, ListItemsTwoAndThreeStoreThreeAndTwo) {
    const int indexOfStored[] = {0, 1, 3, 2};
    for (int stored = 0; stored < 4; ++stored) {
        EXPECT_EQ(TbExitIndexFromStored(stored), indexOfStored[stored]);
        EXPECT_EQ(TbExitStoredFromIndex(indexOfStored[stored]), stored);
    }
    EXPECT_EQ(kTbExitItems[2], "Restart and hide Thunderbird");
    EXPECT_EQ(TbExitStoredFromIndex(2), 3);
    for (int stored : {-1, 4, 256}) EXPECT_EQ(TbExitIndexFromStored(stored), -1);
    EXPECT_EQ(TbExitStoredFromIndex(-1), -1);
}

TEST(SelectByText, WholeTextIgnoringCaseElseTheFixedEntry) {
    struct Case {
        std::vector<std::string> items;
        std::string text;
        const char* fallback;
        int index;
    } cases[] = {
        {kLanguages, "deutsch", "English", 1},
        {kLanguages, "Deutsch ", "English", 0},  // whole text: a trailing blank does not match
        {kLanguages, "", "English", 0},
        {kModItems, "alt", "WIN", 0},
        {kModItems, "Control", "WIN", 3},
        {kKeyItems, "t", "T", 19},
        {kKeyItems, "F5", "T", 19},
        {kKeyItems, "0", "T", 26},
        {kKeyItems, std::string(300, 'x'), "T", 19},
    };
    for (const auto& c : cases) EXPECT_EQ(SelectByText(c.items, c.text, c.fallback), c.index) << c.text;
}

TEST_F(ConfigMapping, FirstRunShowsEveryDefault) {
    const TFormValues v = LoadForm({"English"}, false);
    EXPECT_EQ(v.at(idEditPath).text, "");
    EXPECT_FALSE(v.at(idCheckBoxCheckExe).checked);
    EXPECT_FALSE(v.at(idCheckBoxMax).checked);
    EXPECT_EQ(v.at(idEditExeName).text, "thunderbird.exe");
    EXPECT_EQ(v.at(idEditProfile).text, "");
    EXPECT_EQ(v.at(idComboBoxLang).index, 0);
    EXPECT_FALSE(v.at(idCheckBoxClick).checked);
    EXPECT_FALSE(v.at(idCheckBoxHide).checked);
    EXPECT_TRUE(v.at(idCheckBoxWrite).checked);
    EXPECT_FALSE(v.at(idCheckBoxAdrBook).checked);
    EXPECT_EQ(v.at(idComboBoxTrayStart).index, 0);
    EXPECT_EQ(v.at(idEditDelay).text, "0");
    EXPECT_EQ(v.at(idComboBoxTrayExit).index, 0);
    EXPECT_EQ(v.at(idComboBoxTbExit).index, 0);
    EXPECT_EQ(v.at(idComboBoxWinStart).index, 0);
    EXPECT_TRUE(v.at(idCheckBoxHotkey).checked);
    EXPECT_EQ(v.at(idComboBoxMod).index, 3);
    EXPECT_EQ(v.at(idComboBoxKey).index, 19);
    EXPECT_TRUE(fake::world().files.empty());  // loading creates no file
}

TEST_F(ConfigMapping, StoredValuesAndOutOfRangeNumbers) {
    struct Case {
        const char* body;
        int control;
        int index;
    } cases[] = {
        {"OnStart=2", idComboBoxTrayStart, 2},
        {"OnStart=3", idComboBoxTrayStart, -1},
        {"OnStart=-1", idComboBoxTrayStart, -1},
        {"OnStart=258", idComboBoxTrayStart, -1},
        {"OnMPClose=1", idComboBoxTrayExit, 1},
        {"OnMPClose=2", idComboBoxTrayExit, -1},
        {"OnTBClose=2", idComboBoxTbExit, 3},
        {"OnTBClose=3", idComboBoxTbExit, 2},
        {"OnTBClose=7", idComboBoxTbExit, 0},  // stays at "Do nothing"
        {"OnTBClose=garbage", idComboBoxTbExit, 0},
        {"Language=deutsch", idComboBoxLang, 1},
        {"Language=Klingon", idComboBoxLang, 0},
        {"HotkeyMod=alt", idComboBoxMod, 0},
        {"HotkeyMod=", idComboBoxMod, 3},
        {"HotkeyKey=9", idComboBoxKey, 35},
        {"HotkeyKey=?", idComboBoxKey, 19},
    };
    for (const auto& c : cases) {
        fake::Reset();
        Settings(std::string(c.body) + "\r\n");
        EXPECT_EQ(LoadForm(kLanguages, false).at(c.control).index, c.index) << c.body;
    }
    fake::Reset();
    Settings("AlwaysMax=256\r\nHotkey=0\r\nTBStartDelay=99999999999\r\nProfileName=" + std::string(300, 'p') + "\r\n");
    const TFormValues v = LoadForm(kLanguages, true);
    EXPECT_TRUE(v.at(idCheckBoxMax).checked);  // all 32 bits count here
    EXPECT_FALSE(v.at(idCheckBoxHotkey).checked);
    EXPECT_EQ(v.at(idEditProfile).text, std::string(259, 'p'));
    EXPECT_EQ(v.at(idComboBoxWinStart).index, kWinStartShortcut);
    std::int32_t delay = 0;
    EXPECT_TRUE(ConvertDelay(v.at(idEditDelay).text, delay));  // whatever the platform read, it saves back
}

TEST_F(ConfigMapping, SaveWritesSeventeenKeysInOrderWithTheShortcutBeforeHotkey) {
    Settings("CheckInterval=250\r\nAddTitle=Inbox\r\n");
    TFormValues v = LoadForm(kLanguages, false);
    v[idEditPath].text = "";
    v[idEditExeName].text = " tb.exe ";
    v[idComboBoxLang].index = 2;
    v[idComboBoxTrayStart].index = -1;
    v[idEditDelay].text = " 0050";
    v[idComboBoxTrayExit].index = 1;
    v[idComboBoxTbExit].index = 2;
    v[idComboBoxWinStart].index = kWinStartShortcut;
    v[idCheckBoxHotkey].checked = false;
    v[idComboBoxMod].index = 0;
    std::vector<std::string> order;
    const auto step = [&](bool want) {
        order = Writes();
        order.push_back(want ? "<create shortcut>" : "<no shortcut>");
    };
    ASSERT_EQ(SaveForm(v, kLanguages, step), SaveOutcome::Saved);
    const std::vector<std::string> expected = {
        "ThunderbirdPath=", "ExeCheck=0", "AlwaysMax=0", "TBExe= tb.exe ", "ProfileName=", "Language=Pt",
        "SingeClick=0", "NoIconShow=0", "MenuWriteMail=1", "MenuAddressBook=0", "OnStart=-1", "TBStartDelay=50",
        "OnMPClose=1", "OnTBClose=3", "<create shortcut>"};
    EXPECT_EQ(order, expected);
    auto all = Writes();
    EXPECT_EQ(std::vector<std::string>(all.begin() + 14, all.end()),
              (std::vector<std::string>{"Hotkey=0", "HotkeyMod=ALT", "HotkeyKey=T"}));
    EXPECT_EQ(ReadSettingInt("CheckInterval", 0), 250);
    EXPECT_EQ(ReadSettingString("AddTitle", ""), "Inbox");
}

TEST_F(ConfigMapping, EveryKeyRoundTrips) {
    Settings(
        "ThunderbirdPath=D:\\TB\r\nExeCheck=1\r\nAlwaysMax=1\r\nTBExe=tb.exe\r\nProfileName=work\r\n"
        "Language=Deutsch\r\nSingeClick=1\r\nNoIconShow=1\r\nMenuWriteMail=0\r\nMenuAddressBook=1\r\nOnStart=2\r\n"
        "TBStartDelay=-5\r\nOnMPClose=1\r\nOnTBClose=2\r\nHotkey=0\r\nHotkeyMod=shift\r\nHotkeyKey=7\r\n");
    const std::string before = fake::world().FileContent(kIni);
    ASSERT_EQ(SaveForm(LoadForm(kLanguages, false), kLanguages, nullptr), SaveOutcome::Saved);
    EXPECT_EQ(fake::world().FileContent(kIni), before.substr(0, before.find("HotkeyMod=")) +
                                                   "HotkeyMod=SHIFT\r\nHotkeyKey=7\r\n");
}

TEST_F(ConfigMapping, RefusedDelayWritesNothingAndTouchesNoShortcut) {
    Settings("OnStart=1\r\n");
    for (const char* delay : {"abc", "", "12 ", "4294967296"}) {
        TFormValues v = LoadForm(kLanguages, false);
        v[idEditDelay].text = delay;
        v[idComboBoxTrayStart].index = 0;  // a disabled delay edit is still checked
        bool stepped = false;
        EXPECT_EQ(SaveForm(v, kLanguages, [&](bool) { stepped = true; }), SaveOutcome::BadDelay) << delay;
        EXPECT_FALSE(stepped);
        EXPECT_TRUE(Writes().empty());
        EXPECT_EQ(fake::world().FileContent(kIni), "[M-Perch]\r\nOnStart=1\r\n");
    }
}

TEST_F(ConfigMapping, FailedWritesAreReported) {
    Settings("OnStart=1\r\n");
    fake::world().readOnly.push_back("c:\\mperch\\mperch.ini");
    EXPECT_EQ(SaveForm(LoadForm(kLanguages, false), kLanguages, nullptr), SaveOutcome::WriteFailed);
    EXPECT_EQ(fake::world().FileContent(kIni), "[M-Perch]\r\nOnStart=1\r\n");
}

TEST(DecideShortcut, CreatesOrDeletesOnlyToMatchAndNeverWithoutAFolder) {
    struct Case {
        bool folderKnown, want, exists;
        ShortcutAction action;
    } cases[] = {
        {true, true, false, ShortcutAction::Create},  {true, true, true, ShortcutAction::None},
        {true, false, true, ShortcutAction::Delete},  {true, false, false, ShortcutAction::None},
        {false, true, false, ShortcutAction::None},   {false, false, true, ShortcutAction::None},
    };
    for (const auto& c : cases) EXPECT_EQ(DecideShortcut(c.folderKnown, c.want, c.exists), c.action);
}

}  // namespace
