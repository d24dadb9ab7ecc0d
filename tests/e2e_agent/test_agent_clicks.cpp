// The agent's clicks, hotkey and menu: the icon's single and double click, the hotkey, the popup menu's
// choices and the about box; and the long loop of resource hygiene over them (run apart, label "long").
#include "AgentE2E.h"

namespace agent_e2e {
namespace {

TEST_F(AgentE2E, DoubleClickHidesAndShowsAndASingleClickDoesNothing) {
    StartWithShownThunderbird("");
    Tray(WM_LBUTTONUP);
    StandInCaughtUp();
    EXPECT_TRUE(TbVisible());
    Tray(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitFor(TbHidden)) << "minimised, then hidden by the next check";
    EXPECT_TRUE(IconShown());
    Tray(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitFor(TbVisible));
    EXPECT_EQ(Starts(), 1);
}

TEST_F(AgentE2E, WithSingeClickOneClickTogglesAndDoubleClickIsIgnored) {
    StartWithShownThunderbird("SingeClick=1\r\n");
    Tray(WM_LBUTTONDBLCLK);
    StandInCaughtUp();
    EXPECT_TRUE(TbVisible());
    Tray(WM_LBUTTONUP);
    ASSERT_TRUE(WaitFor(TbHidden));
    Tray(WM_LBUTTONUP);
    EXPECT_TRUE(WaitFor(TbVisible));
}

TEST_F(AgentE2E, AUserMinimisedWindowIsHiddenByTheNextCheckAndTheHotkeyShowsIt) {
    StartWithShownThunderbird("AlwaysMax=1\r\n");
    EXPECT_TRUE(IsZoomed(TbWindow())) << "AlwaysMax starts it maximised";
    // While the agent holds Win+T, nobody else can register it.
    EXPECT_FALSE(RegisterHotKey(nullptr, 7, MOD_WIN, 'T'));
    ShowWindow(TbWindow(), SW_MINIMIZE);
    ASSERT_TRUE(WaitFor(TbHidden));
    Send(WM_HOTKEY, 1);
    ASSERT_TRUE(WaitFor(TbVisible));
    EXPECT_TRUE(IsZoomed(TbWindow())) << "restored maximised";
    // The agent's end gives the hotkey back.
    Send(WM_CLOSE);
    EXPECT_EQ(WaitAgentExit(), 0u);
    EXPECT_TRUE(RegisterHotKey(nullptr, 7, MOD_WIN, 'T'));
    UnregisterHotKey(nullptr, 7);
}

TEST_F(AgentE2E, HotkeyOffIsNeitherRegisteredNorHonoured) {
    StartWithShownThunderbird("Hotkey=0\r\n");
    EXPECT_TRUE(RegisterHotKey(nullptr, 7, MOD_WIN, 'T'));
    UnregisterHotKey(nullptr, 7);
    Send(WM_HOTKEY, 1);
    StandInCaughtUp();
    EXPECT_TRUE(TbVisible());
}

TEST_F(AgentE2E, AHandEditedHotkeyInLowerCaseIsTheOneTheDialogShows) {
    StartWithShownThunderbird("HotkeyMod=alt\r\nHotkeyKey=q\r\n");
    // The agent holds Alt+Q, and the default Win+T stays free.
    EXPECT_FALSE(RegisterHotKey(nullptr, 7, MOD_ALT, 'Q'));
    EXPECT_TRUE(RegisterHotKey(nullptr, 8, MOD_WIN, 'T'));
    UnregisterHotKey(nullptr, 8);
}

TEST_F(AgentE2E, WriteMailAndAddressBookOnlyWhenAllowed) {
    StartWithShownThunderbird("MenuAddressBook=0\r\n");
    Send(WM_COMMAND, cmAddressBook);
    EXPECT_EQ(Launched(), 1) << "MenuAddressBook is off";
    Send(WM_COMMAND, cmWriteMail);
    ASSERT_TRUE(WaitFor([&] { return Starts() == 2; }));
    EXPECT_EQ(Count(Log(), "-addressbook"), 0);
    EXPECT_NE(Log().find("start show=5 cmdline=\"" + tb + "thunderbird.exe\" -compose"), std::string::npos) << Log();
    EXPECT_TRUE(WaitFor([] { return FindWindowA("StandinSecondaryWindow", nullptr) != nullptr; }));
    Send(WM_COMMAND, cmCloseTB);
    // The close is posted: until Thunderbird has got to it a check still sees its window and counts it shown.
    ASSERT_TRUE(WaitFor([] { return TbWindow() == nullptr; }));
    Send(WM_COMMAND, cmWriteMail);  // not running now: the command looks first
    EXPECT_EQ(Launched(), 2);
    Send(WM_CLOSE);
    EXPECT_EQ(WaitAgentExit(), 0u);
    Restart();

    StartWithShownThunderbird("MenuAddressBook=1\r\nMenuWriteMail=0\r\nAlwaysMax=1\r\n");
    Send(WM_COMMAND, cmWriteMail);
    Send(WM_COMMAND, cmAddressBook);
    ASSERT_TRUE(WaitFor([&] { return Count(Log(), "-addressbook") == 1; }));
    EXPECT_EQ(Count(Log(), "-compose"), 0) << "MenuWriteMail is off";
    EXPECT_NE(Log().find("start show=3 cmdline=\"" + tb + "thunderbird.exe\" -addressbook"), std::string::npos);
}

TEST_F(AgentE2E, AboutBoxWithAndWithoutTranslator) {
    for (bool translated : {false, true}) {
        SCOPED_TRACE(translated);
        Restart();
        CreateDirectoryA((run + "MPerch-lang").c_str(), nullptr);
        WriteFile(run + "MPerch-lang\\Testish.ini", "[M-Perch]\r\nAboutMP=Ueber\r\nTranslatedBy=Jan Novak\r\n");
        Settings(translated ? "OnStart=0\r\nLanguage=Testish\r\n" : "OnStart=0\r\n");
        StartAgent();
        std::string texts;
        const HWND box = OpenAboutBox(texts);
        ASSERT_TRUE(box);
        EXPECT_NE(texts.find("Mailperch 1.2\rby The Mailperch team"), std::string::npos) << texts;
        EXPECT_EQ(texts.find("Translation by Jan Novak") != std::string::npos, translated) << texts;
        // The agent keeps working while its about box is open.
        Send(WM_COMMAND, cmStart);
        EXPECT_TRUE(WaitFor(TbVisible));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }));
    }
}

