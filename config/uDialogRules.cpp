/*
 * Decides what the dialog shows and does, from plain values and without touching a window. The
 * caller gathers the facts (form values, notices, the agent's answer) and applies the returned
 * state, reaction or text itself. Whatever needs the system or the font comes in as a callback:
 * isFree tests a hotkey and fits measures a text. Nothing is remembered between calls.
 */
#include "uDialogRules.h"

TInUse ControlsInUse(const TFormValues& values) {
    TInUse inUse;
    inUse.delay = DelayInUse(values);
    const auto hotkey = values.find(idCheckBoxHotkey);
    // A form without a value for the check box counts as hotkey off.
    inUse.hotkeyLists = hotkey != values.end() && hotkey->second.checked;
    return inUse;
}

// While a start is held and no agent has appeared yet, both buttons are off.
TAgentButtons AgentButtons(bool agentFound, bool startHeld) { return {!agentFound && !startHeld, agentFound}; }

// The order of the tests is the rule: hints and button presses are settled before loading is
// looked at, so they work while the form is being filled. After that test come the reactions that
// mark a change, which filling the controls must not set off.
Reaction ReactionTo(int control, Notice notice, bool loading) {
    const ControlLayout* layout = FindLayout(control);
    if (!layout) return Reaction::None;
    if (notice == Notice::FocusIn || notice == Notice::ListClosed) return Reaction::ShowHint;
    if (notice == Notice::FocusOut || notice == Notice::ListOpened) return Reaction::HideHint;
    if (notice == Notice::Clicked && (layout->kind == Kind::Button || layout->kind == Kind::DefaultButton))
        return Reaction::Press;
    if (loading) return Reaction::None;
    switch (layout->kind) {
        case Kind::Check:
            if (notice != Notice::Clicked) return Reaction::None;
            return control == idCheckBoxHotkey ? Reaction::HotkeyToggle : Reaction::Change;
        case Kind::DropDown:
            if (notice != Notice::Changed) return Reaction::None;
            if (control == idComboBoxMod || control == idComboBoxKey) return Reaction::HotkeyChoice;
            return control == idComboBoxTrayStart ? Reaction::TrayStartChoice : Reaction::Change;
        case Kind::Edit:
        case Kind::List: return notice == Notice::Changed ? Reaction::Change : Reaction::None;
        default: return Reaction::None;
    }
}

bool HeldByRunningAgent(const THotkeyFacts& facts) {
    if (!facts.ownAgent) return false;
    // An answer outranks the saved settings, even when it says the hotkey is not held. Modifiers
    // and key must both match: an agent holding Win+J does not hold Win+Shift+J.
    if (facts.answered)
        return facts.answer.state == HotkeyState::Held && facts.answer.modifiers == facts.modifiers &&
               facts.answer.key == facts.key;
    return HeldByOwnAgent(true, facts.saved, facts.modifiers, facts.key);
}

std::string HotkeyLineFor(const THotkeyFacts& facts) {
    if (!facts.on) return {};
    // The trial registration comes first; who holds the combination matters only when it failed.
    if (facts.free) return kHotkeyFree;
    return HeldByRunningAgent(facts) ? kHotkeyOwnAgent : kHotkeyTaken;
}

// The names follow the order of this table, not the order of the bits, so Win and Shift with J
// reads "Shift+Win+J". The key code is appended as a character, which suits the letters and digits
// offered here.
std::string HotkeyName(std::uint32_t modifiers, std::uint32_t key) {
    std::string name;
    for (const auto& [flag, text] : {std::pair<std::uint32_t, const char*>{kModControl, "Ctrl"},
                                     {kModAlt, "Alt"}, {kModShift, "Shift"}, {kModWin, "Win"}})
        if (modifiers & flag) name += std::string(text) + "+";
    return name + static_cast<char>(key);
}

