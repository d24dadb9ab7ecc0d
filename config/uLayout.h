// The configuration dialog's layout: every control with its sheet, kind, text, bounds at 96 DPI and hint.
// No windows.h here, so the table is checked on Linux too.
#pragma once

#include <cstdint>
#include <vector>

#include "uMainLogic.h"

constexpr int kSheetCount = 4;
constexpr int kFormSheet = -1;
constexpr int kClientWidth = 394;
constexpr int kClientHeight = 395;
// A drop-down list's height includes its opened list.
constexpr int kDropDownHeight = 200;

enum class Kind : std::uint8_t { Label, Button, DefaultButton, Edit, Check, DropDown };

struct ControlLayout {
    int id;
    int sheet;  // kFormSheet or the tab sheet's index
    Kind kind;
    const char* text;
    int x, y, w, h;
    const char* hint;  // nullptr: none
    int hintOf;        // a label showing another control's hint; 0: none
    bool disabled;
};

// Creation order is tab order: on the form the page control comes first, then the buttons as users reach them.
extern const std::vector<ControlLayout> kControls;
extern const char* const kSheetCaptions[kSheetCount];

// The row of a control, nullptr for one the table does not hold.
const ControlLayout* FindLayout(int id);
