// The dialog's control-to-key table: loading, saving, the OnTBClose translation, selection by text
// and the Startup shortcut decision.
#include <string>
#include <vector>

#include "Fixture.h"
#include "uMainLogic.h"
#include "PlatConfig.h"
#include "uSettings.h"
#include "uSettingsFile.h"

namespace {

using ConfigMapping = FakeTest;
// The order fixes the indexes used below: 0 is English, 1 Deutsch, 2 Pt, so a form left at index 2
// must be saved as Language=Pt.
const std::vector<std::string> kLanguages = {"English", "Deutsch", "Pt"};
const char* kIni = "C:\\MPerch\\MPerch.ini";

// Rebuilds what was saved from the fake's call log, in call order. Cutting the 13 characters of
// "ProfileWrite " leaves the "Key=Value" text that the tests compare. The log grows from save to
// save, so a test that counts the writes of one save has to start from an emptied log.
std::vector<std::string> Writes() {
    std::vector<std::string> writes;
    // Searching backwards from position 0 can match at the very beginning only, so this is a
    // starts-with test and other logged calls are passed over.
    for (const auto& call : fake::world().calls)
        if (call.rfind("ProfileWrite ", 0) == 0) writes.push_back(call.substr(13));
    return writes;
}

TEST(TbExitTranslation, ListItemsTwoAndThreeStoreThreeAndTwo) {
    // Maps the stored number to the list index. Swapping 2 and 3 is its own inverse, so one array
    // serves to check both directions.
    const int indexOfStored[] = {0, 1, 3, 2};
    for (int stored = 0; stored < 4; ++stored) {
        EXPECT_EQ(TbExitIndexFromStored(stored), indexOfStored[stored]);
        EXPECT_EQ(TbExitStoredFromIndex(indexOfStored[stored]), stored);
    }
    EXPECT_EQ(kTbExitItems[2], "Restart and hide Thunderbird");
    EXPECT_EQ(TbExitStoredFromIndex(2), 3);
    // This function does not reduce its argument to 8 bits: 256 gives -1, not 0. What the form
    // then shows is settled elsewhere; a file with OnTBClose=7 still loads as index 0.
    for (int stored : {-1, 4, 256}) EXPECT_EQ(TbExitIndexFromStored(stored), -1);
    EXPECT_EQ(TbExitStoredFromIndex(-1), -1);
}

TEST(SelectByText, WholeTextIgnoringCaseElseTheFixedEntry) {
    // The expected indexes depend on the order of the item lists: T sits at 19, and the digits run
    // from "0" at 26 to "9" at 35. A text that matches no item, such as "F5", gives the index of
    // the fallback entry and not -1, so "Control" lands on WIN at 3.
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

TEST(UnreadFolders, PicksComeFromTheStoredValueAndWhatTheListDoesNotOfferIsKept) {
    const std::vector<std::string> offered = {"imap.example.com/INBOX", "imap.example.com/INBOX/Lists",
                                              "Local Folders/Inbox"};
    struct Case {
        const char* stored;
        std::vector<bool> picked;  // as loaded
        std::vector<bool> changed;  // as the user leaves them
        const char* saved;
    } cases[] = {
        {"", {false, false, false}, {false, false, false}, ""},
        {"", {false, false, false}, {false, true, true}, "imap.example.com/INBOX/Lists|Local Folders/Inbox"},
        {"IMAP.example.com/inbox", {true, false, false}, {true, false, false}, "imap.example.com/INBOX"},
        // A folder gone for now (or named by hand) stays after the picks, whatever is picked.
        {"old.example.com/INBOX|Local Folders/Inbox", {false, false, true}, {true, false, false},
         "imap.example.com/INBOX|old.example.com/INBOX"},
        {" Local Folders/Inbox || Local Folders/Inbox ", {false, false, true}, {false, false, true},
         "Local Folders/Inbox"},
    };
    // In the fourth case the stored value holds one folder that is not offered and one that is.
    // Loading ticks only the offered one; the user then unticks it and ticks the first. The saved
    // text is the ticks in the order of the offered list, followed by the stored entries the list
    // does not offer. The unticked folder is dropped because the list did offer it. The last case
    // shows that blanks, empty entries and duplicates do not survive a save.
    for (const auto& c : cases) {
        EXPECT_EQ(PickedFolders(offered, c.stored), c.picked) << c.stored;
        EXPECT_EQ(FoldersValue(offered, c.changed, c.stored), c.saved) << c.stored;
    }
    // Nothing offered (no profile found): the stored value goes back as it was.
    EXPECT_EQ(FoldersValue({}, {}, "a/INBOX|b/Inbox"), "a/INBOX|b/Inbox");
}

// With no settings file, what the controls show comes from the defaults alone. Index 3 of the
// modifiers is WIN and index 19 of the keys is T, so changing the order of either list breaks
// these numbers even if the defaults stay the same.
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
    // Out-of-range values end in different ways. A number beyond the OnStart or OnMPClose list
    // leaves nothing selected (-1), an unknown OnTBClose falls back to index 0, and an unknown
    // language, modifier or key selects its fixed entry. The reduction to 8 bits comes before the
    // range check: 258 - 256 = 2 is a valid OnStart.
    struct Case {
        const char* body;
        int control;
        int index;
    } cases[] = {
        {"OnStart=2", idComboBoxTrayStart, 2},
        {"OnStart=3", idComboBoxTrayStart, -1},
        {"OnStart=-1", idComboBoxTrayStart, -1},
        {"OnStart=258", idComboBoxTrayStart, 2},  // the agent keeps the low 8 bits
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
    // The second argument tells LoadForm that the Startup shortcut exists. It alone decides the
    // idComboBoxWinStart entry, as no key in the file stands for it.
    const TFormValues v = LoadForm(kLanguages, true);
    EXPECT_FALSE(v.at(idCheckBoxMax).checked);  // the low 8 bits, as the agent reads it
    EXPECT_FALSE(v.at(idCheckBoxHotkey).checked);
    EXPECT_EQ(v.at(idEditProfile).text, std::string(300, 'p'));  // whole
    EXPECT_EQ(v.at(idComboBoxWinStart).index, kWinStartShortcut);
    // The stored 99999999999 does not fit 32 bits. The test leaves open which number the edit then
    // shows, but that text must convert, or a save with the delay in use would be refused over a
    // value the user did not type.
    std::int32_t delay = 0;
    EXPECT_TRUE(ConvertDelay(v.at(idEditDelay).text, delay));  // whatever the platform read, it saves back
}

TEST_F(ConfigMapping, SaveWritesEveryKeyInOrderThenTheShortcut) {
    // Neither key has a control in the dialog. They are read back at the end to show that a save
    // keeps what it does not know.
    Settings("CheckInterval=250\r\nAddTitle=Inbox\r\n");
    TFormValues v = LoadForm(kLanguages, false);
    v[idEditPath].text = "";
    // Text goes to the file as typed, blanks included, while the delay below is converted first,
    // so " 0050" is written as 50.
    v[idEditExeName].text = " tb.exe ";
    v[idComboBoxLang].index = 2;
    v[idComboBoxTrayStart].index = 1;
    v[idEditDelay].text = " 0050";
    v[idComboBoxTrayExit].index = 1;
    v[idComboBoxTbExit].index = 2;
    v[idComboBoxWinStart].index = kWinStartShortcut;
    v[idCheckBoxHotkey].checked = false;
    v[idComboBoxMod].index = 0;
    std::vector<std::string> order;
    // Takes a copy of the write log at the moment SaveForm calls it, then adds its marker. The
    // marker can follow all 20 keys only if every key was written before the shortcut was touched.
    // If the step were not called, order would stay empty and the comparison would fail.
    const auto step = [&](bool want) {
        order = Writes();
        order.push_back(want ? "<create shortcut>" : "<no shortcut>");
        return true;
    };
    ASSERT_EQ(SaveForm(v, kLanguages, step), SaveOutcome::Saved);
    const std::vector<std::string> expected = {
        "ThunderbirdPath=", "ExeCheck=0", "AlwaysMax=0", "TBExe= tb.exe ", "ProfileName=", "Language=Pt",
        "SingeClick=0", "NoIconShow=0", "MenuWriteMail=1", "MenuAddressBook=0", "OnStart=1", "TBStartDelay=50",
        "OnMPClose=1", "OnTBClose=3", "Hotkey=0", "HotkeyMod=ALT", "HotkeyKey=T", "UnreadShow=1", "UnreadFolders=",
        "ProfilePath=", "<create shortcut>"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(ReadSettingInt("CheckInterval", 0), 250);
    EXPECT_EQ(ReadSettingString("AddTitle", ""), "Inbox");
}

// The file holds every key in the order a save writes them, so loading and saving must give back
// the same bytes. OnTBClose=2 passes through list index 3 and returns as 2. The one difference is
// the modifier, because a save writes the list's own spelling: "shift" becomes "SHIFT".
TEST_F(ConfigMapping, EveryKeyRoundTrips) {
    Settings(
        "ThunderbirdPath=D:\\TB\r\nExeCheck=1\r\nAlwaysMax=1\r\nTBExe=tb.exe\r\nProfileName=work\r\n"
        "Language=Deutsch\r\nSingeClick=1\r\nNoIconShow=1\r\nMenuWriteMail=0\r\nMenuAddressBook=1\r\nOnStart=2\r\n"
        "TBStartDelay=1500\r\nOnMPClose=1\r\nOnTBClose=2\r\nHotkey=0\r\nHotkeyMod=shift\r\nHotkeyKey=7\r\n"
        "UnreadShow=0\r\nUnreadFolders=imap.example.com/INBOX|Local Folders/Inbox/Lists\r\nProfilePath=E:\\TB\\Data\r\n");
    const std::string before = fake::world().FileContent(kIni);
    const TFormValues loaded = LoadForm(kLanguages, false);
    EXPECT_FALSE(loaded.at(idCheckBoxUnreadShow).checked);
    EXPECT_EQ(loaded.at(idListUnreadFolders).text, "imap.example.com/INBOX|Local Folders/Inbox/Lists");
    EXPECT_EQ(loaded.at(idEditProfilePath).text, "E:\\TB\\Data");
    // With no shortcut step passed, a save of the keys alone still counts as Saved.
    ASSERT_EQ(SaveForm(loaded, kLanguages, nullptr), SaveOutcome::Saved);
    std::string expected = before;
    expected.replace(expected.find("HotkeyMod=shift"), 15, "HotkeyMod=SHIFT");
    EXPECT_EQ(fake::world().FileContent(kIni), expected);
}

TEST_F(ConfigMapping, RefusedDelayWritesNothingAndTouchesNoShortcut) {
    // OnStart=1 puts the delay in use. With a start action of 0 the delay edit is ignored, and
    // none of these texts would be refused.
    Settings("OnStart=1\r\n");
    // The two refusals differ: BadDelay means the text is no 32-bit number, DelayOutOfRange that
    // it is one but lies outside 0 to 65535. So 4294967296 is BadDelay, while 65536 and its
    // hexadecimal form $10000 are out of range.
    struct Case {
        const char* delay;
        SaveOutcome outcome;
    } cases[] = {
        {"abc", SaveOutcome::BadDelay},         {"", SaveOutcome::BadDelay},
        {"12 ", SaveOutcome::BadDelay},         {"4294967296", SaveOutcome::BadDelay},
        {"-1", SaveOutcome::DelayOutOfRange},   {"65536", SaveOutcome::DelayOutOfRange},
        {"100000", SaveOutcome::DelayOutOfRange}, {"$10000", SaveOutcome::DelayOutOfRange},
        {"-2147483648", SaveOutcome::DelayOutOfRange},
    };
    for (const auto& c : cases) {
        // Empties the log so that Writes() reports this attempt only.
        fake::world().calls.clear();
        TFormValues v = LoadForm(kLanguages, false);
        v[idEditDelay].text = c.delay;
        bool stepped = false;
        EXPECT_EQ(SaveForm(v, kLanguages, [&](bool) { stepped = true; return true; }), c.outcome) << c.delay;
        EXPECT_FALSE(stepped);
        EXPECT_TRUE(Writes().empty());
        EXPECT_EQ(fake::world().FileContent(kIni), "[M-Perch]\r\nOnStart=1\r\n");
    }
    // Both ends of the accepted range; $FFFF is 65535.
    for (const char* delay : {"0", "65535", "$FFFF"}) {
        TFormValues v = LoadForm(kLanguages, false);
        v[idEditDelay].text = delay;
        EXPECT_EQ(SaveForm(v, kLanguages, nullptr), SaveOutcome::Saved) << delay;
    }
}

// When the tray start index is 0 or nothing is selected, the delay edit is not converted at all.
// The key is written back with its stored text, even one that is no number ("soon") or is out of
// range, and a missing key gets 0.
TEST_F(ConfigMapping, AnUnusedDelayNeverBlocksASaveAndKeepsTheStoredValue) {
    struct Case {
        const char* stored;  // nullptr: no such key
        int trayStart;
        const char* expected;
    } cases[] = {
        {"100000", 0, "TBStartDelay=100000"},
        {"-1", 0, "TBStartDelay=-1"},
        {"soon", -1, "TBStartDelay=soon"},
        {nullptr, 0, "TBStartDelay=0"},
    };
    for (const auto& c : cases) {
        fake::Reset();
        Settings(c.stored ? std::string("TBStartDelay=") + c.stored + "\r\n" : std::string());
        TFormValues v = LoadForm(kLanguages, false);
        v[idComboBoxTrayStart].index = c.trayStart;
        v[idEditDelay].text = "typed, then the start action was turned off";
        EXPECT_EQ(SaveForm(v, kLanguages, nullptr), SaveOutcome::Saved) << c.expected;
        // The line end belongs to the search, so a longer value that merely starts with the
        // expected one does not pass.
        EXPECT_NE(fake::world().FileContent(kIni).find(std::string(c.expected) + "\r\n"), std::string::npos)
            << fake::world().FileContent(kIni);
    }
}

// The dialog read UnreadFolders through 260 characters: a save of any other setting kept the first few
// folders and a broken fragment. Every value is read whole now, and what the list does not offer stays.
TEST_F(ConfigMapping, ASaveKeepsALongFoldersListAndEveryLongTextWhole) {
    std::string folders;
    // The separator goes before every entry but the first. Sixty entries of 23 characters and 59
    // separators make 1439 characters.
    for (int i = 0; i < 60; ++i) folders += (i ? "|" : "") + std::string("Mail/Archive ") + std::to_string(1990 + i) + ":Inbox";
    ASSERT_GT(folders.size(), 1000u);
    const std::string longPath = "D:\\" + std::string(400, 'd');
    Settings("UnreadFolders=" + folders + "\r\nProfilePath=" + longPath + "\r\n");
    TFormValues v = LoadForm(kLanguages, false);
    EXPECT_EQ(v.at(idListUnreadFolders).text, folders);
    // What the list shows with none of these folders offered.
    v[idListUnreadFolders].text = FoldersValue({"Mail/Local Folders:Inbox"}, {false}, v.at(idListUnreadFolders).text);
    // Changes an unrelated setting, so the save has a reason of its own while the long texts must
    // pass through untouched.
    v[idCheckBoxMax].checked = true;
    ASSERT_EQ(SaveForm(v, kLanguages, nullptr), SaveOutcome::Saved);
    const std::string saved = fake::world().FileContent(kIni);
    EXPECT_NE(saved.find("UnreadFolders=" + folders + "\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("ProfilePath=" + longPath + "\r\n"), std::string::npos);
}

TEST_F(ConfigMapping, FailedWritesAreReported) {
    Settings("OnStart=1\r\n");
    // The path is in lower case, like the one used to erase the file from the fake's files further
    // down.
    fake::world().readOnly.push_back("c:\\mperch\\mperch.ini");
    EXPECT_EQ(SaveForm(LoadForm(kLanguages, false), kLanguages, nullptr), SaveOutcome::WriteFailed);
    EXPECT_EQ(fake::world().FileContent(kIni), "[M-Perch]\r\nOnStart=1\r\n");
}

TEST_F(ConfigMapping, AFailedWriteAtAnyStepLeavesTheWholeFileAndTheShortcutAsTheyWere) {
    // Each stored value differs from what the form will hold, so a single write that reached the
    // real file would show in the comparison.
    const std::string stored =
        "ThunderbirdPath=old\r\nExeCheck=1\r\nTBExe=old.exe\r\nSingeClick=1\r\nHotkeyKey=Q\r\n";
    // 0: every key is written, then putting the new file in place fails.
    for (int failing : {1, 2, 8, 17, 0}) {
        fake::Reset();
        fake::ResetConfig();
        Settings(stored);
        const std::string before = fake::world().FileContent(kIni);
        TFormValues v = LoadForm(kLanguages, false);
        v[idEditPath].text = "new";
        v[idCheckBoxCheckExe].checked = false;
        v[idEditExeName].text = "new.exe";
        v[idCheckBoxClick].checked = false;
        v[idComboBoxKey].index = 0;
        v[idComboBoxWinStart].index = kWinStartShortcut;
        // Counts writes from 1, so 8 fails at NoIconShow and 17 at HotkeyKey. With 0 the replacing
        // of the file fails instead, after all the keys were written.
        fake::world().failWriteAt = failing;
        fake::configWorld().replaceFails = failing == 0;
        bool stepped = false;
        EXPECT_EQ(SaveForm(v, kLanguages, [&](bool) { stepped = true; return true; }), SaveOutcome::WriteFailed) << failing;
        EXPECT_FALSE(stepped) << failing;
        const std::size_t keys = kBindings.size() - 1;  // every row but the shortcut's
        // The failing write is logged too, so failing at the eighth key leaves eight entries. When
        // only the replacing fails, all 20 are there.
        EXPECT_EQ(Writes().size(), failing ? static_cast<std::size_t>(failing) : keys) << failing;  // none after it
        EXPECT_EQ(fake::world().FileContent(kIni), before) << failing;
        // The new content is collected in a file beside the settings, named with ".new"; a failed
        // save must not leave it behind.
        EXPECT_FALSE(plat::FileExists(std::string(kIni) + ".new")) << failing;
    }
}

TEST_F(ConfigMapping, AFileChangedSinceTheLoadIsLeftAloneUntilTheUserSaysOverwrite) {
    struct Case {
        const char* name;
        bool existsAtLoad;
        const char* onDisk;  // nullptr: deleted since the load
    } cases[] = {
        {"edited by hand", true, "[M-Perch]\r\nOnStart=1\r\nCheckInterval=500\r\n"},
        {"deleted", true, nullptr},
        {"created", false, "[M-Perch]\r\nCheckInterval=500\r\n"},
    };
    for (const auto& c : cases) {
        fake::Reset();
        if (c.existsAtLoad) Settings("OnStart=1\r\n");
        TSettingsFile file(kIni);
        // Records the state of the file that later saves are compared with. It has to come before
        // the change on disk below, or that change would count as already loaded.
        file.Loaded();
        TFormValues v = LoadForm(kLanguages, false);
        v[idEditProfile].text = "work";
        if (c.onDisk) fake::world().AddFile(kIni, c.onDisk);
        else fake::world().files.erase("c:\\mperch\\mperch.ini");
        const std::string disk = c.onDisk ? c.onDisk : "";
        // Without the overwrite argument the save stops before its first write, whether the file
        // was edited, deleted or created since.
        EXPECT_EQ(SaveForm(v, kLanguages, nullptr, &file), SaveOutcome::ChangedOnDisk) << c.name;
        EXPECT_EQ(fake::world().FileContent(kIni), disk) << c.name;
        EXPECT_TRUE(Writes().empty()) << c.name;
        // Overwriting keeps what the dialog does not show, and the file then counts as loaded.
        EXPECT_EQ(SaveForm(v, kLanguages, nullptr, &file, true), SaveOutcome::Saved) << c.name;
        EXPECT_EQ(ReadSettingString("ProfileName", ""), "work") << c.name;
        // CheckInterval=500 was not in the file when the form was loaded. Finding it afterwards
        // shows that an overwriting save puts the form's keys into the file as it is now, not into
        // the content seen at load.
        EXPECT_EQ(ReadSettingInt("CheckInterval", 0), c.onDisk ? 500 : 0) << c.name;
        EXPECT_FALSE(file.ChangedSinceLoad()) << c.name;
        // The forced save renews the recorded state; otherwise the user would be asked again at
        // every later save.
        EXPECT_EQ(SaveForm(v, kLanguages, nullptr, &file), SaveOutcome::Saved) << c.name;
    }
}

TEST(StartGuard, HoldsFromTheClickUntilTheAgentIsSeenOrFiveSecondsPass) {
    // The limit is 5000 ms and is itself outside the hold: 4999 ms still holds, 5000 does not. The
    // wrapped cases rely on unsigned subtraction: 0x100 - 0xFFFFF000 is 0x1100, or 4352 ms, and
    // 0x1000 - 0xFFFFF000 is 0x2000, or 8192 ms.
    struct Case {
        const char* name;
        std::uint32_t clicked;
        std::uint32_t now;
        bool found;
        bool holds;
    } cases[] = {
        {"right after the click", 1000, 1000, false, true},
        {"agent not yet seen", 1000, 5999, false, true},
        {"agent seen", 1000, 1250, true, false},
        {"five seconds passed", 1000, 6000, false, false},
        {"tick wrapped", 0xFFFFF000u, 0x00000100u, false, true},
        {"tick wrapped, time up", 0xFFFFF000u, 0x00001000u, false, false},
    };
    for (const auto& c : cases) {
        TStartGuard guard;
        EXPECT_FALSE(guard.Holds(false, c.clicked)) << c.name;  // no click yet
        guard.Clicked(c.clicked);
        EXPECT_EQ(guard.Holds(c.found, c.now), c.holds) << c.name;
        // Asks again with the agent not found. In the "agent seen" case only 250 ms have passed,
        // so the answer is false only because the guard remembers its release.
        if (!c.holds) {
            EXPECT_FALSE(guard.Holds(false, c.now)) << c.name;  // released for good
        }
    }
}

// An action needs a known folder and a difference between want and exists. With the folder
// unknown, even a shortcut that is wanted and missing gives None.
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

TEST_F(ConfigMapping, AShortcutLeftOutOfLineStillWritesEveryKeyAndSaysSo) {
    Settings("OnStart=1\r\n");
    TFormValues v = LoadForm(kLanguages, false);
    v[idEditProfile].text = "work";
    v[idComboBoxWinStart].index = kWinStartShortcut;
    bool asked = false;
    // The assignment inside the lambda records the request and its negation is the result, so a
    // wanted shortcut is reported as failed. The keys are in place by then and are not taken back,
    // unlike after a failed write; the outcome tells the caller that only the shortcut is out of
    // line.
    EXPECT_EQ(SaveForm(v, kLanguages, [&](bool want) { return !(asked = want); }), SaveOutcome::ShortcutFailed);
    EXPECT_TRUE(asked);
    EXPECT_EQ(Writes().size(), kBindings.size() - 1);
    EXPECT_EQ(ReadSettingString("ProfileName", ""), "work");
}

}  // namespace