TEST_F(AgentE2E, PopupMenuOpensOnRightClickAndAChoiceReachesTheAgent) {
    StartWithShownThunderbird("");
    PostMessageA(AgentWindow(), kTrayCallback, 0, WM_RBUTTONUP);
    HWND menu = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        menu = FindWindowA("#32768", nullptr);
        return menu && IsWindowVisible(menu);
    })) << "the popup menu did not open";
    // While the menu is open its loop keeps serving the agent: a command still arrives and runs.
    Send(WM_COMMAND, cmHide);
    EXPECT_TRUE(WaitFor(TbHidden));
    PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(menu); }));
}

TEST_F(AgentE2E, AThunderbirdThatShowsItsWindowLateCountsAsShownAndAClickHidesIt) {
    // Its window exists, invisible, for several checks before it appears.
    WriteFile(tb + "thunderbird.options", "--show-after=800\r\n");
    Settings("OnStart=1\r\nNoIconShow=1\r\n");
    StartAgent();
    ASSERT_TRUE(WaitFor([] { return TbWindow() != nullptr; }));
    ASSERT_FALSE(TbVisible());
    ASSERT_TRUE(WaitFor(TbVisible));
    // Counted shown once on screen: with NoIconShow the icon goes, and a click hides the window.
    EXPECT_TRUE(WaitFor([] { return !IconShown(); }));
    Tray(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitFor(TbHidden));
}

struct ResourceCounts {
    DWORD handles = 0, listed = 0, gdi = 0, user = 0;
    SIZE_T privateBytes = 0;
};

// The system's handle list, counted for one process: Wine reports no handle count for another process, but
// keeps this list. The layout is the one ntdll fills for information class 16.
struct SystemHandleEntry {
    ULONG ownerPid;
    BYTE objectType, flags;
    USHORT value;
    PVOID object;
    ULONG access;
};

using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

