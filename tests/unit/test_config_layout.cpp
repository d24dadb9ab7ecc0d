// The dialog's layout table and its fitting to the texts as a font measures them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "uLayout.h"

namespace {

// A font of fixed-width characters; with a wrap width, words go on as many lines as they need.
TMeasure FixedFont(int perChar, int lineHeight) {
    return [=](const std::string& text, int wrapWidth) {
        const int whole = perChar * static_cast<int>(text.size());
        if (wrapWidth <= 0 || whole <= wrapWidth) return TTextSize{whole, lineHeight};
        std::istringstream words(text);
        std::string word;
        int lines = 1, line = -perChar, widest = 0;
        while (words >> word) {
            const int w = perChar * static_cast<int>(word.size());
            if (line >= 0 && line + perChar + w > wrapWidth) {
                ++lines;
                line = -perChar;
            }
            line += perChar + w;
            widest = std::max(widest, line);
        }
        return TTextSize{widest, lines * lineHeight};
    };
}

TFitMetrics Metrics(int dpi) {
    TFitMetrics metrics;
    metrics.dpi = dpi;
    metrics.checkExtra = ScaleToDpi(19, dpi);
    metrics.buttonExtra = ScaleToDpi(12, dpi);
    metrics.dropDownExtra = ScaleToDpi(26, dpi);
    metrics.insetLeft = ScaleToDpi(4, dpi);
    metrics.insetTop = ScaleToDpi(24, dpi);
    metrics.insetRight = ScaleToDpi(4, dpi);
    metrics.insetBottom = ScaleToDpi(4, dpi);
    return metrics;
}

TRect Scaled(const ControlLayout& layout, int dpi) {
    return {ScaleToDpi(layout.x, dpi), ScaleToDpi(layout.y, dpi), ScaleToDpi(layout.w, dpi), ScaleToDpi(layout.h, dpi)};
}

bool Overlap(const TRect& a, const TRect& b) {
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

std::string Show(const TRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
}

// A screen reader names an edit or a drop-down by the label created just before it: its caption, which ends
// in a colon, and which shows no other control's hint.
TEST(LayoutTable, EachFieldIsPrecededByItsOwnCaption) {
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        const ControlLayout& field = kControls[i];
        if (field.kind != Kind::Edit && field.kind != Kind::DropDown) continue;
        ASSERT_GT(i, 0u);
        const ControlLayout& label = kControls[i - 1];
        const std::string text = label.text;
        EXPECT_TRUE(label.kind == Kind::Label && label.sheet == field.sheet && !text.empty() && text.back() == ':')
            << field.id << " follows " << text;
        EXPECT_TRUE(label.hintOf == 0 || label.hintOf == field.id) << field.id << " follows " << text;
    }
}

// Alt+letter reaches every button, box and field from the keyboard: each control that takes the focus has
// a key, on its own or on the caption before it, and no key means two things while a sheet is shown.
TEST(LayoutTable, AccessKeysReachEveryControlAndDifferOnEachSheet) {
    EXPECT_EQ(AccessKey("Sa&ve"), 'V');
    EXPECT_EQ(AccessKey("Tom && Jerry"), 0);
    EXPECT_EQ(AccessKey("plain"), 0);
    for (int sheet = 0; sheet < kSheetCount; ++sheet) {
        std::string keys;
        for (std::size_t i = 0; i < kControls.size(); ++i) {
            const ControlLayout& c = kControls[i];
            if (c.sheet != sheet && c.sheet != kFormSheet) continue;
            const char key = AccessKey(c.text);
            if (key) {
                EXPECT_EQ(keys.find(key), std::string::npos) << "sheet " << sheet << ": " << key << " twice, " << c.text;
                keys += key;
            }
            if (c.kind == Kind::Edit || c.kind == Kind::DropDown || c.kind == Kind::List) {
                EXPECT_NE(AccessKey(kControls[i - 1].text), 0) << c.id << " follows " << kControls[i - 1].text;
            } else if (c.kind == Kind::Button || c.kind == Kind::DefaultButton || c.kind == Kind::Check) {
                EXPECT_NE(key, 0) << c.text;
            }
        }
    }
}

// Fitting tells rows apart by the table's bounds: no two controls of one parent may overlap there.
TEST(LayoutTable, NoTwoControlsOfAParentOverlap) {
    for (const auto& a : kControls)
        for (const auto& b : kControls)
            if (&a != &b && a.sheet == b.sheet) {
                EXPECT_FALSE(Overlap(Scaled(a, 96), Scaled(b, 96))) << a.id << " and " << b.id;
            }
}

// A font whose texts fit the table leaves every bound as it is, at 96 DPI and scaled at 144 (its lines no taller
// than the table's, so that a note's two lines fit the table's two lines scaled).
TEST(FitLayout, TextsThatFitTheTableChangeNothing) {
    for (int dpi : {96, 144}) {
        const TFitted fitted = FitLayout(Metrics(dpi), FixedFont(ScaleToDpi(4, dpi), 13 * dpi / 96));
        for (const auto& layout : kControls) EXPECT_EQ(Show(fitted.controls.at(layout.id)), Show(Scaled(layout, dpi))) << layout.id;
        EXPECT_EQ(Show(fitted.pages), Show({0, ScaleToDpi(78, dpi), ScaleToDpi(393, dpi), ScaleToDpi(281, dpi)}));
        EXPECT_EQ(fitted.clientWidth, ScaleToDpi(394, dpi));
        EXPECT_EQ(fitted.clientHeight, ScaleToDpi(409, dpi));
    }
}

// Fonts wider and taller than the table's: every text fits its control, no control covers another, every
// control lies inside its parent, and the right-hand buttons keep to the form's edge.
TEST(FitLayout, WideFontsFitEveryTextWithoutOverlap) {
    const struct {
        int perChar, lineHeight, dpi;
    } cases[] = {{6, 14, 96}, {8, 16, 96}, {9, 20, 144}, {14, 24, 192}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.perChar) + " px per character at " + std::to_string(c.dpi) + " DPI");
        const TFitMetrics metrics = Metrics(c.dpi);
        const TMeasure measure = FixedFont(c.perChar, c.lineHeight);
        const TFitted fitted = FitLayout(metrics, measure);
        for (const auto& layout : kControls) {
            const TRect& r = fitted.controls.at(layout.id);
            for (const auto& text : TextsOf(layout)) {
                const TTextSize size = measure(text, layout.kind == Kind::Note ? r.w : 0);
                int extra = 0;
                if (layout.kind == Kind::Check) extra = metrics.checkExtra;
                if (layout.kind == Kind::Button || layout.kind == Kind::DefaultButton) extra = metrics.buttonExtra;
                const bool hasText = layout.kind != Kind::Edit && layout.kind != Kind::DropDown;
                EXPECT_TRUE(!hasText || (size.cx + extra <= r.w && size.cy <= r.h)) << text << " in " << Show(r);
            }
            // A list shows its longest entry whole beside its arrow ("Launch and hide Thunderbi" was cut).
            if (layout.kind == Kind::DropDown) {
                for (const auto& entry : ListItems(layout.id, {}))
                    EXPECT_LE(measure(entry, 0).cx + metrics.dropDownExtra, r.w) << entry << " in " << Show(r);
                // A column of lists keeps one width.
                for (const auto& other : kControls) {
                    if (other.kind == Kind::DropDown && other.sheet == layout.sheet && other.x == layout.x &&
                        other.w == layout.w) {
                        EXPECT_EQ(fitted.controls.at(other.id).w, r.w) << layout.id << " and " << other.id;
                    }
                }
            }
            const int width = layout.sheet == kFormSheet ? fitted.clientWidth : fitted.sheet.w;
            const int height = layout.sheet == kFormSheet ? fitted.clientHeight : fitted.sheet.h;
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.Right() <= width && r.Bottom() <= height)
                << layout.id << " at " << Show(r) << " in " << width << "x" << height;
            EXPECT_FALSE(layout.sheet == kFormSheet && Overlap(r, fitted.pages)) << layout.id;
            for (const auto& other : kControls) {
                const bool neighbour = &other != &layout && other.sheet == layout.sheet;
                EXPECT_FALSE(neighbour && Overlap(r, fitted.controls.at(other.id))) << layout.id << " and " << other.id;
            }
        }
        EXPECT_TRUE(fitted.pages.Right() <= fitted.clientWidth && fitted.pages.Bottom() <= fitted.clientHeight);
        EXPECT_EQ(fitted.sheet.w, fitted.pages.w - metrics.insetLeft - metrics.insetRight);
        const int edge = ScaleToDpi(kClientWidth, c.dpi) - ScaleToDpi(387, c.dpi);
        EXPECT_EQ(fitted.clientWidth - fitted.controls.at(idButtonClose).Right(), edge);
        EXPECT_EQ(fitted.clientWidth - fitted.controls.at(idButtonExit).Right(), edge);
    }
}

