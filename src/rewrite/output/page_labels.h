// Page labels of a document whose every page became two (the untranslated
// page, then its translation): both pages keep the label their source page
// had.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pdf/document.h"
#include "pdf/object.h"

namespace zvk::rewrite {

// One range of the catalog's label tree: from page `start` on, labels of
// this style and prefix (each absent or as stored), numbered from `first`.
struct LabelRange {
    std::int64_t start = 0;
    pdf::Object style;   // a name, or null
    pdf::Object prefix;  // a string, or null
    std::int64_t first = 1;
};

// The ranges of a label tree in page order; none when the tree cannot be
// read (a key that is no integer or out of order, a value that is no
// dictionary, a node that is neither leaf nor branch, a loop of nodes).
std::optional<std::vector<LabelRange>> read_page_label_ranges(const pdf::Document& doc, const pdf::Object& tree);

// Rewrites the catalog's PageLabels for the alternating layout: one entry
// per output page, both pages of source page i with i's style, prefix and
// number. A tree that cannot be read is removed rather than left naming the
// wrong pages. A document without labels is left alone.
void relabel_alternating_pages(pdf::Document& doc, std::size_t source_pages);

}  // namespace zvk::rewrite
