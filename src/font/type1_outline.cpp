#include "font/type1_outline.h"

#include <cmath>
#include <cstdint>

#include "font/encodings.h"
#include "font/font.h"
#include "font/simple_font.h"

namespace zvk::font {

namespace {

// Operands a charstring may hold (Type 1 allows 24; some producers go
// past it), and subroutine nesting.
constexpr std::size_t kMaxStack = 48;
constexpr int kMaxSubrDepth = 10;
// Far above any real glyph; a loop of subroutine calls ends here.
constexpr std::uint32_t kMaxGlyphOperations = 65536;
// All glyphs of one program together: a program of many glyphs that each
// spend their allowance costs no more than this.
constexpr std::uint64_t kMaxProgramOperations = 16u * 1024u * 1024u;
// A flex is its reference point and the six points of its two curves.
constexpr std::size_t kFlexPoints = 7;

class Type1Reader {
public:
    Type1Reader(const Type1Program& program, std::uint64_t& budget) : program_(program), budget_(budget) {}

    std::optional<std::vector<OutlineContour>> read(std::string_view charstring) {
        run(charstring, 0);
        if (!ended_) return std::nullopt;
        return pen_.take_contours();
    }

private:
    // False on a fault or at endchar (ended_ tells which).
    bool run(std::string_view code, int depth) {
        std::size_t pos = 0;
        const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(code[i]); };
        while (pos < code.size()) {
            if (++operations_ > kMaxGlyphOperations || budget_ == 0) return false;
            --budget_;
            const std::uint8_t b0 = byte(pos++);
            if (b0 >= 32) {
                if (b0 <= 246) {
                    stack_.push_back(static_cast<double>(b0) - 139.0);
                } else if (b0 <= 254) {
                    if (pos >= code.size()) return false;
                    const int magnitude = (b0 - (b0 <= 250 ? 247 : 251)) * 256 + byte(pos++) + 108;
                    stack_.push_back(b0 <= 250 ? magnitude : -magnitude);
                } else {
                    if (code.size() - pos < 4) return false;
                    const std::uint32_t v = (std::uint32_t{byte(pos)} << 24) | (std::uint32_t{byte(pos + 1)} << 16) |
                                            (std::uint32_t{byte(pos + 2)} << 8) | std::uint32_t{byte(pos + 3)};
                    stack_.push_back(static_cast<std::int32_t>(v));
                    pos += 4;
                }
                if (stack_.size() > kMaxStack) return false;
                continue;
            }
            int op = b0;
            if (b0 == 12) {
                if (pos >= code.size()) return false;
                op = 0x0C00 | byte(pos++);
            }
            if (!command(op, depth)) return false;
            if (op == 11) return true;  // return
        }
        // A subroutine may end without return; the glyph program may not.
        return depth > 0;
    }

    // The top `n` operands, oldest first; none when fewer are there.
    const double* operands(std::size_t n) const {
        if (stack_.size() < n) return nullptr;
        return stack_.data() + (stack_.size() - n);
    }

    // Lines and curves draw from the current point: after a closepath (or
    // a first point set by hsbw alone) a new contour starts there.
    void ensure_open() {
        if (!open_) pen_.move(0.0, 0.0);
        open_ = true;
    }

    void move(double dx, double dy) {
        if (flexing_) {
            // Flex's moves only set down its points.
            pen_.set_point(pen_.at().x + dx, pen_.at().y + dy);
            return;
        }
        pen_.move(dx, dy);
        open_ = true;
    }

