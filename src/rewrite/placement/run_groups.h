// Runs grouped by the source they translate: the lines of one placed
// segment carry the same set of source glyph ids, so that set is the key
// the structure passes and the run-in heading merge find a block by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

struct RunGroup {
    std::vector<std::uint32_t> key;         // the source glyph ids, ascending, without duplicates
    std::vector<std::size_t> run_indices;  // ascending
};

// The source glyph ids of a run, sorted ascending with duplicates removed.
std::vector<std::uint32_t> run_source_key(const TextRun& run);

// The runs whose trimmed text is not empty, grouped by `run_source_key`;
// with a page, only the runs of that page. Groups are listed by their first
// run index, so the order is fixed whatever the keys.
std::vector<RunGroup> group_runs_by_source_ids(std::span<const TextRun> runs,
                                               std::optional<std::uint32_t> page = std::nullopt);

}  // namespace zvk::rewrite
