// Contents-page glyphs for the contents-pass tests: glyphs placed by their
// left edge and width, each shown by a numbered operation of one stream,
// output fonts that map chosen characters, and the driver's sets around one
// call of the pass.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "content/records.h"
#include "geometry/glyph_classes.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/placement/covering_font.h"
#include "rewrite/placement/operator_map.h"
#include "rewrite/placement/toc_rewrite.h"

namespace zvk::rewrite::test {

inline constexpr std::string_view kToc = "toc";

// The glyph's operation: object 12 0, bytes [100 op, 100 op + 50). Operation
// 0 means none (the glyph has no operator key).
inline void shown_by(Glyph& g, std::uint64_t op) {
    if (op == 0) {
        g.source.object_id.reset();
        return;
    }
    g.source.object_id = ObjectId{12, 0};
    g.source.byte_start = 100 * op;
    g.source.byte_end = 100 * op + 50;
}

// A text from x to x + width on a baseline, size 10 by default, in Times.
inline Glyph glyph_at(std::uint32_t id, std::string text, float x, float width, float y, std::uint64_t op,
                      float size = 10.0f, std::uint32_t page = 0) {
    Glyph g;
    g.id = id;
    g.page_index = page;
    g.unicode = std::move(text);
    g.font_name = "Times-Roman";
    g.font_size = size;
    g.matrix = {size, 0, 0, size, x, y};
    g.bbox = {x, y - 2, x + width, y + 7};
    shown_by(g, op);
    return g;
}

inline void keep_as_toc(Glyph& g) { g.disposition = GlyphDisposition::kept_original(std::string(kToc)); }

// Every character of `chars` mapped, each `units` wide per 1000: at size 10,
// an advance of units / 100.
inline font::SubsetFont font_mapping(std::string_view chars, std::uint16_t units = 500) {
    font::SubsetFont font;
    font.units_per_em = 1000;
    std::uint16_t next = 1;
    for (const Utf8Step step : Utf8Range(chars)) font.glyphs[static_cast<std::uint32_t>(step.scalar)] = {next++, units};
    return font;
}

inline constexpr std::string_view kDigits = "0123456789";

// The driver's side of one call. Glyphs are added first; run() builds the
// operation map and the index from them.
struct TocCall {
    std::vector<Glyph> glyphs;
    GlyphIdSet co_drawn_ids, toc_numeral_ids, spared_ids, erased_ids;
    GlyphReasons keep_reasons;
    std::vector<TextRun> runs;
    std::vector<FontEntry> fonts;
    OutputFontStyles styles;

    Glyph& add(Glyph g) {
        glyphs.push_back(std::move(g));
        return glyphs.back();
    }
    // A placed translation: its glyphs erased, one run from x to right end.
    void translated(std::vector<std::uint32_t> ids, float x, float width, float y, std::uint32_t page = 0) {
        for (const std::uint32_t id : ids) erased_ids.insert(id);
        TextRun run;
        run.text = "译文";
        run.font_resource = std::string(kTranslationFont);
        run.source_glyph_ids = std::move(ids);
        run.advances = {width / 2, width / 2};
        run.gap_adjustments = {0.0f};
        run.marker_flags = {0, 0};
        run.page_index = page;
        run.x = x;
        run.baseline = y;
        run.font_size = 10;
        runs.push_back(std::move(run));
    }
    // As the driver does: the other glyphs of every operation that shows an
    // erased glyph are co-drawn.
    void derive_co_drawn() {
        for (const auto& [key, ids] : build_operator_map(glyphs)) {
            bool erased = false;
            for (const std::uint32_t id : ids) erased = erased || erased_ids.contains(id);
            if (!erased) continue;
            for (const std::uint32_t id : ids) {
                if (!erased_ids.contains(id)) co_drawn_ids.insert(id);
            }
        }
    }
    void run() {
        const geometry::OperatorGlyphs ops = build_operator_map(glyphs);
        const geometry::GlyphIdIndex index(glyphs);
        rewrite_table_of_contents(ops, co_drawn_ids, toc_numeral_ids, spared_ids, erased_ids, keep_reasons, runs,
                                  glyphs, index, fonts, styles);
    }
    // The runs the pass made: those in an output font, not the translations'.
    std::vector<const TextRun*> new_runs() const {
        std::vector<const TextRun*> out;
        for (const TextRun& r : runs) {
            if (r.font_resource != kTranslationFont) out.push_back(&r);
        }
        return out;
    }
    static constexpr std::string_view kTranslationFont = "SEG";

