// The dialog's hold on the agent: this copy's agent told from another copy's by the program its process
// runs, and what the user is told when starting or closing fails.
#include <string>

#include "Fixture.h"
#include "PlatConfig.h"
#include "uAgentControl.h"

namespace {

using AgentControl = FakeTest;

TEST_F(AgentControl, ThisCopysAgentIsFoundByItsProgramWhereverItsWindowIs) {
    struct Case {
        const char* name;
        const char* first;   // program of the first agent window; nullptr: no such window
        const char* second;  // of the second
        bool found, own;
        const char* line;  // the line beside the status
    } cases[] = {
        {"none", nullptr, nullptr, false, false, ""},
        {"own, letter case aside", "c:\\mperch\\MPERCH.EXE", nullptr, true, true, ""},
        {"another copy", "C:\\Program Files\\Mailperch\\MPerch.exe", nullptr, true, false,
         "Another copy of M-Perch runs, from C:\\Program Files\\Mailperch"},
        {"own behind another", "D:\\Portable\\MPerch.exe", "C:\\MPerch\\MPerch.exe", true, true, ""},
        {"program not told", "", nullptr, true, false, "Another copy of M-Perch runs (its folder is not known)."},
    };
    for (const auto& c : cases) {
        fake::Reset();
        fake::ResetConfig();
        fake::world().AddWindow("MPerch", "not the agent", 7);  // same class, other title
        std::uint32_t pid = 10;
        for (const char* program : {c.first, c.second}) {
            if (!program) continue;
            fake::world().AddWindow("MPerch", "MPerch", ++pid);
            if (*program) fake::world().processes.push_back({pid, "MPerch.exe", false, program});
        }
        const TRunningAgent agent = FindRunningAgent();
        EXPECT_EQ(agent.window != plat::NoWindow, c.found) << c.name;
        EXPECT_EQ(agent.own, c.own) << c.name;
        EXPECT_EQ(OtherCopyLine(agent), c.line) << c.name;
    }
}

TEST_F(AgentControl, AStartThatFailsNamesTheProgramAndTheSystemsReason) {
    EXPECT_EQ(StartOwnAgent(plat::NoWindow), "");
    fake::configWorld().startAnswer = {false, 2, "The system cannot find the file specified."};
    EXPECT_EQ(StartOwnAgent(plat::NoWindow),
              "M-Perch could not be started:\r\nC:\\MPerch\\MPerch.exe\r\n\r\nThe system cannot find the file specified.");
    EXPECT_EQ(fake::configWorld().started, (std::vector<std::string>{"C:\\MPerch\\MPerch.exe", "C:\\MPerch\\MPerch.exe"}));
}

TEST_F(AgentControl, ACloseNobodyAnswersSaysTheDialogGaveUp) {
    TRunningAgent agent;
    agent.window = fake::world().AddWindow("MPerch", "MPerch", 11);
    for (auto reply : {plat::CloseReply::Answered, plat::CloseReply::Gone}) {
        fake::configWorld().closeAnswer = reply;
        EXPECT_EQ(CloseAgent(agent), "");
    }
    fake::configWorld().closeAnswer = plat::CloseReply::NoAnswer;
    EXPECT_NE(CloseAgent(agent).find("gave up"), std::string::npos);
    EXPECT_EQ(fake::configWorld().closeAsked.size(), 3u);
    EXPECT_EQ(CloseAgent(TRunningAgent{}), "");  // nothing runs: nothing asked
    EXPECT_EQ(fake::configWorld().closeAsked.size(), 3u);
}

TEST(DialogMutexName, OneNamePerFolderWhateverTheLetterCase) {
    const std::string name = DialogMutexName("C:\\MPerch\\");
    EXPECT_EQ(name.rfind("Local\\MPerch-Config-", 0), 0u);
    EXPECT_EQ(name.find('\\', 6), std::string::npos);  // only the namespace's backslash
    EXPECT_EQ(DialogMutexName("c:\\mperch\\"), name);
    EXPECT_NE(DialogMutexName("C:\\Program Files\\Mailperch\\"), name);
}

TEST_F(AgentControl, ASecondStartFindsThisCopysOtherDialogOnly) {
    auto& w = fake::world();
    const auto paths = [&w](std::uint32_t pid, const std::string& program) {
        w.processes.push_back({pid, "MPerch-Config.exe", false, program});
    };
    w.moduleFileName = "C:\\MPerch\\MPerch-Config.exe";
    fake::configWorld().ownProcessId = 5;
    paths(5, w.moduleFileName);
    w.AddWindow("#32770", "M-Perch Configuration", 5);  // this process's own
    w.AddWindow("#32770", "M-Perch Configuration", 6);  // another copy's dialog
    paths(6, "D:\\Portable\\MPerch-Config.exe");
    w.AddWindow("Notepad", "M-Perch Configuration", 7);
    paths(7, w.moduleFileName);
    EXPECT_EQ(FindOtherDialog("M-Perch Configuration"), plat::NoWindow);
    const plat::Window mine = w.AddWindow("#32770", "M-Perch Configuration", 8);
    paths(8, "c:\\mperch\\mperch-config.exe");
    EXPECT_EQ(FindOtherDialog("M-Perch Configuration"), mine);
}

// Only this copy's agent is asked and told: another copy reads its own settings file.
TEST_F(AgentControl, OnlyThisCopysAgentIsAskedForItsHotkeyAndToldToReload) {
    TRunningAgent own{7, true, "C:\\MPerch\\MPerch.exe"}, other{8, false, "D:\\Other\\MPerch.exe"}, none;
    fake::configWorld().registeredAnswers[kHotkeyQueryMessage] = PackHotkeyAnswer({HotkeyState::Held, kModAlt, 'Q'});
    THotkeyAnswer answer;
    EXPECT_FALSE(AskAgentHotkey(other, answer));
    EXPECT_FALSE(AskAgentHotkey(none, answer));
    ASSERT_TRUE(AskAgentHotkey(own, answer));
    EXPECT_EQ(answer.state, HotkeyState::Held);
    EXPECT_EQ(answer.modifiers, kModAlt);
    EXPECT_EQ(answer.key, std::uint32_t('Q'));
    EXPECT_EQ(fake::configWorld().registeredAsked, std::vector<std::string>{kHotkeyQueryMessage});
    fake::configWorld().registeredAnswers.clear();  // an agent that does not answer in time
    EXPECT_FALSE(AskAgentHotkey(own, answer));

    EXPECT_FALSE(TellAgentToReload(other));
    EXPECT_FALSE(TellAgentToReload(none));
    EXPECT_TRUE(TellAgentToReload(own));
    EXPECT_EQ(fake::configWorld().registeredPosted, std::vector<std::string>{kReloadMessage});
}

}  // namespace
