// Drawing a source glyph again in one of the output fonts: the output font
// list itself, the choice of the font that maps a glyph's text with the
// closest style, and the runs that redraw one glyph in place or a group of
// glyphs right-aligned. Passes that blank an operation use them to keep
// what else that operation showed (page numbers, leader dots, labels).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "content/records.h"
#include "font/font_style.h"
#include "font/subset_font.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// Values of drawing text in an output font that several placement units share.
namespace covering_font_thresholds {
// Slant (horizontal shear per unit of height): how far an output font is
// sheared to stand for an italic source face, or a lead-in set in one, when
// no italic cut of it is loaded.
inline constexpr float kItalicSkew = 0.25f;
}  // namespace covering_font_thresholds

// One output font of the rewrite: its /Font resource name ("ZVK{n}", or
// "ZVKF") and the subset it draws with. Listed in load order, which is also
// embedding order.
struct FontEntry {
    std::string resource_name;
    font::SubsetFont font;
};

// The source style each output font was loaded for, by resource name. A name
// not in the map counts as serif, upright, regular weight.
using OutputFontStyles = std::unordered_map<std::string, FontNameStyle>;

// The output font chosen for a glyph; views into the entry it names.
struct FontChoice {
    std::string_view resource_name;
    const font::SubsetFont* font = nullptr;
    float slant = 0.0f;  // 0.25 lets an upright CJK face stand in for italics
};

// (Not the contents-line test font_covers_text, which passes white space.)
// The trimmed text is not empty and the font maps every character of it,
// inner white space included.
bool font_maps_trimmed_text(const font::SubsetFont& font, std::string_view text);

// How close an output font's style comes to a wanted one: agreement in
// weight counts 4, in slant 2, in serifs 1.
int style_closeness(FontNameStyle style, FontNameStyle wanted);

// Of the entries that cover the glyph's text, the one whose style is closest
// to the glyph font's: bold agreement counts 4, italic 2, serif 1; the
// earlier entry wins a tie. Slanted when the entry was loaded for italics,
// or when the glyph is italic and the entry is not bold. None when no entry
// covers the text.
std::optional<FontChoice> select_covering_font(const Glyph& glyph, std::span<const FontEntry> entries,
                                               const OutputFontStyles& styles);

// The glyph's text without white space, drawn where the glyph's drawing
// began, at its size (at least 1; NaN gives 1). None for a blank glyph or
// a font that does not cover its trimmed text.
std::optional<TextRun> build_text_run_for_glyph(const Glyph& glyph, const font::SubsetFont& font,
                                                std::string_view font_resource, float slant);

// The glyphs' trimmed texts joined, at their largest size (at least 1),
// ending at the larger of right_edge and the glyphs' own right end, on the
// first glyph's baseline. None when a glyph is blank or not covered, or the
// advances do not add up to a positive width.
std::optional<TextRun> build_text_run_for_glyphs(std::span<const Glyph* const> glyphs,
                                                 const font::SubsetFont& font, std::string_view font_resource,
                                                 float right_edge, float slant);

}  // namespace zvk::rewrite