    // A contents glyph, kept as "toc" as segmentation leaves it.
    Glyph& add_toc(std::string text, float x, float width, float y, std::uint64_t op, float size = 10.0f,
                   std::uint32_t page = 0) {
        Glyph& g = add(glyph_at(static_cast<std::uint32_t>(glyphs.size()), std::move(text), x, width, y, op, size, page));
        keep_as_toc(g);
        keep_reasons[g.id] = std::string(kToc);
        return g;
    }
    // The ids of `count` leader dots `step` apart from x, each `step` wide.
    std::vector<std::uint32_t> add_dots(float x, int count, float y, std::uint64_t op, float step = 2.5f,
                                        const char* dot = ".", std::uint32_t page = 0) {
        std::vector<std::uint32_t> ids;
        for (int i = 0; i < count; ++i) ids.push_back(add_toc(dot, x + step * static_cast<float>(i), step, y, op, 10.0f, page).id);
        return ids;
    }
    // Title glyphs, 10 wide from x, translated as one run from x to
    // translation_right; gives their ids.
    std::vector<std::uint32_t> add_title(std::string_view text, float x, float y, std::uint64_t op,
                                         float translation_right, std::uint32_t page = 0) {
        std::vector<std::uint32_t> ids;
        for (std::size_t i = 0; i < text.size(); ++i) {
            ids.push_back(add(glyph_at(static_cast<std::uint32_t>(glyphs.size()), std::string(1, text[i]),
                                       x + 10.0f * static_cast<float>(i), 10, y, op, 10.0f, page)).id);
        }
        translated(ids, x, translation_right - x, y, page);
        return ids;
    }
    std::vector<std::string> new_run_texts() const {
        std::vector<std::string> out;
        for (const TextRun* r : new_runs()) out.push_back(r->text);
        return out;
    }
    // Runs whose source glyphs include the id.
    std::vector<const TextRun*> runs_drawing(std::uint32_t id) const {
        std::vector<const TextRun*> out;
        for (const TextRun& r : runs) {
            for (const std::uint32_t s : r.source_glyph_ids) {
                if (s == id) out.push_back(&r);
            }
        }
        return out;
    }
};

// What must hold after every call: no operation drawn more than once (which
// blanking cannot always split around the glyphs that stay) that is blanked
// (one of its glyphs is erased without a keep reason, as the stream edit
// takes them) shows a non-blank glyph, leaders aside, that is not erased or
// spared; no source glyph of a run the pass made keeps a reason. An
// operation drawn once loses only its erased glyphs.
inline void expect_nothing_lost(const TocCall& call, const char* name) {
    const auto blanked = [&](std::uint32_t id) {
        return call.erased_ids.contains(id) && !call.keep_reasons.contains(id);
    };
    const geometry::GlyphIdIndex index(call.glyphs);
    for (const auto& [key, ids] : build_operator_map(call.glyphs)) {
        if (drawn_once(ids, call.glyphs, index)) continue;
        if (std::none_of(ids.begin(), ids.end(), blanked)) continue;
        for (const std::uint32_t id : ids) {
            const Glyph& g = call.glyphs[id];
            if (geometry::is_dot_leader_text(g.unicode) || g.unicode.find_first_not_of(' ') == std::string::npos) continue;
            EXPECT_TRUE(blanked(id) || call.spared_ids.contains(id))
                << name << ": glyph " << id << " '" << g.unicode << "' vanishes with its operation";
        }
    }
    for (const TextRun* run : call.new_runs()) {
        for (const std::uint32_t id : run->source_glyph_ids) {
            EXPECT_FALSE(call.keep_reasons.contains(id)) << name << ": redrawn glyph " << id << " keeps a reason";
        }
    }
}

}  // namespace zvk::rewrite::test