    bool command(int op, int depth) {
        switch (op) {
        case 13:  // hsbw: sbx wx
        case 0x0C07: {  // sbw: sbx sby wx wy
            const double* a = operands(op == 13 ? 2 : 4);
            if (!a) return false;
            pen_.set_point(origin_x_ + a[0], origin_y_ + (op == 13 ? 0.0 : a[1]));
            side_bearing_ = a[0];
            break;
        }
        case 21:  // rmoveto
        case 22:  // hmoveto
        case 4:   // vmoveto
        {
            const double* a = operands(op == 21 ? 2 : 1);
            if (!a) return false;
            move(op == 4 ? 0.0 : a[0], op == 21 ? a[1] : op == 4 ? a[0] : 0.0);
            break;
        }
        case 5:  // rlineto
        case 6:  // hlineto
        case 7:  // vlineto
        {
            const double* a = operands(op == 5 ? 2 : 1);
            if (!a) return false;
            ensure_open();
            pen_.line(op == 7 ? 0.0 : a[0], op == 5 ? a[1] : op == 7 ? a[0] : 0.0);
            break;
        }
        case 8:  // rrcurveto: dx1 dy1 dx2 dy2 dx3 dy3
        {
            const double* a = operands(6);
            if (!a) return false;
            ensure_open();
            pen_.curve(a[0], a[1], a[2], a[3], a[4], a[5]);
            break;
        }
        case 30:  // vhcurveto: dy1 dx2 dy2 dx3
        case 31:  // hvcurveto: dx1 dx2 dy2 dy3
        {
            const double* a = operands(4);
            if (!a) return false;
            ensure_open();
            if (op == 30) {
                pen_.curve(0.0, a[0], a[1], a[2], a[3], 0.0);
            } else {
                pen_.curve(a[0], 0.0, a[1], a[2], 0.0, a[3]);
            }
            break;
        }
        case 9:  // closepath: the current point stays
            open_ = false;
            break;
        case 10:  // callsubr
        {
            if (stack_.empty() || depth >= kMaxSubrDepth) return false;
            const double index = stack_.back();
            stack_.pop_back();
            if (!(index >= 0.0) || index >= static_cast<double>(program_.subrs.size()) || index != std::floor(index)) {
                return false;
            }
            // Operands stay on the stack for the subroutine.
            return run(program_.subrs[static_cast<std::size_t>(index)], depth + 1);
        }
        case 11:  // return
            return true;
        case 14:  // endchar
            ended_ = true;
            return false;
        case 1:        // hstem
        case 3:        // vstem
        case 0x0C00:   // dotsection
        case 0x0C01:   // vstem3
        case 0x0C02:   // hstem3
            break;
        case 0x0C06:  // seac: asb adx ady bchar achar
            return accented(depth);
        case 0x0C0C:  // div
        {
            const double* a = operands(2);
            if (!a || a[1] == 0.0) return false;
            const double quotient = a[0] / a[1];
            if (!std::isfinite(quotient)) return false;
            stack_.resize(stack_.size() - 2);
            stack_.push_back(quotient);
            return true;
        }
        case 0x0C10:  // callothersubr: arg1 ... argn n othersubr#
            return other_subr();
        case 0x0C11:  // pop: a result of the last othersubr
            if (results_.empty()) return false;
            stack_.push_back(results_.back());
            results_.pop_back();
            return stack_.size() <= kMaxStack;
        case 0x0C21:  // setcurrentpoint: x y
        {
            const double* a = operands(2);
            if (!a) return false;
            pen_.set_point(origin_x_ + a[0], origin_y_ + a[1]);
            break;
        }
        default:
            return false;
        }
        stack_.clear();
        return true;
    }

    // The othersubrs every Type 1 font carries: 0 to 2 draw flex, 3 tells
    // which subroutine replaces the hints; any other hands its operands
    // back to pop in order.
    bool other_subr() {
        const double* a = operands(2);
        if (!a) return false;
        const double count = a[0];
        const double which = a[1];
        stack_.resize(stack_.size() - 2);
        if (!(count >= 0.0) || count > static_cast<double>(stack_.size()) || count != std::floor(count)) return false;
        const auto n = static_cast<std::size_t>(count);
        results_.assign(stack_.rbegin(), stack_.rbegin() + static_cast<std::ptrdiff_t>(n));
        stack_.resize(stack_.size() - n);
        if (which == 1.0) {  // flex begins here
            flexing_ = true;
            flex_start_ = pen_.at();
            flex_points_.clear();
        } else if (which == 2.0) {  // one more flex point
            if (!flexing_ || flex_points_.size() >= kFlexPoints) return false;
            flex_points_.push_back(pen_.at());
        } else if (which == 0.0) {  // flex ends: its two curves
            if (!flexing_ || flex_points_.size() != kFlexPoints) return false;
            flexing_ = false;
            pen_.set_point(flex_start_.x, flex_start_.y);
            ensure_open();
            const auto& p = flex_points_;
            for (std::size_t first : {std::size_t{1}, std::size_t{4}}) {
                const OutlinePoint from = pen_.at();
                pen_.curve(p[first].x - from.x, p[first].y - from.y, p[first + 1].x - p[first].x,
                           p[first + 1].y - p[first].y, p[first + 2].x - p[first + 1].x,
                           p[first + 2].y - p[first + 1].y);
            }
            // What pop pop setcurrentpoint takes: the end point, x first.
            results_ = {p.back().y - origin_y_, p.back().x - origin_x_};
        }
        return true;
    }

