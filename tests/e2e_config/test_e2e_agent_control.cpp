// The agent's status and control: the status line, Start and Close, the hotkey line's answer, and a save that
// tells this copy's agent to read its settings again.
#include "ConfigE2E.h"

namespace config_e2e {
namespace {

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
    // A clone at a long path has it shortened in its middle (the next test).
    const std::string here = HereFolder().substr(0, HereFolder().size() - 1), line = c.Text(idLabelOtherCopy);
    if (line.find("\x85") == std::string::npos)
        EXPECT_EQ(line, "Another copy of M-Perch runs, from " + here);
    else
        EXPECT_TRUE(line.rfind("Another copy of M-Perch runs, from " + here.substr(0, 3), 0) == 0 &&
                    line.substr(line.size() - 10) == here.substr(here.size() - 10))
            << line;
    c.Click(idButtonClose);
    EXPECT_TRUE(agent.Ended(5000));
    EXPECT_TRUE(WaitFor([&] { return Closed(c); }, 2000));
    EXPECT_EQ(c.Text(idLabelOtherCopy), "");
}

// Another copy started from a long folder (a clone under a deep path): the line shortens the folder in its
// middle, the whole folder in its hint, and every text still fits at 96 DPI.
TEST_F(ConfigE2E, AnotherCopyFromALongFolderIsShortenedInItsMiddle) {
    WriteFile(kIni, "[M-Perch]\r\n");
    // In the prefix's temporary folder: under a clone's own long path the copy would pass 260 characters.
    const std::string folder = wintest::ShortRunFolder("clones") +
                               "a-rather-long-folder-name-of-a-clone\\of-the-mailperch-sources-for-testing"
                               "\\under-a-deep-path-of-about-two-hundred\\in-a-users-home-folder\\characters";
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
        EXPECT_EQ(line.rfind("Another copy of M-Perch runs, from " + folder.substr(0, 3), 0), 0u) << line;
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

}  // namespace
}  // namespace config_e2e
