/*
 * Redraws the characters a run's own font lacks, but the fallback font has, in the fallback face.
 * Each run is cut into consecutive pieces of equal marking, each piece built by piece_of; runs
 * with nothing to redraw pass through unchanged.
 */
#include "rewrite/output/fallback_runs.h"

#include <string>

#include "base/utf8.h"

namespace zvk::rewrite {

namespace {

// Returns the first entry with this resource name, or null when none has it.
const FontEntry* find_entry(std::span<const FontEntry> entries, std::string_view name) {
    for (const FontEntry& entry : entries) {
        if (entry.resource_name == name) return &entry;
    }
    return nullptr;
}

// The run's piece [start, end) drawn with `entry`: its glyph ids taken from
// that face, its source glyphs those of the whole run.
TextRun piece_of(const TextRun& run, std::span<const std::string> characters, std::size_t start, std::size_t end,
                 const FontEntry& entry) {
    // The piece starts at the x of its first character within the run.
    TextRun piece = slice_text_run(run, characters, start, end, text_run_char_x(run, characters.size(), start));
    piece.font_resource = entry.resource_name;
    piece.output_glyph_ids = collect_text_glyph_ids(piece.text, entry.font);
    piece.source_glyph_ids = run.source_glyph_ids;
    return piece;
}

}  // namespace

void draw_lacking_chars_from_fallback(std::vector<TextRun>& runs, std::span<const FontEntry> entries,
                                      std::string_view fallback_resource) {
    // Nothing changes when no fallback is named or none of the entries has its name.
    if (fallback_resource.empty()) return;
    const FontEntry* fallback = find_entry(entries, fallback_resource);
    if (fallback == nullptr) return;
    std::vector<TextRun> out;
    out.reserve(runs.size());
    for (TextRun& run : runs) {
        // A run already in the fallback font, or whose own font is not found, gets no marks and
        // passes whole.
        const FontEntry* own = run.font_resource == fallback_resource ? nullptr : find_entry(entries, run.font_resource);
        std::vector<std::string> characters;
        std::vector<bool> from_fallback;
        bool any = false;
        if (own != nullptr) {
            for (const Utf8Step step : Utf8Range(run.text)) {
                characters.emplace_back(run.text.substr(step.offset, step.length));
                // A character that is not valid UTF-8 always stays with the run's own font.
                const bool lacking = step.valid && !own->font.glyphs.contains(step.scalar) &&
                                     fallback->font.glyphs.contains(step.scalar);
                from_fallback.push_back(lacking);
                any = any || lacking;
            }
        }
        // Slicing needs one advance per character; a run where the counts differ passes whole.
        if (!any || run.advances.size() != characters.size()) {
            out.push_back(std::move(run));
            continue;
        }
        for (std::size_t start = 0; start < characters.size();) {
            std::size_t end = start + 1;
            while (end < characters.size() && from_fallback[end] == from_fallback[start]) ++end;
            out.push_back(piece_of(run, characters, start, end, from_fallback[start] ? *fallback : *own));
            start = end;
        }
    }
    runs = std::move(out);
}

}  // namespace zvk::rewrite
