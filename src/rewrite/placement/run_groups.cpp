/*
 * Buckets text runs by the sorted, deduplicated set of source glyph ids they carry, so runs drawn
 * from the same source glyphs fall into one group.
 */
#include "rewrite/placement/run_groups.h"

#include <algorithm>
#include <map>

#include "base/text.h"

namespace zvk::rewrite {

std::vector<std::uint32_t> run_source_key(const TextRun& run) {
    std::vector<std::uint32_t> key = run.source_glyph_ids;
    std::sort(key.begin(), key.end());
    key.erase(std::unique(key.begin(), key.end()), key.end());
    return key;
}

std::vector<RunGroup> group_runs_by_source_ids(std::span<const TextRun> runs, std::optional<std::uint32_t> page) {
    std::vector<RunGroup> groups;
    std::map<std::vector<std::uint32_t>, std::size_t> position;  // key -> index into groups
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const TextRun& run = runs[r];
        if (page && run.page_index != *page) continue;
        if (trim_white_space(run.text).empty()) continue;
        std::vector<std::uint32_t> key = run_source_key(run);
        // try_emplace keeps the index a key got first, so each group stays where its first run
        // appeared, and later runs with that key append in ascending order.
        const auto [it, inserted] = position.try_emplace(key, groups.size());
        if (inserted) groups.push_back(RunGroup{std::move(key), {}});
        groups[it->second].run_indices.push_back(r);
    }
    return groups;
}

}  // namespace zvk::rewrite