    // The base glyph, then the accent, its side-bearing point set adx past
    // the base's and ady up (asb, the accent's own side bearing, is what its
    // hsbw adds back).
    bool accented(int depth) {
        const double* a = operands(5);
        if (!a || depth > 0 || in_accent_) return false;
        const double asb = a[0], adx = a[1], ady = a[2], base_code = a[3], accent_code = a[4];
        const auto* base = char_string_of_standard_code(base_code);
        const auto* accent = char_string_of_standard_code(accent_code);
        if (!base || !accent) return false;
        in_accent_ = true;
        stack_.clear();
        run(*base, 0);
        if (!ended_) return false;
        ended_ = false;
        stack_.clear();
        results_.clear();
        flexing_ = false;
        open_ = false;
        origin_x_ = adx - asb + side_bearing_;
        origin_y_ = ady;
        run(*accent, 0);
        // endchar of the accent ends the glyph, as seac does.
        return false;
    }

    const std::string* char_string_of_standard_code(double code) const {
        if (!(code >= 0.0) || code > 255.0 || code != std::floor(code)) return nullptr;
        const std::string_view name =
            base_encoding_glyph_name(BaseEncoding::StandardEncoding, static_cast<std::uint8_t>(code));
        if (name.empty()) return nullptr;
        auto it = program_.char_strings.find(std::string(name));
        return it == program_.char_strings.end() ? nullptr : &it->second;
    }

    const Type1Program& program_;
    std::uint64_t& budget_;
    std::vector<double> stack_;
    // The othersubr's results, the next for pop at the back.
    std::vector<double> results_;
    OutlinePen pen_;
    OutlinePoint flex_start_;
    std::vector<OutlinePoint> flex_points_;
    double origin_x_ = 0.0;
    double origin_y_ = 0.0;
    double side_bearing_ = 0.0;
    std::uint32_t operations_ = 0;
    bool open_ = false;
    bool flexing_ = false;
    bool in_accent_ = false;
    bool ended_ = false;
};

std::optional<std::vector<OutlineContour>> read_outline(const Type1Program& program, std::string_view charstring,
                                                        std::uint64_t& budget) {
    Type1Reader reader(program, budget);
    return reader.read(charstring);
}

}  // namespace

std::optional<std::vector<OutlineContour>> read_type1_outline(const Type1Program& program,
                                                              std::string_view charstring) {
    std::uint64_t budget = kMaxGlyphOperations;
    return read_outline(program, charstring, budget);
}

ProgramGlyphs read_type1_glyphs(std::string_view program) {
    ProgramGlyphs result;
    if (program.size() > kMaxFontStreamBytes) return result;
    const auto parsed = read_type1_program(program);
    if (!parsed || !is_upright_font_matrix(parsed->font_matrix)) return result;
    std::uint64_t budget = kMaxProgramOperations;
    for (const auto& [name, charstring] : parsed->char_strings) {
        add_program_glyph(result, name, read_outline(*parsed, charstring, budget), parsed->font_matrix);
    }
    const std::string clear = type1_clear_text(program);
    const auto entries = find_builtin_encoding_entries(clear);
    for (const auto& [code, name] : entries) result.builtin_names[code] = name;
    if (entries.empty() && clear.find("/Encoding StandardEncoding") != std::string::npos) {
        for (std::size_t code = 0; code < 256; ++code) {
            result.builtin_names[code] =
                base_encoding_glyph_name(BaseEncoding::StandardEncoding, static_cast<std::uint8_t>(code));
        }
    }
    return result;
}

}  // namespace zvk::font
