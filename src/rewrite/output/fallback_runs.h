// Characters the output CJK face lacks, drawn from the document's fallback
// face: each run that holds one is cut around it, the cut-out character
// drawn in the fallback face at the place the layout measured for it.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "rewrite/placement/covering_font.h"  // FontEntry
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// Every run whose face lacks a character that the entry named
// `fallback_resource` maps becomes the pieces before, of and after each such
// character, in order, each at the x the run's advances and gap adjustments
// give it; the fallback pieces draw with that entry, the others with the
// run's face. A run whose advances do not number its characters, a run of
// an unknown face and everything without a fallback entry stay as they are.
void draw_lacking_chars_from_fallback(std::vector<TextRun>& runs, std::span<const FontEntry> entries,
                                      std::string_view fallback_resource);

}  // namespace zvk::rewrite
