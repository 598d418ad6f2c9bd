// Hyperlinks that follow their text: a Link annotation over source words
// whose drawing was replaced moves onto the placed lines of the segment that
// held them, over the words that stand for them there; words no run draws
// are looked for, as the same characters in one place, on the whole page,
// and the link goes when they have no such place.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/records.h"
#include "pdf/document.h"
#include "pdf/object.h"
#include "rewrite/output/link_segment_places.h"
#include "rewrite/placement/operator_map.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// One Link annotation of a page: its Rect as stored (not normalised) and
// its object id.
struct LinkRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    pdf::ObjectId id;
};

// The entry's LinkRect: a reference to a dictionary of Subtype Link whose
// Rect reads as four numbers; none otherwise.
std::optional<LinkRect> link_annotation_rect(const pdf::Document& doc, const pdf::Object& entry);

// The share of the target rectangle each link of a group gets, by its
// share of the group's width; at least 1 unit wide.
std::vector<std::array<float, 4>> project_link_spans(std::span<const LinkRect> links,
                                                     const std::array<float, 4>& target);

// Moves the links over replaced text onto their text in the runs. A link
// whose text has no place goes from the page's Annots, except in overlay,
// where its words stay drawn under it: there it stays as it was.
// Nothing here fails: what cannot be read is left as it is.
void retarget_link_annotations(pdf::Document& doc, const ExtractedDocument& extraction,
                               std::span<const TextRun> runs, const GlyphIdSet& blanked_glyph_ids, bool overlay);

}  // namespace zvk::rewrite
