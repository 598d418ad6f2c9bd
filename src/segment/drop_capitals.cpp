#include "segment/drop_capitals.h"

#include <cmath>
#include <cstddef>
#include <optional>

#include "base/ascii.h"
#include "base/text.h"
#include "segment/attach_passes.h"
#include "segment/glyph_order.h"
#include "segment/page_buckets.h"

namespace zvk {

namespace {

// A drop capital is set at least this many times the size of its lines:
// an initial spans two lines or more, and an inline capital of a larger
// face (a heading's first letter) is no more than a size and a half.
constexpr float kMinCapitalOverSize = 2.0f;
// The paragraph's first line stands at least one of its sizes above the
// capital's baseline (the capital spans two lines at least) and no higher
// than the capital's size above it (its height).
constexpr float kMinRiseOverSize = 1.0f;
// The first line starts right of the capital, at most this many of its
// sizes away (the indent that clears the capital).
constexpr float kMaxIndentOverSize = 2.0f;
// A capital's box may reach a little under the text beside it.
constexpr float kOverhangOverSize = 0.5f;

// One upper-case ASCII letter.
bool is_capital_letter(const Glyph& g) {
    const std::string_view t = trim_white_space(g.unicode);
    return t.size() == 1 && is_ascii_upper(static_cast<unsigned char>(t[0]));
}

// The line's leftmost non-blank glyph by box left, or none.
const Glyph* leftmost_glyph(const TextLine& line) {
    const Glyph* best = nullptr;
    for (const Glyph* g : line.glyphs) {
        if (trim_white_space(g->unicode).empty()) continue;
        if (best == nullptr || glyph_box_left(*g) < glyph_box_left(*best)) best = g;
    }
    return best;
}

}  // namespace

void attach_drop_capitals(std::vector<TextLine>& lines) {
    // Every capital finds its line first, then they move: a line that took
    // its capital must not give it on.
    struct Move {
        std::size_t from;
        std::size_t to;
        const Glyph* cap;
    };
    std::vector<Move> moves;
    for (const PageLines& page : bucket_lines_by_page(lines)) {
        for (std::size_t i : page.lines) {
            const Glyph* cap = leftmost_glyph(lines[i]);
            if (cap == nullptr || !is_capital_letter(*cap)) continue;
            const float right = glyph_box_right(*cap);
            const float base = cap->matrix[5];
            // The rest of the capital's own line stands right of it too.
            bool clear = true;
            for (const Glyph* g : lines[i].glyphs) {
                if (g != cap && !trim_white_space(g->unicode).empty() &&
                    !(glyph_box_left(*g) >= right - kOverhangOverSize * lines[i].size)) {
                    clear = false;
                }
            }
            // On a line of its own text, the capital stands out of it too.
            if (!clear || (lines[i].glyphs.size() > 1 && !(cap->font_size >= kMinCapitalOverSize * lines[i].size))) {
                continue;
            }
            std::optional<std::size_t> first;
            for (std::size_t c : page.lines) {
                if (c == i) continue;
                const TextLine& line = lines[c];
                const float size = line.size;
                if (!(cap->font_size >= kMinCapitalOverSize * size)) continue;
                const float rise = line.y - base;
                if (!(rise >= kMinRiseOverSize * size && rise <= cap->font_size)) continue;
                const float indent = line.x0 - right;
                if (!(indent >= -kOverhangOverSize * size && indent <= kMaxIndentOverSize * size)) continue;
                if (!first || line.y > lines[*first].y) first = c;
            }
            if (first) moves.push_back(Move{i, *first, cap});
        }
    }
    for (const Move& move : moves) {
        TextLine letter = lines[move.from];
        letter.glyphs = {move.cap};
        // The line's left edge stays its text's: the lines beside the
        // capital are indented alike, and the paragraph rules read them as
        // one paragraph only so.
        const float left = lines[move.to].x0;
        take_glyphs(lines[move.to], letter);
        lines[move.to].x0 = left;
        std::vector<const Glyph*> rest = lines[move.from].glyphs;
        std::erase(rest, move.cap);
        if (rest.empty()) {
            lines[move.from].glyphs.clear();
            continue;
        }
        TextLine rebuilt = build_text_line(std::move(rest));
        rebuilt.toc_trimmed = lines[move.from].toc_trimmed;
        rebuilt.toc_leaders = lines[move.from].toc_leaders;
        rebuilt.ends_row = lines[move.from].ends_row;
        lines[move.from] = std::move(rebuilt);
    }
    if (!moves.empty()) std::erase_if(lines, [](const TextLine& line) { return line.glyphs.empty(); });
}

}  // namespace zvk
