/*
 * Fills a ProgramGlyphs record one glyph at a time. Each call maps the glyph's contours from glyph
 * units into em through the matrix's scale and shift. It then records the ink box, the stem (only
 * for stem-letter names), any sign, and a bar when exactly one contour fills a wide box.
 */
#include "font/program_glyphs.h"

#include <cmath>

#include "font/stem_weight.h"

namespace zvk::font {

namespace {

// The one contour that draws anything; none when there are more or none.
const OutlineContour* only_drawn_contour(const std::vector<OutlineContour>& contours) {
    const OutlineContour* only = nullptr;
    for (const auto& contour : contours) {
        if (contour.size() < 2) continue;  // a move alone draws nothing
        // A second drawn contour means no single contour, so the search gives up at once.
        if (only) return nullptr;
        only = &contour;
    }
    return only;
}

}  // namespace

bool is_upright_font_matrix(const std::array<double, 6>& matrix) {
    return matrix[0] > 0.0 && matrix[3] > 0.0 && matrix[1] == 0.0 && matrix[2] == 0.0 &&
           std::isfinite(matrix[0]) && std::isfinite(matrix[3]) && std::isfinite(matrix[4]) &&
           std::isfinite(matrix[5]);
}

void add_program_glyph(ProgramGlyphs& glyphs, const std::string& name,
                       std::optional<std::vector<OutlineContour>> contours, const std::array<double, 6>& matrix) {
    // Taken before the early return, so a glyph whose contours are absent is still listed, with no
    // bar.
    std::optional<GlyphBar>& bar = glyphs.by_name[name];
    if (!contours) return;
    for (auto& contour : *contours) {
        for (auto& point : contour) {
            // Only the scale and shift entries are applied; the turning entries 1 and 2 are
            // ignored.
            point.x = point.x * matrix[0] + matrix[4];
            point.y = point.y * matrix[3] + matrix[5];
        }
    }
    if (auto ink = outline_box(*contours)) glyphs.boxes.emplace(name, *ink);
    if (is_stem_letter_name(name)) {
        if (const auto stem = narrowest_ink_run(*contours)) glyphs.stems.emplace(name, *stem);
    }
    if (auto sign = sign_of_outline(*contours)) glyphs.signs.emplace(name, std::move(*sign));
    const OutlineContour* only = only_drawn_contour(*contours);
    const auto box = only ? filled_box(*only) : std::nullopt;
    // A box 300 wide and 100 high is a bar (300 >= 200); one 150 by 100 is not.
    if (box && box->x1 - box->x0 >= 2.0 * (box->y1 - box->y0)) bar = box;
}

}  // namespace zvk::font