// The status follows its caption's real width and has room for either state; a note too long for its
// parent wraps and moves what lies below it.
TEST(FitLayout, StatusFollowsItsCaptionAndNotesWrap) {
    const TMeasure measure = FixedFont(8, 14);
    const TFitted fitted = FitLayout(Metrics(96), measure);
    const TRect& caption = fitted.controls.at(idLabelStatus1);
    const TRect& status = fitted.controls.at(idLabelStatus2);
    EXPECT_EQ(caption.w, measure("MPerch Status:", 0).cx);
    EXPECT_GE(status.x, caption.Right() + 8);
    EXPECT_GE(status.w, measure(kStatusRunning, 0).cx);
    const TRect& hint = fitted.controls.at(idLabel2);
    EXPECT_GT(hint.h, 14);  // two lines rather than a wider form
    EXPECT_LE(hint.Right(), 394 - 8);
    EXPECT_GE(fitted.pages.y, hint.Bottom());
    EXPECT_GE(fitted.controls.at(idButtonSave).y, fitted.pages.Bottom());
    EXPECT_GE(fitted.controls.at(idEditPath).y, fitted.controls.at(idLabelPath2).Bottom());
}

// The lines about another copy keep two lines free for a folder set later. A font's line grows faster than the
// DPI (20 px at 150 %, not 19.5): two lines of it, not the table's 26 px scaled, or the second line loses its
// lowest pixels, as it did under Wine at 144 and 192 DPI.
TEST(FitLayout, NotesKeepTheirLinesAtTheFontsOwnLineHeight) {
    const struct {
        int dpi, lineHeight;
    } cases[] = {{96, 13}, {144, 20}, {192, 27}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        const TFitted fitted = FitLayout(Metrics(c.dpi), FixedFont(ScaleToDpi(4, c.dpi), c.lineHeight));
        for (int id : {idLabelOtherCopy, idLabelWinStartOther}) EXPECT_GE(fitted.controls.at(id).h, 2 * c.lineHeight) << id;
        // A note of one line keeps one.
        EXPECT_EQ(fitted.controls.at(idLabelExe).h, std::max(ScaleToDpi(13, c.dpi), c.lineHeight));
        // Nothing below starts inside the taller note.
        EXPECT_GE(fitted.controls.at(idLabel2).y, fitted.controls.at(idLabelOtherCopy).Bottom());
    }
}

