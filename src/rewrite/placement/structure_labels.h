// Short blocks that belong to a neighbour: an environment label (Theorem 2.,
// Proof.) placed on its own joins the block it opens, and a lone section
// number joins the heading text beside it, so that respacing moves each pair
// as one.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "rewrite/placement/structure_group.h"

namespace zvk::rewrite {

// A group of exactly one run (never code) whose source glyphs, ordered by x
// and joined untrimmed, trim to at most 24 characters starting with an
// environment word.
bool is_environment_label_block(const StructureGroup& group, std::span<const TextRun> runs,
                                const ExtractedDocument& document, const geometry::GlyphIdIndex& index);

// The trimmed text has a '.', an ASCII digit, and nothing but '.' and digits:
// 3.1, 2., 1.2.3 and .5 pass; 12, A.1 and 3.1a do not.
bool is_section_number_text(std::string_view text);

// Some run reads as a section number and every run is blank, a lone U+25A0,
// or a section number. Code groups never are.
bool is_number_only_group(const StructureGroup& group, std::span<const TextRun> runs);

// Each label joins the nearest block (by first source line) that it stands
// left of or at and that reaches further right; the block's size stays.
void attach_environment_labels(std::vector<StructureGroup>& groups, const StructureContext& context);

// Each number-only group takes the first other group whose first source line
// is within 1.6 of its own and that starts at most 1 pt left of it (contents
// folios and leader rows excepted); sizes combine.
void attach_section_numbers(std::vector<StructureGroup>& groups, std::span<const TextRun> runs);

}  // namespace zvk::rewrite
