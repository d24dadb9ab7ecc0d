// The dialog's rules without its window: what is in use, what a notification means, the hotkey line.
#include <gtest/gtest.h>

#include "uDialogRules.h"

namespace {

TEST(ControlsInUse, TheDelayWithAStartActionTheListsWithTheHotkey) {
    struct Case {
        int trayStart;
        bool hotkey;
        bool delay, lists;
    } cases[] = {
        {0, true, false, true}, {1, false, true, false}, {2, true, true, true}, {-1, false, false, false},
    };
    for (const auto& c : cases) {
        TFormValues values;
        values[idComboBoxTrayStart].index = c.trayStart;
        values[idCheckBoxHotkey].checked = c.hotkey;
        const TInUse inUse = ControlsInUse(values);
        EXPECT_EQ(inUse.delay, c.delay) << c.trayStart;
        EXPECT_EQ(inUse.hotkeyLists, c.lists) << c.hotkey;
    }
}

TEST(AgentButtons, StartWhileNoneRunsAndNoClickWaitsCloseWhileOneRuns) {
    struct Case {
        bool found, held, start, close;
    } cases[] = {
        {false, false, true, false}, {false, true, false, false}, {true, false, false, true}, {true, true, false, true},
    };
    for (const auto& c : cases) {
        const TAgentButtons b = AgentButtons(c.found, c.held);
        EXPECT_EQ(b.start, c.start) << c.found << c.held;
        EXPECT_EQ(b.close, c.close) << c.found << c.held;
    }
}

TEST(ReactionTo, WhichNotificationsAreChanges) {
    struct Case {
        int control;
        Notice notice;
        bool loading;
        Reaction reaction;
    } cases[] = {
        {idButtonSave, Notice::Clicked, false, Reaction::Press},
        {idButtonDetect, Notice::Clicked, true, Reaction::Press},  // a button works while loading
        {idButtonStart, Notice::FocusIn, false, Reaction::ShowHint},
        {idEditPath, Notice::FocusOut, true, Reaction::HideHint},
        {idEditPath, Notice::Changed, false, Reaction::Change},
        {idEditPath, Notice::Changed, true, Reaction::None},  // filled by the dialog, not the user
        {idCheckBoxMax, Notice::Clicked, false, Reaction::Change},
        {idCheckBoxMax, Notice::Changed, false, Reaction::None},
        {idCheckBoxHotkey, Notice::Clicked, false, Reaction::HotkeyToggle},
        {idComboBoxMod, Notice::Changed, false, Reaction::HotkeyChoice},
        {idComboBoxKey, Notice::Changed, false, Reaction::HotkeyChoice},
        {idComboBoxTrayStart, Notice::Changed, false, Reaction::TrayStartChoice},
        {idComboBoxTbExit, Notice::Changed, false, Reaction::Change},
        {idComboBoxTbExit, Notice::Other, false, Reaction::None},  // a list opened, not changed
        {idListUnreadFolders, Notice::Changed, false, Reaction::Change},
        {idListUnreadFolders, Notice::Changed, true, Reaction::None},
        {idLabelStatus2, Notice::Clicked, false, Reaction::None},
        {9999, Notice::Clicked, false, Reaction::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReactionTo(c.control, c.notice, c.loading), c.reaction) << c.control;
}

// Which of the three lines shows, from what the dialog found out. The running agent's answer decides when there
// is one; without it the saved settings, read by the agent's rule, stand in for it.
TEST(HotkeyLineFor, FreeHeldByThisCopysAgentOrTaken) {
    const THotkeySetting savedWinT{true, kModWin, 'T', false};
    const THotkeySetting savedOff{false, kModWin, 'T', false};
    const auto facts = [](bool free, bool own, bool answered, HotkeyState state, THotkeySetting saved) {
        THotkeyFacts f;
        f.on = true;
        f.modifiers = kModWin;
        f.key = 'T';
        f.free = free;
        f.ownAgent = own;
        f.answered = answered;
        f.answer = {state, kModWin, 'T'};
        f.saved = saved;
        return f;
    };
    EXPECT_EQ(HotkeyLineFor(facts(true, true, true, HotkeyState::Held, savedWinT)), kHotkeyFree);
    EXPECT_EQ(HotkeyLineFor(facts(false, true, true, HotkeyState::Held, savedWinT)), kHotkeyOwnAgent);
    // The file names Win+T, but Windows holds it: the agent was refused, so it is not the agent's.
    EXPECT_EQ(HotkeyLineFor(facts(false, true, true, HotkeyState::Refused, savedWinT)), kHotkeyTaken);
    EXPECT_EQ(HotkeyLineFor(facts(false, true, true, HotkeyState::Off, savedWinT)), kHotkeyTaken);
    EXPECT_EQ(HotkeyLineFor(facts(false, false, true, HotkeyState::Held, savedWinT)), kHotkeyTaken);  // another copy
    // No answer (an agent that does not know the question): the saved settings stand in.
    EXPECT_EQ(HotkeyLineFor(facts(false, true, false, HotkeyState::Off, savedWinT)), kHotkeyOwnAgent);
    EXPECT_EQ(HotkeyLineFor(facts(false, true, false, HotkeyState::Off, savedOff)), kHotkeyTaken);
    THotkeyFacts off = facts(true, true, true, HotkeyState::Held, savedWinT);
    off.on = false;
    EXPECT_EQ(HotkeyLineFor(off), "");
}

}  // namespace