std::vector<TCombination> HotkeyCandidates() {
    // Letters Windows 10 and 11 leave free most often first, then the others, then the digits.
    std::string keys = "JYZ";
    // T is left out as the default's own key, and the find skips J, Y and Z, already in front.
    // That leaves 22 letters, so with the ten digits there are 35 candidates.
    for (char c = 'A'; c <= 'Z'; ++c)
        if (c != 'T' && keys.find(c) == std::string::npos) keys += c;
    for (char c = '0'; c <= '9'; ++c) keys += c;
    std::vector<TCombination> candidates;
    for (const char c : keys) candidates.push_back({kModWin, static_cast<std::uint32_t>(c)});
    return candidates;
}

// Calls isFree for the default first, then for the candidates in order, and stops at the first
// success. With Win+T and Win+J taken and Win+Y free, it offers Win+Y and never tries Win+Z.
THotkeyOffer OfferHotkey(const std::function<bool(const TCombination&)>& isFree) {
    THotkeyOffer offer;
    const TCombination standard{ParseModifier(Setting(SettingKey::HotkeyMod).text),
                                ParseKey(static_cast<unsigned char>(Setting(SettingKey::HotkeyKey).text[0]))};
    offer.combination = standard;
    if (isFree(standard)) return offer;
    offer.changed = true;
    const std::string standardName = HotkeyName(standard.modifiers, standard.key);
    for (const TCombination& candidate : HotkeyCandidates()) {
        if (!isFree(candidate)) continue;
        offer.combination = candidate;
        offer.line = "Windows holds " + standardName + ", so " + HotkeyName(candidate.modifiers, candidate.key) +
                     " is chosen here instead.";
        return offer;
    }
    // The combination stays the default here, so the lists still have something to show while the
    // hotkey is off.
    offer.on = false;
    offer.line = "Windows holds " + standardName + " and every other Win combination offered here, so the hotkey is off.";
    return offer;
}

std::string SignInLine(bool startupShortcut) {
    return startupShortcut ? "When you sign in to Windows, M-Perch starts (a shortcut in your Startup folder)."
                           : "Nothing starts when you sign in to Windows: choose \"Start M-Perch\" on the Events sheet "
                             "(On Windows start) and Save.";
}

PathNote PathNoteFor(const std::string& path, const std::string& detected, bool detectFailed) {
    // Only the blank test trims: a path of spaces is blank, but a detected path with a space added
    // no longer counts as detected.
    if (TrimText(path).empty()) return detectFailed ? PathNote::NotFound : PathNote::Blank;
    return !detected.empty() && path == detected ? PathNote::Detected : PathNote::None;
}

std::string FormNote(const std::string& otherCopy, bool firstRun, bool thunderbirdNotFound, bool startupShortcut) {
    if (!otherCopy.empty()) return otherCopy;
    if (thunderbirdNotFound)
        return "Thunderbird was not found on this computer: choose its folder on the Thunderbird sheet before you "
               "start M-Perch.";
    return firstRun ? SignInLine(startupShortcut) : std::string();
}

namespace {

// The UTF-8 text as its characters.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < text.size();) {
        // Starts at one byte, so the loop moves on even over a stray continuation byte. Bytes of
        // the form 10xxxxxx join the character before them, which keeps a two-byte letter in one
        // piece.
        std::size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        characters.push_back(text.substr(i, n));
        i += n;
    }
    return characters;
}

}  // namespace

std::string ShortenPathToFit(const std::string& head, const std::string& path,
                             const std::function<bool(const std::string& text)>& fits) {
    if (fits(head + path)) return head + path;
    const std::vector<std::string> characters = Characters(path);
    const std::size_t count = characters.size();
    static const std::string kEllipsis = "\xE2\x80\xA6";
    // Tries the longest text first, dropping one character more each round, so the first that fits
    // keeps the most of the path.
    for (std::size_t kept = count - 1; kept > 0; --kept) {
        // An odd count gives the extra character to the end. For "C:\Apps\TB", ten characters,
        // kept starts at 9: four in front and five behind, "C:\A…ps\TB".
        const std::size_t front = kept / 2, back = kept - front;
        std::string text = head;
        for (std::size_t i = 0; i < front; ++i) text += characters[i];
        text += kEllipsis;
        for (std::size_t i = count - back; i < count; ++i) text += characters[i];
        if (fits(text)) return text;
    }
    // Last resort when not even one character fits beside the ellipsis; this text is returned
    // without asking fits.
    return head + kEllipsis;
}