// The hotkey's two lists stand under each other; a caption that pushes one right takes the other along (they
// stood 6 px apart at every DPI), and nothing of either row overlaps.
TEST(FitLayout, AColumnPushedRightByOneCaptionStaysStraight) {
    for (const int dpi : {96, 144, 192}) {
        SCOPED_TRACE(dpi);
        const TFitted fitted = FitLayout(Metrics(dpi), FixedFont(ScaleToDpi(9, dpi), ScaleToDpi(14, dpi)));
        const TRect& modifier = fitted.controls.at(idComboBoxMod);
        const TRect& key = fitted.controls.at(idComboBoxKey);
        EXPECT_GT(modifier.x, ScaleToDpi(88, dpi));
        EXPECT_EQ(key.x, modifier.x);
        EXPECT_GE(modifier.x, fitted.controls.at(idLabelMod).Right());
        EXPECT_GE(key.x, fitted.controls.at(idLabelKey).Right());
    }
}

TEST(FitLayout, ALabelRefittedToANewTextKeepsItsTableWidthAtLeast) {
    const ControlLayout& status = *FindLayout(idLabelStatus2);
    const TFitMetrics metrics = Metrics(96);
    EXPECT_EQ(FitWidth(status, metrics, {20, 13}), 32);
    EXPECT_EQ(FitWidth(status, metrics, {44, 13}), 44);
    EXPECT_EQ(FitWidth(*FindLayout(idCheckBoxMax), metrics, {200, 13}), 219);
}

TEST(TextColours, RedAndGreenGiveWayToTheSystemsColoursUnderHighContrast) {
    const struct {
        bool running, highContrast;
        TextColour status;
    } cases[] = {
        {false, false, TextColour::Red},
        {true, false, TextColour::Green},
        {false, true, TextColour::SystemText},
        {true, true, TextColour::SystemText},
    };
    for (const auto& c : cases) EXPECT_EQ(StatusColour(c.running, c.highContrast), c.status) << c.running << c.highContrast;
    EXPECT_EQ(NoteColour(false), TextColour::Red);
    EXPECT_EQ(NoteColour(true), TextColour::SystemText);
}

}  // namespace

namespace {

// Every key's control is in the table, of a kind that can show the key.
TEST(LayoutTable, EveryKeyHasAControlOfItsKind) {
    for (const auto& b : kBindings) {
        const ControlLayout* layout = FindLayout(b.control);
        ASSERT_NE(layout, nullptr) << b.control;
        const Kind kind = layout->kind;
        switch (b.kind) {
            case BindKind::Text:
            case BindKind::Delay: EXPECT_EQ(kind, Kind::Edit) << b.control; break;
            case BindKind::Flag: EXPECT_EQ(kind, Kind::Check) << b.control; break;
            case BindKind::Folders: EXPECT_EQ(kind, Kind::List) << b.control; break;
            default: EXPECT_EQ(kind, Kind::DropDown) << b.control; break;
        }
    }
}

}  // namespace
