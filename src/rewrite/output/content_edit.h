// Removing the source drawing of replaced glyphs: the show operations that
// drew them are blanked, or split around the glyphs that stay, inside their
// decoded content streams, and the glyphs whose drawing really went are
// handed to the run writer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/options.h"
#include "content/records.h"
#include "pdf/document.h"
#include "geometry/geometry_predicates.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/output/page_contents.h"
#include "rewrite/output/run_cover.h"
#include "rewrite/placement/covering_font.h"
#include "rewrite/placement/operator_map.h"
#include "rewrite/placement/text_run.h"
#include "rewrite/placement/translation_acceptance.h"

namespace zvk::rewrite {

inline constexpr std::string_view kOperatorRangeOutside = "operator range is outside the content stream";

// Removes the source drawing of the glyphs of `replaced_glyph_ids` that have
// no keep reason. Nothing happens for an empty set. In overlay mode nothing
// is blanked; only the runs set over another run or over the lower-case
// body of a source glyph (the part the interlinear layout keeps clear) or
// past the edge of its page go,
// with every run standing for any of their glyphs, whose replaced glyphs
// keep their drawing as "overlap".
//
// A show operation all of whose glyphs with visible text go (in all its
// drawings: a form on several pages is one operation) is blanked whole. One
// that also draws visible text that stays is split: rewritten as a TJ that
// shows its codes that stay exactly where they were (the strings cut at the
// codes extraction found) and moves the pen over the others by their
// advance, whatever the spacing, scaling and rise. A code goes only when it
// goes from every drawing of the operation and its advance is known; where
// not, its glyphs keep their drawing as "shared-operator", and an operation
// that cannot be split exactly at all (its glyphs do not spell its strings,
// it is tied to an inline image) stays whole, its replaced glyphs
// "shared-operator". A blanked Tj or TJ that a show that stays follows in its
// text line gets, in its place, a TJ of one number that moves the text
// position as the blanked text did; where that number is unknown the
// operation stays ("shared-operator"). For ' and " only the string goes:
// their line move and spacing stay. A Tj or TJ whose operand ends the page's
// previous content stream (some writers split content there) has that
// operand edited there. A TJ whose array a stream leaves open right after
// its "[" has the elements (and "]") that the next stream holds edited
// there, the "[" and the operator left where they are; one divided between
// streams in any other way stays whole, its replaced glyphs
// "shared-operator".
//
// A run of `page_runs` is removed unless every glyph it replaces (replaced
// without a keep reason when this starts) ends blanked, and when a glyph
// whose drawing stays (one it does not replace, or one kept) leaves ink under
// one of its characters by over a third of the smaller box (a character as
// wide as its glyph in the run's font among `fonts`): translated text is
// never drawn over source text that is still there. Only a glyph that is not
// replaced, drawn across the lines (its baseline turned from the horizontal,
// as a stamped notice is), and that already lay so over a glyph the run
// replaces does not take the run down: the source text was crossed by it
// there already. Two runs of different
// source glyphs whose characters overlap so are both removed, and so is a
// run with a character past the media box of its page (among `pages`). A replaced
// glyph drawn anew elsewhere in its own font (`moved`) leaves its ink there:
// a run under that box is removed too, and it is drawn anew only where no
// ink that stays and no other glyph drawn anew (one it did not already
// overlap at its source) lies under it by over a third of the smaller box:
// otherwise it keeps its drawing where it was, as "overlap", and takes down
// the runs standing for it. The glyphs a removed run replaces
// keep their drawing: as "overlap" when the run went for lying over a
// translation or ink, or for replacing a glyph kept so; otherwise as
// "shared-operator".
// These rules feed each other and are settled together.
//
// Edits are padded with spaces to the bytes they replace; those that need
// more room (a split, a pen move longer than the text it replaces) grow the
// stream, and the ranges that grew are returned by stream, for whatever
// reads recorded offsets of the edited streams afterwards.
//
// Every stream is read and checked (found, a stream, decodable, its ranges
// those of show operations) before any is written: when one fails, no stream
// changes, every run that replaces glyphs is removed and the failure's
// message becomes the keep reason of every replaced glyph. A glyph without a
// stream reference keeps its drawing as "no-stream".
//
// A trial (`BlankingPass::Trial`) settles the same way but writes no stream,
// and lets each drawing of an operation lose what it loses alone: a code
// that one drawing keeps stays in that drawing only. What the keep reasons
// then hold tells which pages would keep all their text from a stream if
// they had it to themselves.
//
// The stages, in order: list the replaced glyphs; fix what each run
// replaces; gather the operations to blank by stream; read and check their
// streams; claim operands carried in from a page's previous stream; find TJ
// arrays an earlier stream left open; mark the shows that draw visible text;
// then settle: keep the operations that cannot be edited and split those
// with visible text that stays, keep the pen of shows before a visible one
// that stays, index the runs of each glyph, drop the runs of glyphs already
// kept, drop translations drawn over one another, find the unreplaced glyphs
// riding on each operation, drop runs over moved glyphs, and work the lists
// until nothing changes; a trial stops there; last, make and write the edits
// and remove the dropped runs.
enum class BlankingPass : std::uint8_t { Write, Trial };

GrownRanges blank_replaced_operations(pdf::Document& doc, std::span<const Glyph> glyphs,
                                      const geometry::GlyphIdIndex& glyph_index,
                                      const geometry::OperatorGlyphs& operator_map,
                                      const std::unordered_set<std::uint32_t>& replaced_glyph_ids,
                                      GlyphReasons& keep_reasons, std::vector<TextRun>& page_runs,
                                      OutputMode output_mode, std::span<const FontEntry> fonts = {},
                                      std::span<const MovedGlyph> moved = {},
                                      BlankingPass pass = BlankingPass::Write,
                                      std::span<const PageInfo> pages = {});

// The replaced glyphs without a keep reason: those whose drawing went.
std::unordered_set<std::uint32_t> collect_blanked_glyph_ids(const std::unordered_set<std::uint32_t>& replaced_glyph_ids, const GlyphReasons& keep_reasons);

}  // namespace zvk::rewrite
