// The agent's objects over the in-memory platform: one agent window, its procedure reachable by sent messages.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "FakePlatAgent.h"
#include "Fixture.h"
#include "MPerch.h"
#include "uLang.h"
#include "uMenu.h"
#include "uParams.h"
#include "uThunderbird.h"
#include "uTray.h"
#include "uUnreadWatch.h"

class AgentTest : public FakeTest {
protected:
    static constexpr plat::Window kAgentWnd = 77;
    TAgent agent;

    void SetUp() override {
        FakeTest::SetUp();
        fake::ResetAgent();
        // As for a user who has started the agent before: the first start's balloon has its own tests.
        fake::agentWorld().userNumbers["Software\\Mailperch\\FirstStartShown"] = 1;
        fake::agentWorld().onSend = [this](plat::Window w, std::uint32_t msg, std::uintptr_t wp, std::intptr_t lp) {
            return w == kAgentWnd ? AgentWindowProc(agent, w, msg, wp, lp) : 0;
        };
        agent.CreateObjects();
        agent.AgentWindow = kAgentWnd;
        agent.Tray->IconData.hWnd = kAgentWnd;
        // Most tests drive an agent past its start sequence; those of the start itself send WM_CREATE.
        agent.Started = true;
        agent.Ended = false;
    }
    void TearDown() override {
        agent.FreeObjects();
        fake::agentWorld().onSend = nullptr;
    }

    TThunderbird& tb() { return *agent.Thunderbird; }
    TParams& params() { return *agent.Params; }
    std::intptr_t Send(std::uint32_t msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) {
        return AgentWindowProc(agent, kAgentWnd, msg, wParam, lParam);
    }
    // A Thunderbird window the search will find, with its placement.
    plat::Window AddThunderbird(std::uint32_t showCmd = plat::kSwShowNormal) {
        const plat::Window w = fake::world().AddWindow("MozillaWindowClass", "Inbox - Mozilla Thunderbird");
        fake::agentWorld().showCmd[w] = showCmd;
        return w;
    }
    void RemoveWindows() { fake::world().windows.clear(); }

public:
    static void ClearCalls() { fake::world().calls.clear(); }
    // The recorded calls that start with one of the prefixes, in order.
    static std::vector<std::string> Calls(std::vector<std::string> prefixes = {}) {
        std::vector<std::string> out;
        for (const auto& c : fake::world().calls) {
            const bool wanted = prefixes.empty() || std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) {
                                    return c.compare(0, p.size(), p) == 0;
                                });
            if (wanted) out.push_back(c);
        }
        return out;
    }
};
