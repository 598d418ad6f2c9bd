// Bilingual documents: every page of the untranslated document (a second
// parse of the input, untouched by the rewrite) shown beside or before its
// translation, each drawn as a form XObject on a new page of the output.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/core_error.h"
#include "base/options.h"
#include "pdf/document.h"
#include "pdf/object.h"

namespace zvk::rewrite {

// A form XObject holding `content` (uncompressed) with the given resources
// and the media box as its BBox; its id.
Result<pdf::ObjectId> page_to_form_xobject(pdf::Document& doc, std::string content, const pdf::Object& resources,
                                           const std::array<float, 4>& media_box);

// Rebuilds the output document's page list from the rewritten pages and the
// untranslated copy: alternating, two pages per source page (untranslated
// first); side-by-side, one page twice as wide (untranslated left). The
// page showing translated page i is built in that page's own object, so the
// outline, destinations and links that named it still name it; its
// annotations stay with it (moved right with the translation side by side).
// The copy is consumed. Fails with CoreError::Pdf when the page counts
// differ or the document has no readable page tree root.
Result<void> compose_bilingual_pages(pdf::Document& doc, pdf::Document source_copy, BilingualLayout layout);

}  // namespace zvk::rewrite
