// libFuzzer target for the strings that draw kept glyphs again: glyphs with
// any codes (one to four bytes of any value, parentheses, backslashes, CR,
// LF and NUL among them) or, when one lacks codes, any text, become the body
// of a literal string. Read back by our own content lexer it must be one
// string operand whose bytes are exactly the codes in order (or the text's
// code points below 256). The text object of a page's redraw, built from
// such literals with any resource names, sizes and places, must lex as
// complete operations only: one Tf per string naming its font, one Tm, one
// Tj showing the joined literals, nothing left over and no message.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/lexer.h"
#include "rewrite/output/shifted_glyph_redraw.h"

namespace {

// The stream under test, shown when a check fails.
std::string written_stream;

#define require(condition)                                                                  \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "check failed at line %d: %s\n%s\n", __LINE__, #condition, \
                         written_stream.c_str());                                           \
            std::abort();                                                                   \
        }                                                                                   \
    } while (false)

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool done() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    float number() {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits = bits << 8 | byte();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::string bytes(std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += static_cast<char>(byte());
        return out;
    }
};

// UTF-8 of a scalar value, written here rather than with the library's
// iterator so the check does not lean on the code it checks.
void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A group of glyphs from the input and the bytes their literal must carry.
struct Group {
    std::vector<zvk::Glyph> glyphs;
    std::string expected;
};

Group read_group(Reader& in) {
    Group group;
    const std::size_t count = 1 + in.byte() % 8;
    std::vector<std::string> codes;
    std::vector<std::string> texts_below_256;
    bool all_codes = true;
    for (std::size_t i = 0; i < count; ++i) {
        zvk::Glyph g;
        const std::uint8_t shape = in.byte();
        // One glyph in eight has no codes: the group is written from text.
        const std::size_t length = shape % 8 == 7 ? 0 : 1 + shape % 4;
        g.char_code = in.bytes(length);
        if (length == 0) all_codes = false;
        std::string below_256;
        const std::size_t scalars = in.byte() % 4;
        for (std::size_t k = 0; k < scalars; ++k) {
            std::uint32_t c = in.byte();
            // Now and then a code point that a byte cannot carry.
            if (c >= 0xF0) c = 0x100 + (c << 8 | in.byte()) % 0x10F00;
            if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
            append_utf8(g.unicode, c);
            if (c < 256) below_256 += static_cast<char>(c);
        }
        codes.push_back(g.char_code);
        texts_below_256.push_back(below_256);
        group.glyphs.push_back(std::move(g));
    }
    for (std::size_t i = 0; i < count; ++i) group.expected += all_codes ? codes[i] : texts_below_256[i];
    return group;
}

std::string literal_of(const Group& group) {
    std::vector<const zvk::Glyph*> refs;
    for (const zvk::Glyph& g : group.glyphs) refs.push_back(&g);
    return zvk::rewrite::glyph_codes_literal(refs);
}

// A string literal with the literal as its body shown by Tj: one operation,
// one string operand holding `expected`.
void check_literal(const std::string& literal, const std::string& expected) {
    for (const char c : literal) {
        const auto u = static_cast<unsigned char>(c);
        // Nothing a line-ending conversion or a text editor could change.
        require(u >= 32 && u <= 126);
    }
    written_stream = "(" + literal + ") Tj";
    std::size_t messages = 0;
    zvk::ContentLexer lexer(written_stream, {}, [&](std::string) { ++messages; });
    auto op = lexer.next();
    require(op && op->op == zvk::OperatorCode::Tj);
    const std::vector<zvk::Operand> operands = op->operands.held();
    require(operands.size() == 1);
    const std::string* shown = operands[0].string();
    require(shown && *shown == expected);
    require(op->byte_start == 0 && op->byte_end == written_stream.size());
    require(!lexer.next());
    require(messages == 0 && !lexer.operands_left());
}

