// Text a reader of the source cannot see stays as it was drawn, never
// translated: a translation would be drawn visibly where the source showed
// nothing. The text layer of a scanned page
// (a page image with recognised text drawn invisibly over it) is kept whole
// as "ocr", so nothing at all is drawn over the scan.
#pragma once

#include <span>
#include <vector>

#include "content/records.h"
#include "segment/segmentation.h"
#include "segment/text_line.h"

namespace zvk {

// On a page an image covers for most of its area (pages_under_a_page_image)
// where more than half of the glyphs with text are drawn invisibly, every
// glyph of the page's lines goes as "ocr". Elsewhere, invisible glyphs leave
// the lines without a skip (the rewrite marks them "non_text", as it marks
// every invisible glyph), except an invisible copy of a visible glyph at its
// own place, which stays with it. Glyphs clipped away for certain leave the
// lines as skipped "clipped"; those under a clip that cannot be followed stay.
// A line whose glyphs stand on grounds of
// which one has the colour of another of its glyphs is kept ("kept"): one
// colour drawn over it would vanish on part of it. Appends to `skipped`.
void skip_hidden_text(std::vector<TextLine>& lines, std::span<const Region> regions,
                      std::span<const PageInfo> pages, std::vector<SkippedGlyph>& skipped);

}  // namespace zvk
