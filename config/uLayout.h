// The configuration dialog's layout: every control with its sheet, kind, text, bounds at 96 DPI and hint.
// No windows.h here, so the table is checked on Linux too.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "uMainLogic.h"

constexpr int kSheetCount = 5;
constexpr int kFormSheet = -1;
constexpr int kClientWidth = 394;
constexpr int kClientHeight = 409;
// A drop-down list's height includes its opened list.
constexpr int kDropDownHeight = 200;
// The page control's bounds on the form.
constexpr int kPagesX = 0, kPagesY = 78, kPagesWidth = 393, kPagesHeight = 281;

constexpr const char* kStatusRunning = "Running";
constexpr const char* kStatusClosed = "Closed";

// A Note is a label that breaks into lines at its parent's edge instead of widening the parent.
// A List is a list box whose items are picked one by one (Space or a click picks or drops an item).
enum class Kind : std::uint8_t { Label, Note, Button, DefaultButton, Edit, Check, DropDown, List };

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

// Fitting: every text in the dialog's font ----------------------------------------------------------

struct TRect {
    int x = 0, y = 0, w = 0, h = 0;
    int Right() const { return x + w; }
    int Bottom() const { return y + h; }
    bool operator==(const TRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

struct TTextSize {
    int cx = 0, cy = 0;
};

// The size of a text in the dialog's font; with a wrap width above 0, broken into lines of at most that width.
using TMeasure = std::function<TTextSize(const std::string& text, int wrapWidth)>;

// What the platform says about the controls, in pixels at the dialog's DPI.
struct TFitMetrics {
    int dpi = 96;
    int checkExtra = 0;   // beside a check box's text: the box, the gap and the focus frame
    int buttonExtra = 0;  // beside a push button's text, both sides together: frame and focus frame
    int dropDownExtra = 0;  // beside a drop-down list's entry: its frame, the entry's margins and the arrow
    // The page control's display area: insets from its left, top, right and bottom edges.
    int insetLeft = 0, insetTop = 0, insetRight = 0, insetBottom = 0;
};

struct TFitted {
    std::map<int, TRect> controls;  // on the form, or on their sheet
    TRect pages;                    // the page control, on the form
    TRect sheet;                    // where each sheet lies, in the page control
    int clientWidth = 0, clientHeight = 0;
};

// The table's bounds scaled to the DPI, widened where a text needs it; neighbours on a row move right and
// controls below a grown one move down, parents grow to hold their controls, and notes wrap at their
// parent's edge. The Start, Close, Save and Exit buttons keep to the form's right edge.
TFitted FitLayout(const TFitMetrics& metrics, const TMeasure& measure);

// The texts a control may show: its table text; the status label either state.
std::vector<std::string> TextsOf(const ControlLayout& layout);

// The width of a one-line label or check box showing a text of this size: at least its scaled table width.
int FitWidth(const ControlLayout& layout, const TFitMetrics& metrics, TTextSize text);

int ScaleToDpi(int pixels, int dpi);

// The Alt+letter of a control's text: the upper-case character after its "&" ("&&" is a plain "&"), or 0.
char AccessKey(const std::string& text);

// Colours of texts that carry a meaning -------------------------------------------------------------

// Under high contrast the system's own text colour replaces red and green, which may not be readable.
enum class TextColour : std::uint8_t { Red, Green, SystemText };
TextColour StatusColour(bool running, bool highContrast);
TextColour NoteColour(bool highContrast);