// A resource name from the input: mostly plain, now and then holding bytes
// that a name token must escape.
std::string resource_name(Reader& in) {
    const std::uint8_t kind = in.byte();
    if (kind % 4 != 0) return "F" + std::to_string(kind);
    // A resource name the glyph's drawing used is valid UTF-8 (the lexer
    // reads names as text), and no name can hold a NUL.
    std::string name;
    const std::size_t length = 1 + in.byte() % 6;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t c = in.byte();
        append_utf8(name, c == 0 ? '#' : c);
    }
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    Reader in{bytes, size};
    std::vector<zvk::rewrite::ShiftedGlyphDraw> draws;
    std::vector<char> drawn;
    std::vector<std::string> expected_literals;
    while (!in.done() && draws.size() < 16) {
        const Group group = read_group(in);
        const std::string literal = literal_of(group);
        check_literal(literal, group.expected);

        zvk::rewrite::ShiftedGlyphDraw draw;
        draw.glyph_id = static_cast<std::uint32_t>(draws.size());
        draw.font_resource = resource_name(in);
        // Sizes and places as the planner lets them through: finite ones.
        const float size_value = in.number();
        draw.font_size = std::isfinite(size_value) ? size_value : 10.0f;
        const float x = in.number();
        const float y = in.number();
        draw.x = std::isfinite(x) ? x : 0.0f;
        draw.y = std::isfinite(y) ? y : 0.0f;
        const std::uint8_t flags = in.byte();
        draw.joins_previous = flags & 1;
        draw.fill_color = zvk::make_black_color();
        draw.literal = literal;
        draws.push_back(std::move(draw));
        drawn.push_back((flags & 6) != 0);
        expected_literals.push_back(group.expected);
    }

    const std::string text = zvk::rewrite::shifted_redraw_text(draws, drawn);
    // The strings the text must show, in order: a drawn glyph joins the
    // string before when it asks to and the glyph before it was drawn too.
    std::vector<std::pair<std::size_t, std::string>> strings;  // first draw, bytes
    for (std::size_t i = 0; i < draws.size(); ++i) {
        if (!drawn[i]) continue;
        if (draws[i].joins_previous && i > 0 && drawn[i - 1] && !strings.empty()) {
            strings.back().second += expected_literals[i];
        } else {
            strings.emplace_back(i, expected_literals[i]);
        }
    }
    if (strings.empty()) {
        require(text.empty());
        return 0;
    }
    written_stream = text;
    std::size_t messages = 0;
    zvk::ContentLexer lexer(text, {}, [&](std::string) { ++messages; });
    std::vector<zvk::ContentOperation> ops;
    while (auto op = lexer.next()) ops.push_back(std::move(*op));
    require(messages == 0 && !lexer.operands_left());
    require(ops.size() >= 2 && ops.front().op == zvk::OperatorCode::BT && ops.back().op == zvk::OperatorCode::ET);
    std::size_t next_string = 0;
    const zvk::rewrite::ShiftedGlyphDraw* current = nullptr;
    for (const zvk::ContentOperation& op : ops) {
        const std::vector<zvk::Operand> operands = op.operands.held();
        if (op.op == zvk::OperatorCode::Tf) {
            require(next_string < strings.size());
            current = &draws[strings[next_string].first];
            require(operands.size() == 2);
            require(operands[0].name() && operands[0].name()->text == current->font_resource);
            require(operands[1].number());
        } else if (op.op == zvk::OperatorCode::Tm) {
            require(current && operands.size() == 6);
        } else if (op.op == zvk::OperatorCode::Tj) {
            require(current && next_string < strings.size());
            require(operands.size() == 1 && operands[0].string());
            require(*operands[0].string() == strings[next_string].second);
            ++next_string;
            current = nullptr;
        } else {
            require(op.op != zvk::OperatorCode::TJ && op.op != zvk::OperatorCode::quote &&
                    op.op != zvk::OperatorCode::double_quote);
        }
    }
    require(next_string == strings.size());
    return 0;
}
