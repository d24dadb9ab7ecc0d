// The dialog's rules without its window: what is in use, what a notification means, the hotkey line.
#include <gtest/gtest.h>

#include <algorithm>

#include "PlatText.h"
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
        {idComboBoxTbExit, Notice::Other, false, Reaction::None},
        // The focus hint would cover an open list.
        {idComboBoxTbExit, Notice::ListOpened, false, Reaction::HideHint},
        {idComboBoxTbExit, Notice::ListClosed, false, Reaction::ShowHint},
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

// Windows 10 and 11 hold Win+T: the first run offers the first free Win combination, or turns the hotkey off,
// and says why.
TEST(OfferHotkey, KeepsAFreeDefaultElseTheFirstFreeWinCombinationElseOff) {
    const THotkeyOffer kept = OfferHotkey([](const TCombination&) { return true; });
    EXPECT_FALSE(kept.changed);
    EXPECT_EQ(kept.combination.modifiers, kModWin);
    EXPECT_EQ(kept.combination.key, std::uint32_t('T'));

    const THotkeyOffer other = OfferHotkey([](const TCombination& c) { return c.key == 'Y' || c.key == 'Q'; });
    EXPECT_TRUE(other.changed);
    EXPECT_TRUE(other.on);
    EXPECT_EQ(other.combination.modifiers, kModWin);
    EXPECT_EQ(other.combination.key, std::uint32_t('Y'));  // Y before Q: the letters most often free come first
    EXPECT_EQ(other.line, "Windows holds Win+T, so Win+Y is chosen here instead.");

    const THotkeyOffer off = OfferHotkey([](const TCombination&) { return false; });
    EXPECT_TRUE(off.changed);
    EXPECT_FALSE(off.on);
    EXPECT_NE(off.line.find("the hotkey is off"), std::string::npos) << off.line;
}

TEST(HotkeyCandidates, OnlyWinCombinationsTheListsOffer) {
    const auto candidates = HotkeyCandidates();
    EXPECT_EQ(candidates.size(), 35u);  // every letter but T, and the ten digits
    for (const auto& c : candidates) {
        EXPECT_EQ(c.modifiers, kModWin);
        const std::string key(1, static_cast<char>(c.key));
        EXPECT_NE(std::find(kKeyItems.begin(), kKeyItems.end(), key), kKeyItems.end()) << key;
        EXPECT_NE(key, "T");
    }
}

TEST(FormNote, AnotherCopyThenThunderbirdNotFoundThenTheSignInLine) {
    EXPECT_EQ(FormNote("Another copy", true, true, false), "Another copy");
    EXPECT_NE(FormNote("", true, true, false).find("Thunderbird was not found"), std::string::npos);
    EXPECT_NE(FormNote("", false, true, false).find("Thunderbird was not found"), std::string::npos);
    EXPECT_EQ(FormNote("", true, false, false), SignInLine(false));
    EXPECT_EQ(FormNote("", true, false, true), SignInLine(true));
    EXPECT_EQ(FormNote("", false, false, false), "");  // once saved, the first run's line goes
    EXPECT_NE(SignInLine(false).find("Nothing starts"), std::string::npos);
    EXPECT_NE(SignInLine(true).find("M-Perch starts"), std::string::npos);
}

TEST(PathNoteFor, RedWhileBlankOrNotFoundTheFoundPathUntilEditedThenNothing) {
    EXPECT_EQ(PathNoteFor("", "", false), PathNote::Blank);
    EXPECT_EQ(PathNoteFor("  ", "", true), PathNote::NotFound);
    EXPECT_EQ(PathNoteFor("C:\\TB", "C:\\TB", false), PathNote::Detected);
    EXPECT_EQ(PathNoteFor("C:\\TB2", "C:\\TB", false), PathNote::None);
    EXPECT_EQ(PathNoteFor("D:\\Mine", "", true), PathNote::None);
}

// As wide as it fits, the middle of the path gives way to an ellipsis; the end is kept at least as long as the
// start, and a character is never cut.
TEST(ShortenPathToFit, TheMiddleGivesWay) {
    const auto within = [](std::size_t bytes) {
        return [bytes](const std::string& text) { return text.size() <= bytes; };
    };
    const std::string path = "C:\\Users\\someone\\src\\very\\deep\\clone\\Mailperch";
    EXPECT_EQ(ShortenPathToFit("from ", path, within(200)), "from " + path);
    const std::string cut = ShortenPathToFit("from ", path, within(30));
    EXPECT_LE(cut.size(), 30u);
    EXPECT_EQ(cut.rfind("from C:\\Us", 0), 0u) << cut;
    EXPECT_NE(cut.find("\xE2\x80\xA6"), std::string::npos) << cut;
    EXPECT_EQ(cut.substr(cut.size() - 9), "Mailperch") << cut;
    // Nothing fits: the head and the ellipsis.
    EXPECT_EQ(ShortenPathToFit("from ", path, within(0)), "from \xE2\x80\xA6");
    // A two-byte character is never split.
    const std::string umlauts = "C:\\\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\\x";
    for (std::size_t limit = 6; limit < umlauts.size(); ++limit) {
        const std::string t = ShortenPathToFit("", umlauts, within(limit));
        EXPECT_TRUE(plat::IsUtf8(t)) << limit;
    }
}

}  // namespace
