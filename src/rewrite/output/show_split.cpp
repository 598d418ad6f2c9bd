#include "rewrite/output/show_split.h"

#include <cmath>
#include <limits>

#include "base/pdf_syntax.h"
#include "rewrite/output/text_run_content.h"

namespace zvk::rewrite {

std::optional<std::vector<ShowElement>> show_elements(const Operand& operand) {
    std::vector<ShowElement> out;
    if (const std::string* s = operand.string()) {
        out.push_back(ShowElement{std::nullopt, *s});
        return out;
    }
    const std::vector<Operand>* items = operand.array();
    if (items == nullptr) return std::nullopt;
    for (const Operand& item : *items) {
        if (const std::string* s = item.string()) {
            out.push_back(ShowElement{std::nullopt, *s});
        } else if (const float* n = item.number()) {
            out.push_back(ShowElement{*n, {}});
        }
    }
    return out;
}

std::optional<CutCodes> cut_codes(std::span<const ShowElement> elements, std::span<const std::string_view> glyph_codes) {
    constexpr std::size_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();
    CutCodes cut;
    std::size_t next = 0;  // the next glyph
    for (std::size_t e = 0; e < elements.size(); ++e) {
        if (elements[e].number) continue;
        const std::string& bytes = elements[e].bytes;
        if (bytes.size() > kMaxOffset || e > kMaxOffset) return std::nullopt;
        std::size_t at = 0;
        while (at < bytes.size()) {
            if (next >= glyph_codes.size()) return std::nullopt;
            const std::string_view code = glyph_codes[next++];
            if (code.empty() || std::string_view(bytes).substr(at, code.size()) != code) return std::nullopt;
            cut.codes.push_back(ShownCode{static_cast<std::uint32_t>(e), static_cast<std::uint32_t>(at),
                                          static_cast<std::uint32_t>(code.size())});
            at += code.size();
        }
    }
    const std::size_t n = cut.codes.size();
    if (n == 0) {
        if (!glyph_codes.empty()) return std::nullopt;
        return cut;
    }
    if (glyph_codes.size() % n != 0) return std::nullopt;
    cut.drawings = glyph_codes.size() / n;
    // Every later drawing shows the same codes.
    for (std::size_t i = n; i < glyph_codes.size(); ++i) {
        if (glyph_codes[i] != glyph_codes[i % n]) return std::nullopt;
    }
    return cut;
}

std::optional<float> glyph_pen_units(const Glyph& g) {
    // The glyph matrix's writing row is the font size (and horizontal
    // scaling) in user space: the advance measured along it is the move in
    // text space, which a TJ number gives in thousandths of that row.
    const float rx = g.vertical ? g.matrix[2] : g.matrix[0];
    const float ry = g.vertical ? g.matrix[3] : g.matrix[1];
    const float norm = rx * rx + ry * ry;
    if (!(norm > 0.0f) || !std::isfinite(norm)) return std::nullopt;
    const float units = -1000.0f * (g.advance[0] * rx + g.advance[1] * ry) / norm;
    if (!std::isfinite(units)) return std::nullopt;
    return units;
}

namespace {

// The advances were measured in user space and carry the rounding of
// positions far from the origin: a move is rounded to hundredths of a TJ
// unit (a hundred-thousandth of a point at 10 points).
float rounded_move(float units) { return std::round(units * 100.0f) / 100.0f; }

}  // namespace

std::string split_show_array(std::span<const ShowElement> elements, std::span<const ShownCode> codes,
                             std::span<const char> removed, std::span<const float> units) {
    std::string out = "[";
    std::string open;        // the string being gathered
    float move = 0.0f;       // the pen move still to write
    bool any_move = false;
    bool last_removed = false;  // the last code shown went
    bool shown = false;         // a code was shown
    const auto flush_move = [&] {
        if (!open.empty()) {
            out += '(';
            out += open;
            out += ')';
            open.clear();
        }
        if (any_move && move != 0.0f) out += format_number(rounded_move(move));
        move = 0.0f;
        any_move = false;
    };
    std::size_t c = 0;
    for (std::size_t e = 0; e < elements.size(); ++e) {
        const ShowElement& element = elements[e];
        if (element.number) {
            // A number after a code that went is part of that code's units.
            if (shown && last_removed) continue;
            move += *element.number;
            any_move = true;
            continue;
        }
        for (; c < codes.size() && codes[c].element == e; ++c) {
            shown = true;
            last_removed = c < removed.size() && removed[c] != 0;
            if (last_removed) {
                move += c < units.size() ? units[c] : 0.0f;
                any_move = true;
                continue;
            }
            if (any_move && move != 0.0f) flush_move();
            any_move = false;
            const std::string_view code = std::string_view(element.bytes).substr(codes[c].offset, codes[c].length);
            for (const char byte : code) append_pdf_literal_byte(open, static_cast<unsigned char>(byte));
        }
    }
    flush_move();
    out += ']';
    return out;
}

}  // namespace zvk::rewrite
