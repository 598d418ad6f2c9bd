// Glyphs that a later glyph draws again over themselves: text shown twice at
// one place (first in white or in a shadow's colour, then in its own colour a
// hair's breadth off, for an embossed or shadowed look; a title repainted).
// A reader sees one character there. Lines are found from the drawings on
// top alone, and each covered drawing then joins the line of the glyph that
// covers it. Walked with both drawings, a line shown twice a few hundredths
// of a point off broke up (the reading order took one drawing after the
// other, and a sign without text ended the walk's line in each), and the
// translation of one bit of it was drawn over the English of another.
#pragma once

#include <span>
#include <unordered_map>
#include <vector>

#include "content/records.h"

namespace zvk {

class CoveredCopies {
public:
    // Pairs every glyph with text (mapped, not blank) with the last glyph
    // drawn after it that draws it again (draws_glyph_again) over most of
    // its box and is not itself invisible (a copy drawn invisibly over a
    // visible glyph covers nothing: the reader sees the glyph under it).
    // A covered cover hands its glyphs to the glyph on top of it; a glyph
    // on top takes at most a few copies, the rest stay in the walk.
    explicit CoveredCopies(std::span<const Glyph> glyphs);

    // Whether some later glyph covers `g`.
    bool covered(const Glyph& g) const;

    // Each line with the glyphs its glyphs cover put in right before them,
    // in the order they were drawn.
    void put_back(std::vector<std::vector<const Glyph*>>& lines) const;

private:
    // The glyph on top of each covered glyph.
    std::unordered_map<const Glyph*, const Glyph*> cover_;
    // The covered glyphs ordered by their cover's place in the glyphs, then
    // by their own.
    std::vector<const Glyph*> covered_;
};

}  // namespace zvk
