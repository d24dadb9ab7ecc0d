// The agent and the dialog each hold the settings' defaults: a key the dialog shows must start from the value
// the agent uses when the key is missing, or opening and saving the dialog would change what the agent does.
#include <string>

#include "Fixture.h"
#include "uMainLogic.h"
#include "uParams.h"

namespace {

using DefaultsTest = FakeTest;

TEST_F(DefaultsTest, EveryKeyOfTheDialogDefaultsToWhatTheAgentUses) {
    TParams params;
    params.Load();  // no settings file: every read falls back to the agent's default
    const auto& agent = fake::world().profileDefaults;
    for (const TBinding& binding : kBindings) {
        if (!binding.key) continue;  // the Startup shortcut, not a key
        SCOPED_TRACE(binding.key);
        // A key shown as text has a text default; the others a number.
        const std::string dialog = binding.textDefault ? binding.textDefault : std::to_string(binding.numberDefault);
        const auto read = agent.find(binding.key);
        ASSERT_NE(read, agent.end()) << "the agent never reads this key";
        EXPECT_EQ(read->second, dialog);
    }
}

}  // namespace
