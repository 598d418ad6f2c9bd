// The rewrite's first look at the document, before any translation is judged:
// which open glyphs are not text at all (invisible) and which can never be
// redrawn in place (their skip reason).
#pragma once

#include <span>

#include "content/records.h"
#include "rewrite/placement/operator_map.h"
#include "translate/outcome.h"

namespace zvk::rewrite {

// For every open glyph ("pending" or "translated_pending_rewrite"), in list
// order: an invisible one gets "invisible" in `non_text_reasons` and nothing
// else; any other with a skip reason gets it in `keep_reasons`. Final glyphs
// are not looked at.
void classify_open_glyphs(std::span<const Glyph> glyphs, GlyphReasons& non_text_reasons,
                          GlyphReasons& keep_reasons);

}  // namespace zvk::rewrite
