#include "uDialogRules.h"

TInUse ControlsInUse(const TFormValues& values) {
    TInUse inUse;
    inUse.delay = DelayInUse(values);
    const auto hotkey = values.find(idCheckBoxHotkey);
    inUse.hotkeyLists = hotkey != values.end() && hotkey->second.checked;
    return inUse;
}

TAgentButtons AgentButtons(bool agentFound, bool startHeld) { return {!agentFound && !startHeld, agentFound}; }

Reaction ReactionTo(int control, Notice notice, bool loading) {
    const ControlLayout* layout = FindLayout(control);
    if (!layout) return Reaction::None;
    if (notice == Notice::FocusIn) return Reaction::ShowHint;
    if (notice == Notice::FocusOut) return Reaction::HideHint;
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
    if (facts.answered)
        return facts.answer.state == HotkeyState::Held && facts.answer.modifiers == facts.modifiers &&
               facts.answer.key == facts.key;
    return HeldByOwnAgent(true, facts.saved, facts.modifiers, facts.key);
}

std::string HotkeyLineFor(const THotkeyFacts& facts) {
    if (!facts.on) return {};
    if (facts.free) return kHotkeyFree;
    return HeldByRunningAgent(facts) ? kHotkeyOwnAgent : kHotkeyTaken;
}
