// Where the text runs will be drawn, character by character, and which
// source glyphs lie under them: translated text must never be drawn over ink
// of the page that stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/geometry.h"
#include "content/records.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/placement/covering_font.h"
#include "rewrite/placement/operator_map.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// A cell of the coarse grid of a page that the lookups below use.
struct PageCell {
    std::uint32_t page;
    std::int32_t x;
    std::int32_t y;
    bool operator==(const PageCell&) const = default;
};
struct PageCellHash {
    std::size_t operator()(const PageCell& c) const noexcept;
};

// The character boxes of a list of runs, by page, on a coarse grid.
class RunCover {
public:
    // A character is as wide as its advance, or as its glyph in the run's
    // font (found among `fonts` by resource name) where that is wider: a run
    // set tighter than its font draws each glyph whole all the same. A
    // marked character (TextRun::marker_flags) is measured at the marker
    // size and raised as the run's content draws it. A slanted run's
    // character is the slanted box it draws (feet left, head right), and
    // its overlaps are those of that shape, not of the upright box around
    // it: an italic line's last head leans over the start of a formula set
    // right after it only by a sliver.
    explicit RunCover(std::span<const TextRun> runs, std::span<const FontEntry> fonts = {});

    // The indices of the runs that have a character whose box overlaps `box`
    // on `page` by more than a third of the smaller of the two boxes, each
    // once, ascending.
    std::vector<std::size_t> runs_over(std::uint32_t page, const Box& box) const;

    // The pairs of runs (lower index first, each pair once, ascending) that
    // have characters overlapping each other by more than a third of the
    // smaller box: two translations drawn one over the other.
    std::vector<std::pair<std::size_t, std::size_t>> overlapping_runs() const;

    // The indices of the runs with a character that is not wholly inside
    // the media box of its page among `pages` (by more than half a point),
    // ascending: text set past the page's edge is cut off. Runs of pages
    // not listed are not judged.
    std::vector<std::size_t> runs_off_page(std::span<const PageInfo> pages) const;

private:
    // The character between `left` and `right` at its baseline `base`,
    // from y0 to y1, each row moved right by skew x its height above the
    // baseline; `box` is the upright box around it.
    struct CharBox {
        std::size_t run;
        std::uint32_t page;
        Box box;
        float left = 0.0f;
        float right = 0.0f;
        float base = 0.0f;
        float skew = 0.0f;
    };
    static float area_of(const CharBox& c);
    static float overlap_of(const CharBox& a, const CharBox& b);
    static CharBox upright(const Box& box);
    std::vector<CharBox> boxes_;
    std::unordered_map<PageCell, std::vector<std::size_t>, PageCellHash> cells_;
};

// A replaced glyph that a redraw draws anew at another place, in its own
// font: its box there.
struct MovedGlyph {
    std::uint32_t glyph_id = 0;
    std::uint32_t page_index = 0;
    Box box{0, 0, 0, 0};
    // The glyphs moved together (a formula, a line carried with its block)
    // share a group: where one of them cannot be drawn anew, none is.
    // None: the glyph moves alone.
    std::optional<std::uint32_t> group;
};

// Where the glyphs drawn anew will leave their ink, by page, on the grid
// the runs use: a glyph moved onto ink that stays would garble both as
// surely as a translation drawn there.
class MovedCover {
public:
    explicit MovedCover(std::span<const MovedGlyph> moved);

    // The positions in the list of the moved glyphs whose box overlaps `box`
    // on `page` by more than a third of the smaller of the two boxes, each
    // once, ascending.
    std::vector<std::size_t> moved_over(std::uint32_t page, const Box& box) const;

private:
    std::span<const MovedGlyph> moved_;
    std::unordered_map<PageCell, std::vector<std::size_t>, PageCellHash> cells_;
};

// Whether two boxes overlap by more than a third of the smaller one.
bool boxes_overlap_by_a_third(const Box& a, const Box& b);

// Where a glyph leaves its ink, as far as blanking judges it: its box; for a
// glyph that takes no room along the line (an overlay such as TeX's negation
// slash, which draws the stroke of "≠" over the "=" after it), that box
// widened along the line by 0.6 of its height to the right and 0.1 to the
// left, where such glyphs draw.
Box glyph_ink_box(const Glyph& glyph);

// The glyph leaves ink where it stands: it is drawn (not invisible, not
// clipped away), its ink box has some size, and its text is not white space
// (a glyph without text, which the reader cannot map, counts as ink).
bool glyph_leaves_ink(const Glyph& glyph);

// Unmapped glyphs (no text: a symbol the document gives no character for)
// that a run is drawn over and that stand on a line of the text that run
// replaces, beside one of its replaced glyphs. The translation cannot carry
// them and drawing it over them garbles both, so they go with their line
// (the replaced glyphs' own such symbols that kept only their "unmapped"
// skip reason too):
// each joins `replaced_glyph_ids`, loses its "unmapped" keep reason and joins
// the source glyphs of every run drawn over it (so that it stays when such a
// run is removed). Their ids come back, ascending. Nothing happens for an
// empty run list.
std::vector<std::uint32_t> capture_unmapped_glyphs_under_runs(std::span<const Glyph> glyphs,
                                                             const geometry::GlyphIdIndex& glyph_index,
                                                             std::span<TextRun> runs,
                                                             GlyphIdSet& replaced_glyph_ids,
                                                             GlyphReasons& keep_reasons,
                                                             std::span<const FontEntry> fonts = {});

}  // namespace zvk::rewrite
