// The installer's restart of the agent: started with the desktop shell's rights when the starting process runs
// elevated above the shell, or not at all; plainly otherwise. Wine's processes are never elevated above its shell,
// so only these rows show the elevated ones.
#include <string>
#include <vector>

#include "FakePlatAgent.h"
#include "Fixture.h"
#include "uStartAgent.h"

namespace {

class StartAgentTest : public FakeTest {
protected:
    void SetUp() override {
        FakeTest::SetUp();
        fake::ResetAgent();
    }
    static std::vector<std::string> Starts() {
        std::vector<std::string> out;
        for (const auto& c : fake::world().calls)
            if (c.rfind("ShellExecute", 0) == 0) out.push_back(c);
        return out;
    }
};

constexpr const char* kProgram = "C:\\Users\\Ann\\AppData\\Local\\Programs\\Mailperch\\MPerch.exe";

TEST_F(StartAgentTest, StartsWithTheDesktopsRightsWhenElevatedOrNotAtAll) {
    const std::string plain = std::string("ShellExecute open ") + kProgram +
                              " params=<null> dir='C:\\Users\\Ann\\AppData\\Local\\Programs\\Mailperch\\' show=1";
    const std::string asUser = std::string("ShellExecuteAsDesktopUser ") + kProgram +
                               " params=<null> dir='C:\\Users\\Ann\\AppData\\Local\\Programs\\Mailperch\\' show=1";
    const struct {
        const char* name;
        bool elevated, shellRefuses, missing;
        int code;
        std::vector<std::string> starts;
    } cases[] = {
        {"not elevated", false, false, false, kStartAgentStarted, {plain}},
        // Nothing to refuse when the shell is not needed.
        {"not elevated, the shell would refuse", false, true, false, kStartAgentStarted, {plain}},
        {"not elevated, no program", false, false, true, kStartAgentFailed, {plain}},
        {"elevated", true, false, false, kStartAgentStarted, {asUser}},
        // Never the plain start with the installer's rights instead.
        {"elevated, the shell refuses", true, true, false, kStartAgentRefusedElevated, {asUser}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::world().calls.clear();
        fake::agentWorld().elevated = c.elevated;
        fake::agentWorld().desktopShellRefuses = c.shellRefuses;
        fake::agentWorld().missingPrograms = c.missing ? std::vector<std::string>{kProgram} : std::vector<std::string>{};
        int code = -1;
        EXPECT_TRUE(RunStartAgentSwitch({"/StartAgent", kProgram}, code));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(Starts(), c.starts);
    }
}

// Only the switch itself is the installer's: any other command line leaves the agent to start as it always has.
TEST_F(StartAgentTest, OnlyTheSwitchIsTakenAnyOtherCommandLineRunsTheAgent) {
    const struct {
        std::vector<std::string> args;
        bool taken;
        int code;
    } cases[] = {
        {{}, false, -1},
        {{"/S"}, false, -1},
        {{kProgram, "/StartAgent"}, false, -1},
        {{"/startagent", kProgram}, true, kStartAgentStarted},
        {{"/StartAgent"}, true, kStartAgentNoProgram},
        {{"/StartAgent", ""}, true, kStartAgentNoProgram},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "<none>" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        fake::world().calls.clear();
        int code = -1;
        EXPECT_EQ(RunStartAgentSwitch(c.args, code), c.taken);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(Starts().size(), c.code == kStartAgentStarted ? 1u : 0u);
    }
}

}  // namespace
