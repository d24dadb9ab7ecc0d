// The tray icon's popup menu, the default action of a click, the hotkey or a second start, the eight
// commands with their guards, and the about box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TAgent;
class TParams;
class TLang;

enum : std::uint32_t {
    cmStart = 1,
    cmHide = 2,
    cmShow = 3,
    cmCloseTB = 4,
    cmWriteMail = 5,
    cmAddressBook = 6,
    cmAbout = 7,
    cmQuit = 8,
};

// One item of the popup menu; a separator has id 0 and no text.
struct MenuItem {
    std::uint32_t id = 0;
    std::uint32_t flags = 0;
    std::string text;
    bool operator==(const MenuItem& other) const {
        return id == other.id && flags == other.flags && text == other.text;
    }
};

// The popup menu's items, top to bottom, for a state.
std::vector<MenuItem> ComposeMenu(std::uint8_t state, const TParams& params, const TLang& lang);
// The command of the menu's bold first item.
std::uint32_t DefaultCommand(std::uint8_t state);
// Whether a command may run in the state it arrives in; unknown identifiers never may.
bool CommandAllowed(std::uint32_t command, std::uint8_t state, const TParams& params);
// The about box's text, lines ended by single carriage returns.
std::string AboutText(const TLang& lang);

class TMenu {
public:
    explicit TMenu(TAgent& agent) : Agent(agent) {}

    void Popup();
    void DefaultAction();
    void Execute(std::uint32_t command);
    void ShowAbout();

private:
    TAgent& Agent;
};