DWORD SystemListHandles(DWORD pid) {
    auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return 0;
    std::vector<char> buffer(1 << 20);
    ULONG needed = 0;
    for (int i = 0; i < 6 && query(16, buffer.data(), static_cast<ULONG>(buffer.size()), &needed) != 0; ++i)
        buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
    const ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
    const auto* entries = reinterpret_cast<const SystemHandleEntry*>(buffer.data() + sizeof(void*));
    if (sizeof(void*) + count * sizeof(SystemHandleEntry) > buffer.size()) return 0;
    DWORD n = 0;
    for (ULONG i = 0; i < count; ++i) n += entries[i].ownerPid == pid;
    return n;
}

ResourceCounts CountResources(HANDLE process) {
    ResourceCounts counts;
    if (!GetProcessHandleCount(process, &counts.handles))
        std::fprintf(stderr, "GetProcessHandleCount failed: %lu\n", GetLastError());
    counts.listed = SystemListHandles(GetProcessId(process));
    counts.gdi = GetGuiResources(process, GR_GDIOBJECTS);
    counts.user = GetGuiResources(process, GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (K32GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
        counts.privateBytes = memory.PrivateUsage;
    else
        std::fprintf(stderr, "GetProcessMemoryInfo failed: %lu\n", GetLastError());
    return counts;
}

std::string Describe(const ResourceCounts& c) {
    return "handles=" + std::to_string(c.handles) + " listed=" + std::to_string(c.listed) + " gdi=" + std::to_string(c.gdi) + " user=" +
           std::to_string(c.user) + " private_kb=" + std::to_string(c.privateBytes / 1024);
}

// Run by its own command (ctest label "long"), not by the normal suite.
TEST_F(AgentE2E, HygieneLongLoopOfHideShowAndMenusLeavesTheCountsFlat) {
    // NoIconShow: every cycle also removes and adds the icon. The stand-in as the real program is at its worst:
    // a cold start handed over to a second process, a title of 10,000 characters with an en dash, a question
    // on WM_CLOSE, and pauses in which it does not answer.
    WriteFile(tb + "thunderbird.options", "--create-after=200 --hand-over --close-prompt --hang=0x0401:300 "
                                          "--title-length=10000 \"--title=Inbox {en} Mozilla Thunderbird\"\r\n");
    StartWithShownThunderbird("NoIconShow=1\r\nCheckInterval=60000\r\n");
    Tick();
    ASSERT_TRUE(TbVisible());
    wintest::UniqueProcess process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, agentPid));
    ASSERT_TRUE(process);

    // The agent's calls on the stand-in's window return before that window has acted on them: the minimise is
    // posted, so the check that hides the window comes once the stand-in has minimised it.
    auto cycle = [&] {
        Tray(WM_LBUTTONDBLCLK);
        if (!WaitFor([] { return IsIconic(TbWindow()) != FALSE; })) return std::fprintf(stderr, "not minimised\n"), false;
        Tick();
        if (!WaitFor(TbHidden) || !IconShown()) return std::fprintf(stderr, "not hidden\n"), false;
        Tray(WM_LBUTTONDBLCLK);
        Tick();
        if (!WaitFor(TbVisible) || !WaitFor([] { return !IconShown(); }))
            return std::fprintf(stderr, "not shown: visible=%d\n", TbVisible()), false;
        return true;
    };
    auto menu = [&] {
        PostMessageA(AgentWindow(), kTrayCallback, 0, WM_RBUTTONUP);
        HWND popup = nullptr;
        if (!WaitFor([&] { return (popup = FindWindowA("#32768", nullptr)) && IsWindowVisible(popup); }))
            return false;
        PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
        return WaitFor([&] { return !IsWindowVisible(popup); }) && Send(WM_NULL) == 0;
    };

    // The paths of a slow, prompting or hung Thunderbird: a click while it does not answer, a close it refuses,
    // a close it accepts, and a cold start through the agent.
    auto slowClient = [&] {
        // Clicks while it does not answer: the requests wait in its queue, and later checks see them done.
        PostMessageA(TbWindow(), WM_USER + 1, 0, 0);
        Tray(WM_LBUTTONDBLCLK);
        if (!WaitFor([&] { Tick(); return TbHidden(); })) return std::fprintf(stderr, "not hidden after a hang\n"), false;
        PostMessageA(TbWindow(), WM_USER + 1, 0, 0);
        Tray(WM_LBUTTONDBLCLK);
        if (!WaitFor([&] { Tick(); return TbVisible(); })) return std::fprintf(stderr, "not shown after a hang\n"), false;
        HWND box = nullptr;
        for (const int answer : {IDNO, IDYES}) {
            const int exits = Count(Log(), " exit");
            PostMessageA(AgentWindow(), WM_COMMAND, cmCloseTB, 0);
            if (!WaitFor([&] { return (box = ClosePrompt()) != nullptr; })) return std::fprintf(stderr, "no prompt\n"), false;
            if (!AgentAnswersWithin(2000)) return std::fprintf(stderr, "agent waits for the prompt\n"), false;
            AnswerPrompt(box, answer);
            if (!WaitFor([&] { return ClosePrompt() == nullptr; })) return std::fprintf(stderr, "prompt stays\n"), false;
            if (answer == IDYES && !WaitFor([&] { return Count(Log(), " exit") == exits + 1; }))
                return std::fprintf(stderr, "not closed\n"), false;
            Tick();
        }
        if (!WaitFor(IconShown)) return std::fprintf(stderr, "no OFF icon\n"), false;
        Tray(WM_LBUTTONDBLCLK);
        if (!WaitFor([&] { Tick(); return TbVisible(); })) return std::fprintf(stderr, "not started again\n"), false;
        Tick();
        return WaitFor([] { return !IconShown(); });
    };

    // Warm-up: whatever the system allocates once on first use.
    std::printf("at start: %s\n", Describe(CountResources(process.get())).c_str());
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(cycle()) << "warm-up cycle " << i;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(menu()) << "warm-up menu " << i;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(slowClient()) << "warm-up slow client " << i;
    const ResourceCounts warm = CountResources(process.get());
    std::printf("after warm-up: %s\n", Describe(warm).c_str());

    std::vector<ResourceCounts> samples;
    int cycles = 0, menus = 0;
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(cycle()) << "cycle " << cycles + i;
        cycles += 100;
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(menu()) << "menu " << menus + i;
        menus += 10;
        ASSERT_TRUE(slowClient()) << "slow client, round " << round;
        samples.push_back(CountResources(process.get()));
        std::printf("after %d cycles and %d menus: %s\n", cycles, menus, Describe(samples.back()).c_str());
    }
    const ResourceCounts& end = samples.back();
    RecordProperty("start", Describe(warm));
    RecordProperty("end", Describe(end));
    EXPECT_LE(end.handles, warm.handles);
    EXPECT_LE(end.listed, warm.listed);
    EXPECT_LE(end.gdi, warm.gdi);
    EXPECT_LE(end.user, warm.user);
    // No trend: the second half of the run never rises above the first half's highest count.
    DWORD firstHalf = warm.handles, firstHalfListed = warm.listed;
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        firstHalf = std::max(firstHalf, samples[i].handles);
        firstHalfListed = std::max(firstHalfListed, samples[i].listed);
    }
    for (size_t i = samples.size() / 2; i < samples.size(); ++i) {
        EXPECT_LE(samples[i].handles, firstHalf) << "sample " << i;
        EXPECT_LE(samples[i].listed, firstHalfListed) << "sample " << i;
    }
    std::fflush(stdout);
    // Wine answers these queries about another process with zeros: the loop above still ran, but the
    // comparison proves nothing there.
    if (warm.handles == 0 && warm.listed == 0 && warm.gdi == 0 && warm.user == 0)
        GTEST_SKIP() << "no object counts reported for another process on this system";
}

TEST_F(AgentE2E, WriteMailAndAddressBookGoToTheConfiguredProfile) {
    StartWithShownThunderbird("ProfileName=Work Profile\r\nMenuAddressBook=1\r\n");
    Send(WM_COMMAND, cmWriteMail);
    Send(WM_COMMAND, cmAddressBook);
    const std::string program = "cmdline=\"" + tb + "thunderbird.exe\" -p \"Work Profile\" ";
    EXPECT_TRUE(WaitFor([&] {
        return Count(Log(), program + "-compose") == 1 && Count(Log(), program + "-addressbook") == 1;
    })) << Log();
}

}  // namespace
}  // namespace agent_e2e
