// Whether a line goes on with the paragraph of the line above it, the tests
// that decision consults, and the two rescue passes that give back skipped
// lines which visibly continue kept text.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "content/records.h"
#include "segment/segmentation.h"
#include "segment/text_line.h"

namespace zvk {

namespace paragraph_merge_thresholds {
// Lines of one paragraph or block differ in size by at most this many of
// their glyph sizes.
constexpr float kMaxSizeDiffOverSize = 0.2f;
}  // namespace paragraph_merge_thresholds

// `next` continues the paragraph of `prev` (the line above it on the same
// page). `typical_width` is the page's typical line width, 0 where the caller
// has none (which switches off the short-item rule). `narrow_block`: the
// lines' group is a narrow column of its own on the page
// (is_narrow_block), where a capital opens no item and a short last line
// goes on its paragraph.
// `column_right` and `column_left`: where the lines of `prev`'s column end
// at the widest and start at the leftmost, 0 where the caller has none
// (continues_wide_line).
bool should_merge_lines(const TextLine& prev, const TextLine& next, float typical_width, bool narrow_block = false,
                        float column_right = 0.0f, float column_left = 0.0f);

// The end-trimmed text, when it ends with an ASCII letter and '-'.
std::optional<std::string_view> hyphen_end(std::string_view text);
// The text after a leading list number ("1. ", "12) ", "3 ") when a word
// follows it; none for section numbers such as "1.2 ".
std::optional<std::string_view> strip_list_number_prefix(std::string_view text);
// Some glyph is a math glyph, and they are at least as many as the ASCII
// letters of the others, or those are fewer than 16.
bool math_line(std::span<const Glyph* const> glyphs);
bool starts_with_quoted_alnum(std::string_view text);
bool continues_sentence(std::string_view prev_text, std::string_view next_text);
// "(1) A prototype ..." and "(12) the rest": a number of one or two digits
// in parentheses, a space and a letter. Not itself a reason to start a
// paragraph (a wrapped "(1) a method and (2) ..." runs on in the text), but
// the line of such an item carries on in the lines under its text.
bool opens_with_bracketed_number(std::string_view text);
// The previous line opens a numbered item ("1.", "2)", "(3)") and the next
// one, no item of its own, starts under the item's text.
bool continues_list_item(const TextLine& prev, const TextLine& next);
bool continues_bullet_item(const TextLine& prev, const TextLine& next);
// A lone mark of a font of its own that reads as no bullet character (a
// symbol font's "<" drawn as a triangle) leading a list item: one character,
// neither a letter, a digit, a note mark nor an opening bracket or quote, in
// no math font, set at least 0.45 × size before `text`, the item's first
// glyph, which is in another font.
bool is_symbol_item_mark(const Glyph& mark, const Glyph& text, float size);
// Large (16 or more) lines of one font, flush right, with different left
// edges: a title set ragged left. Pages are not compared.
bool is_right_aligned_pair(const TextLine& prev, const TextLine& next);
// Centred lines of one block: similar sizes, centres within 3 s, left edges
// apart, baselines 0.7 to 1.5 s apart, prev without a sentence end, and
// either author and affiliation lines (prev a comma list of three words or
// more, next holding a letter) or a heading wrapped over two lines: one bold
// font name at one size (within 0.05 s), centres within 0.5 s, prev not ending
// with ':' or ';', both holding an ASCII letter, both or neither set in
// capitals only.
bool is_centred_pair(const TextLine& prev, const TextLine& next);
bool shares_font(const TextLine& prev, const TextLine& next);
bool same_font_family(std::string_view a, std::string_view b);
// Both lines shorter than half the page's typical width, and the next one
// opens an entry: a leading digit, an address or a URL, or a capital
// outside a narrow block.
bool is_short_item_line(const TextLine& prev, const TextLine& next, float typical_width, bool narrow_block);
bool starts_separate_entry(std::string_view prev_text, std::string_view next_text);
// `prev`, not ending a sentence, fills its line and `next` goes on with its
// text. A line fills its column when it is 26 em wide, or when the first
// word of `next` would not have fitted after it before `column_right` (the
// right edge of the column's widest line; 0 where the caller has none, which
// leaves only the 26 em) or the right edge of `next`. That is where a
// ragged-right line breaks, and in a narrow column it breaks well short of
// 26 em, for a `next` at the column's left edge (`column_left`): lines that
// hang right of it are items after their marks.
bool continues_wide_line(const TextLine& prev, const TextLine& next, float prev_width, float column_right = 0.0f,
                         float column_left = 0.0f);
// The width of the first word of the line (its glyphs in x order up to the
// first word space); 0 for a line with no glyph that draws.
float first_word_width(const TextLine& line);
// Some word of one to three ASCII digits is followed by a word that begins
// with A-Z and holds three ASCII letters at least ("2 Methods"; not the unit
// of "at 8 Hz).").
bool has_number_before_title(std::string_view text);
bool is_capitalised_word(std::string_view word);
bool is_bare_marker(std::string_view text);
bool starts_with_dotted_number(std::string_view text);
// starts_with_dotted_number, and the number stands alone or a word starting
// with an upper-case letter follows it: a section number, not a value.
bool starts_with_entry_number(std::string_view text);
bool starts_like_entry(std::string_view text);

// Gives back every mostly skipped line that continues a hyphenated kept line
// (should_merge_lines with it): its glyphs leave `skipped`.
void hyphen_rescue(const std::vector<TextLine>& lines, std::vector<SkippedGlyph>& skipped);
// Gives back every mostly skipped line holding a "figure" skip that continues
// a mostly kept line of its page.
void figure_rescue(const std::vector<TextLine>& lines, std::vector<SkippedGlyph>& skipped);

}  // namespace zvk
