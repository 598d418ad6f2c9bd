// Pages for the structure-pass tests: source glyphs (one per source line, or
// written out as text), the placed runs that translate them, and the pass run
// over both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "placement_fixture.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/placement/document_structure.h"
#include "rewrite/placement/structure_group.h"

namespace zvk::test {

struct StructurePageFixture {
    PageGlyphs source;
    std::vector<rewrite::TextRun> runs;
    std::vector<PageInfo> pages;  // none: the pages have no records
    std::vector<Region> regions;  // drawn paths and images

    // A level rule of 0.4 from x0 to x1 with its middle at y.
    void rule(float x0, float x1, float y, std::uint32_t page = 0) {
        regions.push_back(Region{.page_index = page, .bbox = {x0, y - 0.2f, x1, y + 0.2f}, .kind = "path"});
    }

    // One source glyph "w" per baseline at x: a block's source lines.
    std::vector<std::uint32_t> lines(std::vector<float> baselines, float x = 72, float size = 10,
                                     std::string font = "Times-Roman", std::uint32_t page = 0) {
        std::vector<std::uint32_t> ids;
        for (const float y : baselines) {
            Glyph& g = source.add("w", x, y, size, -1, page);
            g.font_name = font;
            ids.push_back(g.id);
        }
        return ids;
    }

    // The text written glyph by glyph in the font; returns the ids.
    std::vector<std::uint32_t> text(std::string_view text, float x, float baseline, float size = 10,
                                    std::string font = "Times-Roman", std::uint32_t page = 0) {
        const std::size_t first = source.glyphs.size();
        source.write(text, x, baseline, size, page);
        std::vector<std::uint32_t> ids;
        for (std::size_t i = first; i < source.glyphs.size(); ++i) {
            source.glyphs[i].font_name = font;
            ids.push_back(source.glyphs[i].id);
        }
        return ids;
    }

    // A placed run of one advance `width`; returns its index.
    std::size_t run(std::string text, std::vector<std::uint32_t> ids, float x, float baseline, float size = 10,
                    float width = 200, std::uint32_t page = 0) {
        rewrite::TextRun r;
        r.text = std::move(text);
        r.source_glyph_ids = std::move(ids);
        r.x = x;
        r.baseline = baseline;
        r.font_size = size;
        r.advances = {width};
        r.page_index = page;
        runs.push_back(std::move(r));
        return runs.size() - 1;
    }

    // A block: source lines at `source_lines`, translated by runs at
    // `placed` (all carrying the same source ids); returns the run indices.
    std::vector<std::size_t> block(std::vector<float> source_lines, std::vector<float> placed, float x = 72,
                                   float size = 10, float width = 200) {
        const std::vector<std::uint32_t> ids = lines(std::move(source_lines), x, size);
        std::vector<std::size_t> out;
        for (const float y : placed) out.push_back(run("translated text", ids, x, y, size, width));
        return out;
    }

    ExtractedDocument document() const {
        ExtractedDocument d;
        d.glyphs = source.glyphs;
        d.pages = pages;
        d.regions = regions;
        return d;
    }

    std::vector<rewrite::GlyphShift> pass() {
        const ExtractedDocument d = document();
        const geometry::GlyphIdIndex index(d.glyphs);
        return rewrite::analyse_document_structure(runs, d, index);
    }
};

}  // namespace zvk::test

namespace zvk::test {

// The working context of page 0 of a fixture, for the steps one by one. The
// runs are the fixture's; everything else is owned here.
struct StructureStep {
    ExtractedDocument document;
    geometry::GlyphIdIndex index;
    std::vector<const Glyph*> glyphs;
    std::vector<std::size_t> run_indices;
    std::vector<float> start_baselines;
    rewrite::StructureContext context;

    explicit StructureStep(StructurePageFixture& page)
        : document(page.document()),
          index(document.glyphs),
          glyphs(pointers(document)),
          run_indices(indices(page.runs)),
          start_baselines(baselines(page.runs)),
          context{.runs = page.runs,
                  .document = document,
                  .index = index,
                  .start_baselines = start_baselines,
                  .page = rewrite::StructurePage{.page = 0, .glyphs = glyphs, .runs = run_indices,
                                                 .toc_glyphs = {}, .math_glyphs = {}, .quote_glyphs = {},
                                                 .rules = {}},
                  .claimed = {},
                  .code_ids = {},
                  .boxes = {},
                  .moves = {},
                  .quote_ids = {}} {
        for (const rewrite::TextRun& r : page.runs) context.claimed.insert(r.source_glyph_ids.begin(), r.source_glyph_ids.end());
    }

    static std::vector<const Glyph*> pointers(const ExtractedDocument& d) {
        std::vector<const Glyph*> out;
        for (const Glyph& g : d.glyphs) out.push_back(&g);
        return out;
    }
    static std::vector<std::size_t> indices(const std::vector<rewrite::TextRun>& runs) {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < runs.size(); ++i) out.push_back(i);
        return out;
    }
    static std::vector<float> baselines(const std::vector<rewrite::TextRun>& runs) {
        std::vector<float> out;
        for (const rewrite::TextRun& r : runs) out.push_back(r.baseline);
        return out;
    }
};

}  // namespace zvk::test
