// The Startup shortcut: what counts as starting the agent, and what a save does to it.
#include <string>
#include <vector>

#include "Fixture.h"
#include "uShortcut.h"

namespace {

using Shortcut = FakeTest;
constexpr const char* kStartup = "C:\\Users\\me\\Startup";
constexpr const char* kLink = "C:\\Users\\me\\Startup\\M-Perch.lnk";
constexpr const char* kApproved = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";

// Case does not matter in the path, and the whole file name has to match: MPerch.exe in another
// folder is a moved agent, while MPerch.exe.bak in that same folder is another program. An empty
// target is Nothing, not a program.
TEST(ClassifyTarget, ThisFolderAnotherFolderAnotherProgramOrNothing) {
    const std::string agent = "C:\\MPerch\\MPerch.exe";
    struct Case {
        const char* target;
        LinkTarget kind;
    } cases[] = {
        {"C:\\MPerch\\MPerch.exe", LinkTarget::Agent},
        {"c:\\mperch\\MPERCH.EXE", LinkTarget::Agent},
        {"D:\\Old place\\MPerch.exe", LinkTarget::MovedAgent},
        {"D:\\Old place\\MPerch.exe.bak", LinkTarget::OtherProgram},
        {"C:\\MPerch\\MPerch-Config.exe", LinkTarget::OtherProgram},
        {"C:\\Windows\\notepad.exe", LinkTarget::OtherProgram},
        {"", LinkTarget::Nothing},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyTarget(c.target, agent), c.kind) << c.target;
}

// The lowest bit of the first byte decides: 2 and 6 are even and mean on, 1, 3 and 7 are odd and
// mean off. One byte is enough for an answer, and a value without bytes leaves the shortcut on.
TEST(SwitchedOffByWindows, FirstByteOddMeansOff) {
    struct Case {
        std::vector<std::uint8_t> value;
        bool off;
    } cases[] = {
        {{}, false}, {{2, 0, 0, 0}, false}, {{6, 0, 0, 0}, false}, {{3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, true},
        {{1}, true}, {{7}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(SwitchedOffByWindows(c.value), c.off);
}

TEST(PlanShortcut, RepointsMovedInstallsKeepsTheUsersOwnAndSwitchesBackOn) {
    using L = LinkTarget;
    // want is the user's choice, exists, off and target are what was found, and the last three are
    // the plan expected from them. write and switchOn are independent: a moved install that is
    // switched off needs both, one of ours only the switch. In the rows without want the plan can
    // only remove, and it leaves a link that is switched off or belongs to another copy.
    struct Case {
        const char* name;
        bool want, exists, off;
        LinkTarget target;
        bool write, remove, switchOn;
    } cases[] = {
        {"missing, wanted: made", true, false, false, L::Nothing, true, false, false},
        {"ours, wanted: not rewritten", true, true, false, L::Agent, false, false, false},
        {"moved install: repointed", true, true, false, L::MovedAgent, true, false, false},
        {"points at nothing: repointed", true, true, false, L::Nothing, true, false, false},
        {"another program: the user's own", true, true, false, L::OtherProgram, false, false, false},
        {"ours switched off: switched on", true, true, true, L::Agent, false, false, true},
        {"moved and switched off: both", true, true, true, L::MovedAgent, true, false, true},
        {"another program switched off: left", true, true, true, L::OtherProgram, false, false, false},
        {"stale switch-off without a file", true, false, true, L::Nothing, true, false, true},
        {"not wanted, present: deleted", false, true, false, L::Agent, false, true, false},
        {"not wanted, another program: deleted", false, true, false, L::OtherProgram, false, true, false},
        {"not wanted, switched off: left as it is", false, true, true, L::MovedAgent, false, false, false},
        {"not wanted, missing", false, false, false, L::Nothing, false, false, false},
        {"another copy's, not chosen here: left", false, true, false, L::OtherCopy, false, false, false},
        {"another copy's, chosen here: repointed", true, true, false, L::OtherCopy, true, false, false},
    };
    for (const auto& c : cases) {
        TShortcut s{kLink, c.exists, c.off, c.target, {}};
        const TShortcutPlan plan = PlanShortcut(c.want, s);
        EXPECT_EQ(plan.write, c.write) << c.name;
        EXPECT_EQ(plan.remove, c.remove) << c.name;
        EXPECT_EQ(plan.switchOn, c.switchOn) << c.name;
        s.file.clear();  // no Startup folder known: nothing at all
        const TShortcutPlan none = PlanShortcut(c.want, s);
        EXPECT_FALSE(none.write || none.remove || none.switchOn) << c.name;
    }
}

TEST_F(Shortcut, ASwitchedOffShortcutDoesNotCountAndSavingRepointsAndSwitchesItOn) {
    auto& w = fake::configWorld();
    w.shellFolders[plat::kCsidlStartup] = kStartup;
    w.AddLink(kLink, "D:\\Old\\MPerch.exe");
    // The value is stored under a lower-case name and read back below as M-Perch.lnk; registry
    // value names ignore case. Its first byte, 3, is odd, so the shortcut exists but does not
    // start the agent.
    w.registry[fake::RegistryKeyName(plat::Hive::CurrentUser, kApproved, plat::RegistryView::Own)]
        .binaries["m-perch.lnk"] = {3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    TShortcut s = ReadStartupShortcut();
    EXPECT_TRUE(s.exists);
    EXPECT_TRUE(s.switchedOff);
    EXPECT_EQ(s.target, LinkTarget::MovedAgent);
    EXPECT_FALSE(StartsAgent(s));

    SaveStartupShortcut(true);
    EXPECT_EQ(plat::ShellLinkTarget(kLink), "C:\\MPerch\\MPerch.exe");
    // The save replaces the whole value, not just its first byte: 3 becomes 2, and the last eight
    // bytes, 1 to 8 before, are all zero.
    EXPECT_EQ(plat::RegistryBinary(plat::Hive::CurrentUser, kApproved, "M-Perch.lnk"),
              (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    s = ReadStartupShortcut();
    EXPECT_TRUE(StartsAgent(s));
    EXPECT_EQ(s.target, LinkTarget::Agent);
}

TEST_F(Shortcut, AnotherCopysShortcutIsShownAsNotOursAndLeftAloneUnlessChosen) {
    auto& w = fake::configWorld();
    w.shellFolders[plat::kCsidlStartup] = kStartup;
    const std::string other = "C:\\Program Files\\Mailperch\\MPerch.exe";
    w.AddLink(kLink, other);
    // This file makes the target a copy in its own right. In the test above the target also names
    // MPerch.exe in another folder but has no file there, and is classed as a moved agent.
    fake::world().AddFile(other, "program");
    const TShortcut s = ReadStartupShortcut();
    EXPECT_EQ(s.target, LinkTarget::OtherCopy);
    EXPECT_FALSE(StartsAgent(s));
    EXPECT_NE(ShortcutLine(s).find("from C:\\Program Files\\Mailperch"), std::string::npos) << ShortcutLine(s);
    // Saving without the choice must not delete a link that starts another copy; saving with it
    // takes the link over, and after that ShortcutLine returns an empty text.
    SaveStartupShortcut(false);
    EXPECT_EQ(plat::ShellLinkTarget(kLink), other);
    SaveStartupShortcut(true);
    EXPECT_EQ(plat::ShellLinkTarget(kLink), "C:\\MPerch\\MPerch.exe");
    EXPECT_EQ(ShortcutLine(ReadStartupShortcut()), "");
}

TEST_F(Shortcut, TheUsersOwnShortcutStaysAndAMissingFolderTouchesNothing) {
    auto& w = fake::configWorld();
    w.shellFolders[plat::kCsidlStartup] = kStartup;
    w.AddLink(kLink, "C:\\Tools\\clock.exe");
    SaveStartupShortcut(true);
    EXPECT_EQ(plat::ShellLinkTarget(kLink), "C:\\Tools\\clock.exe");

    // The link stays in the fake world while the folder is no longer known, so a save has no path
    // to work on. The file check catches a wrong delete, the count a link written somewhere else.
    w.shellFolders.clear();
    SaveStartupShortcut(true);
    SaveStartupShortcut(false);
    EXPECT_TRUE(plat::FileExists(kLink));
    EXPECT_EQ(w.links.size(), 1u);  // nothing made at the drive's root
}

TEST_F(Shortcut, AShortcutThatCannotBeWrittenOrDeletedIsReportedByItsName) {
    struct Case {
        const char* name;
        bool want, present, saveFails, readOnly;
        ShortcutFault fault;
        bool presentAfter;
    } cases[] = {
        {"made", true, false, false, false, ShortcutFault::None, true},
        {"cannot be written", true, false, true, false, ShortcutFault::NotWritten, false},
        {"deleted", false, true, false, false, ShortcutFault::None, false},
        {"read-only, cannot be deleted", false, true, false, true, ShortcutFault::NotRemoved, true},
        {"already as wanted: nothing to fail", true, true, true, true, ShortcutFault::None, true},
    };
    for (const auto& c : cases) {
        // The rows set failures in the shared fake state, and readOnly grows by push_back, so both
        // worlds are reset first; otherwise a read-only link from one row would block the next.
        fake::Reset();
        fake::ResetConfig();
        auto& w = fake::configWorld();
        w.shellFolders[plat::kCsidlStartup] = kStartup;
        if (c.present) w.AddLink(kLink, "C:\\MPerch\\MPerch.exe");
        w.linkSaveFails = c.saveFails;
        if (c.readOnly) fake::world().readOnly.push_back("c:\\users\\me\\startup\\m-perch.lnk");
        // In the last row both failures are armed, yet no fault comes back: the link already
        // points at the agent, so the plan is empty and nothing is attempted.
        const TShortcutResult result = SaveStartupShortcut(c.want);
        EXPECT_EQ(result.fault, c.fault) << c.name;
        EXPECT_EQ(plat::FileExists(kLink), c.presentAfter) << c.name;
        const std::string text = ShortcutFaultText(result);
        if (c.fault == ShortcutFault::None) {
            EXPECT_EQ(text, "") << c.name;
        } else {
            EXPECT_NE(text.find(std::string("\r\n") + kLink + "\r\n"), std::string::npos) << c.name << ": " << text;
            EXPECT_NE(text.find("The settings are saved"), std::string::npos) << c.name;
        }
    }
}

}  // namespace
