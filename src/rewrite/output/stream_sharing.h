// Content streams and forms that a rewritten page shares with a page the
// rewrite must leave as it was: that page is given a copy taken before any
// edit, so that text blanked for one page never goes from another.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "base/core_error.h"
#include "content/records.h"
#include "geometry/geometry_predicates.h"
#include "pdf/document.h"
#include "rewrite/placement/operator_map.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// Keep reasons after a trial of the blanking in which every drawing of an
// operation loses what it loses alone (BlankingPass::Trial).
using TrialKeepReasons = std::function<GlyphReasons()>;

// Run before any content stream is edited (not in overlay, which edits
// none). A stream is edited for the pages read whole that lose text from it
// (a replaced glyph without a keep reason). Every other page that draws it
// is given an untouched copy instead: a page that keeps all its text from
// it, and a page whose drawing was not read whole (past `max_pages`, past
// the document's budget, or cut short by a budget), found through its
// /Contents and the forms its resources name, at any depth. Such a page's
// forms on the way to the stream are copied for it too, and it gets
// resources of its own naming them; its /Contents names the copy.
//
// A page that loses text from a stream other pages lose text from too may
// yet keep it all when the blanking settles (the translation set there is
// removed for lying over ink, say), and then, drawn with the others, it
// keeps their text too. Where such sharing is, `trial` tells which pages
// would keep all their text from the stream alone; they are hidden from it
// too, with the keep reasons the trial gave their glyphs.
//
// The drawings of the pages hidden from a stream no longer count for its
// edit: their glyphs leave `operator_map`, so a code goes where every page
// that keeps the edited stream loses it. The replaced glyphs that a page not
// read whole draws from a stream another page draws too keep their drawing
// as "shared-stream" (the edit cannot know the rest of such a page), and so
// does every glyph replaced by a run of `page_runs` that stands for a glyph
// kept so: those runs are removed.
//
// Fails only when the document refuses a copy or an edit.
Result<void> separate_shared_streams(pdf::Document& doc, std::span<const Glyph> glyphs,
                                     std::span<const PageInfo> pages, geometry::OperatorGlyphs& operator_map,
                                     const GlyphIdSet& replaced_glyph_ids, GlyphReasons& keep_reasons,
                                     std::vector<TextRun>& page_runs, const TrialKeepReasons& trial);

}  // namespace zvk::rewrite
