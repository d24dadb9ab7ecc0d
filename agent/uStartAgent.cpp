#include "uStartAgent.h"

#include <cctype>

#include "PlatAgent.h"
#include "uMisc.h"

namespace {

bool IsSwitch(const std::string& arg) {
    const std::string name = kStartAgentSwitch;
    if (arg.size() != name.size()) return false;
    for (std::size_t i = 0; i < arg.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(arg[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

}  // namespace

bool RunStartAgentSwitch(const std::vector<std::string>& args, int& code) {
    if (args.empty() || !IsSwitch(args[0])) return false;
    code = args.size() < 2 || args[1].empty() ? kStartAgentNoProgram : StartAgentProgram(args[1]);
    return true;
}

int StartAgentProgram(const std::string& program) {
    const std::string folder = program.find('\\') == std::string::npos ? std::string() : ExtractPath(program);
    // The rule of the agent's own starts of Thunderbird: an installer run as administrator (an elevated prompt, a
    // deployment tool) would hand its rights to the agent and on to Thunderbird and every window it opens.
    if (plat::IsElevated())
        return plat::ShellExecuteAsDesktopUser(program, nullptr, folder.c_str(), plat::kSwShowNormal)
                   ? kStartAgentStarted
                   : kStartAgentRefusedElevated;
    return plat::ShellExecuteFile("open", program, nullptr, folder.c_str(), plat::kSwShowNormal) ? kStartAgentStarted
                                                                                                 : kStartAgentFailed;
}
