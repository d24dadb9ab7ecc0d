// The installer's restart of the agent after an update: "MPerch.exe /StartAgent <program>" starts that program as
// the agent starts Thunderbird, with the desktop shell's rights when this process runs elevated above the shell,
// plainly otherwise, and ends with a code that tells the installer what happened. No agent runs in that process.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kStartAgentSwitch = "/StartAgent";

// Exit codes of the switch.
inline constexpr int kStartAgentStarted = 0;
// Elevated above the desktop, and its shell could not start the program with its rights: nothing was started.
inline constexpr int kStartAgentRefusedElevated = 1;
// The plain start failed (no such file, say).
inline constexpr int kStartAgentFailed = 2;
// The switch without a program.
inline constexpr int kStartAgentNoProgram = 3;

// The command line's arguments after the program's own name. True when they hold the switch (any letter case),
// with the exit code in code; any other command line is no business of the agent, which ignores it as before.
bool RunStartAgentSwitch(const std::vector<std::string>& args, int& code);

// Starts the program, shown as a user's start would; one of the codes above.
int StartAgentProgram(const std::string& program);
