// Splitting a show operation: the TJ array that draws the codes that stay
// exactly where they stood and moves the pen over the codes that go, by the
// advance extraction measured for their glyphs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/operands.h"
#include "content/records.h"

namespace zvk::rewrite {

// One entry of what a show operation shows: a string, or a TJ number.
struct ShowElement {
    std::optional<float> number;
    std::string bytes;  // the string's bytes (none for a number)
};

// Where one code of an operation lies: its string among the elements and
// its bytes there.
struct ShownCode {
    std::uint32_t element = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;

    bool operator==(const ShownCode&) const = default;
};

// The codes of one drawing of an operation, and how many drawings the
// glyphs make (a form drawn twice shows every code twice).
struct CutCodes {
    std::vector<ShownCode> codes;
    std::size_t drawings = 0;
};

// The elements of a show's operand: a string (Tj, ' and ") or a TJ array's
// strings and numbers (other entries draw nothing and are left out). None
// for an operand of neither kind.
std::optional<std::vector<ShowElement>> show_elements(const Operand& operand);

// The strings cut into codes as the glyphs' codes give them. The glyphs of
// every drawing come in show order, one drawing after the other; each must
// spell the strings exactly, code for code, or there is no cut (a glyph
// without code bytes, a code extraction did not record, a code of another
// length).
std::optional<CutCodes> cut_codes(std::span<const ShowElement> elements, std::span<const std::string_view> glyph_codes);

// How far the glyph moved the pen, as a TJ number would (thousandths of the
// font size along the writing direction, the sign of a TJ number): its
// width with the character and word spacing and the horizontal scaling, and
// the TJ numbers after it, which extraction adds to its advance. None when
// the glyph has no size (a zero font size or scaling) or the figure is not
// finite.
std::optional<float> glyph_pen_units(const Glyph& glyph);

// The TJ array, brackets included, that draws the codes of `codes` not
// marked in `removed` where they were drawn: the pen moves over each run of
// removed codes by the sum of their `units` (one per code; read only for
// removed ones). A removed code's units hold the numbers right after it up
// to the next code (extraction adds them to the glyph before), so those
// numbers are not written again; the others stay, joined with the moves
// next to them. A move at the very end stays too, so whatever follows
// starts where it did. Moves are rounded to hundredths of a unit (the
// advances were measured in user space and carry the rounding of positions
// far from the origin). Strings are written as literals.
std::string split_show_array(std::span<const ShowElement> elements, std::span<const ShownCode> codes,
                             std::span<const char> removed, std::span<const float> units);

}  // namespace zvk::rewrite
