// Whether a numbered section heading must stay where it was placed although
// respacing would move it: the move would carry it across a source line with
// raised or lowered small glyphs under it, or lift it off a displayed formula
// right below it; and what reads as a section heading at all.
#pragma once

#include "rewrite/placement/structure_group.h"

namespace zvk::rewrite {

// `shift` is the move respacing computed for the run group (before its small
// corrections are dropped). True when the group reads as a numbered heading,
// the shift exceeds 0.4 × its size and either guard applies.
bool is_held_numbered_heading(const StructureGroup& group, float shift, const StructureContext& context);

// Whether the group translates a section heading: its source glyphs on the
// page make one line of at most 80 characters with 3 letters or more, that
// starts with a capital or a digit, ends in no stop, colon or comma, and is
// set bold (by its face's name) or 8% or more above `body_size`, the page's
// body text.
bool is_section_heading_group(const StructureGroup& group, float body_size, const StructureContext& context);

// The same test, where a face whose name hides its weight (a typesetter's
// coded name) is bold too when its outlines draw a bold cut's stems: the
// heading a block under it keeps with it.
bool heads_section(const StructureGroup& group, float body_size, const StructureContext& context);

}  // namespace zvk::rewrite
