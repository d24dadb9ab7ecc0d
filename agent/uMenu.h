// The tray icon's popup menu, the default action of a click, the hotkey or a second start, the nine
// commands with their guards, the about box and the way to the configuration dialog and the user guide.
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
    // Apart from the first eight, which other programs may already send.
    cmSettings = 10,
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
// The about box's text, lines ended by single carriage returns; withGuide adds the line about its Help button.
std::string AboutText(const TLang& lang, bool withGuide = false);

class TMenu {
public:
    explicit TMenu(TAgent& agent) : Agent(agent) {}

    void Popup();
    void DefaultAction();
    void Execute(std::uint32_t command);
    void ShowAbout();
    // Starts the configuration program beside the agent, or brings its open dialog to the front.
    void OpenSettings();
    // The about box's Help button: the user guide in the program the system opens it with.
    void OpenGuide();

private:
    TAgent& Agent;
};
