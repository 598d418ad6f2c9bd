// Reads Type 2 charstrings (Adobe Technical Note #5177) as far as a glyph's
// extent and a bar need: moves, lines, curves and flex, hints (to step over
// hint masks) and subroutine calls. Anything else (arithmetic, storage, an
// accented composite) ends the glyph's reading with no outline, which is
// always the safe answer: the glyph then keeps the text its name gives and
// the box every glyph is given.
#include "font/cff_bar_glyphs.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "font/cff_encoding.h"
#include "font/cff_program.h"
#include "font/font.h"

namespace zvk::font {

namespace {

// The Type 2 limits: operands on the stack, subroutine nesting.
constexpr std::size_t kMaxStack = 48;
constexpr int kMaxSubrDepth = 10;
// Far above any real glyph; a loop of subroutine calls ends here.
constexpr std::uint32_t kMaxOperations = 65536;

struct Point {
    double x = 0.0;
    double y = 0.0;
};

std::int32_t subr_bias(std::uint32_t count) {
    if (count < 1240) return 107;
    if (count < 33900) return 1131;
    return 32768;
}

class OutlineReader {
public:
    OutlineReader(const CffBytes& bytes, const CffIndex* global_subrs, const CffIndex* local_subrs)
        : bytes_(bytes), global_(global_subrs), local_(local_subrs) {}

    // The glyph's contours, each from its move on (a curve adds its control
    // points, which hold the curve between them); none when the charstring is
    // malformed or cannot be followed.
    std::optional<std::vector<std::vector<Point>>> read(std::string_view charstring) {
        run(charstring, 0);
        if (!ended_) return std::nullopt;
        return std::move(contours_);
    }

    // Whether the outline read has a curve: such a glyph is no bar.
    bool curved() const { return curved_; }

private:
    // Pushes the number at `pos`; the position after it, none when cut.
    std::optional<std::size_t> read_number(const CffBytes& cs, std::size_t pos) {
        const std::uint32_t b0 = *cs.card8(pos);
        if (b0 == 28) {
            auto v = cs.card16(pos + 1);
            if (!v) return std::nullopt;
            stack_.push_back(static_cast<std::int16_t>(*v));
            return pos + 3;
        }
        if (b0 <= 246) {
            stack_.push_back(static_cast<double>(static_cast<int>(b0) - 139));
            return pos + 1;
        }
        if (b0 <= 254) {
            auto b1 = cs.card8(pos + 1);
            if (!b1) return std::nullopt;
            const int magnitude = static_cast<int>((b0 - (b0 <= 250 ? 247 : 251)) * 256 + *b1 + 108);
            stack_.push_back(b0 <= 250 ? magnitude : -magnitude);
            return pos + 2;
        }
        auto v = cs.card(pos + 1, 4);  // 16.16 fixed
        if (!v) return std::nullopt;
        stack_.push_back(static_cast<std::int32_t>(*v) / 65536.0);
        return pos + 5;
    }

    // False on a fault or at endchar (ended_ tells which).
    bool run(std::string_view code, int depth) {
        const CffBytes cs(code);
        std::size_t pos = 0;
        while (pos < cs.size()) {
            if (++operations_ > kMaxOperations) return false;
            const std::uint32_t b0 = *cs.card8(pos);
            if (b0 >= 32 || b0 == 28) {
                auto next = read_number(cs, pos);
                if (!next || stack_.size() > kMaxStack) return false;
                pos = *next;
                continue;
            }
            ++pos;
            int op = static_cast<int>(b0);
            if (b0 == 12) {
                auto second = cs.card8(pos);
                if (!second) return false;
                op = 0x0C00 | static_cast<int>(*second);
                ++pos;
            }
            switch (op) {
            case 1:    // hstem
            case 3:    // vstem
            case 18:   // hstemhm
            case 23:   // vstemhm
                take_width(stack_.size() % 2 == 1);
                stems_ += static_cast<std::uint32_t>(stack_.size() / 2);
                stack_.clear();
                break;
            case 19:  // hintmask
            case 20:  // cntrmask
                take_width(stack_.size() % 2 == 1);
                stems_ += static_cast<std::uint32_t>(stack_.size() / 2);  // an implied vstem
                stack_.clear();
                pos += (stems_ + 7) / 8;
                if (pos > cs.size()) return false;
                break;
            case 21:  // rmoveto
                take_width(stack_.size() > 2);
                if (stack_.size() != 2) return false;
                move(stack_[0], stack_[1]);
                break;
            case 22:  // hmoveto
                take_width(stack_.size() > 1);
                if (stack_.size() != 1) return false;
                move(stack_[0], 0.0);
                break;
            case 4:  // vmoveto
                take_width(stack_.size() > 1);
                if (stack_.size() != 1) return false;
                move(0.0, stack_[0]);
                break;
            case 5:  // rlineto
                if (stack_.empty() || stack_.size() % 2 != 0 || contours_.empty()) return false;
                for (std::size_t i = 0; i < stack_.size(); i += 2) line(stack_[i], stack_[i + 1]);
                stack_.clear();
                break;
            case 6:  // hlineto
            case 7:  // vlineto
                if (stack_.empty() || contours_.empty()) return false;
                for (std::size_t i = 0; i < stack_.size(); ++i) {
                    const bool horizontal = (i % 2 == 0) == (op == 6);
                    line(horizontal ? stack_[i] : 0.0, horizontal ? 0.0 : stack_[i]);
                }
                stack_.clear();
                break;
            case 8:  // rrcurveto
                if (stack_.empty() || stack_.size() % 6 != 0 || contours_.empty()) return false;
                for (std::size_t i = 0; i < stack_.size(); i += 6) {
                    curve(stack_[i], stack_[i + 1], stack_[i + 2], stack_[i + 3], stack_[i + 4], stack_[i + 5]);
                }
                stack_.clear();
                break;
            case 24:  // rcurveline
            {
                if (stack_.size() < 8 || (stack_.size() - 2) % 6 != 0 || contours_.empty()) return false;
                std::size_t i = 0;
                for (; i + 2 < stack_.size(); i += 6) {
                    curve(stack_[i], stack_[i + 1], stack_[i + 2], stack_[i + 3], stack_[i + 4], stack_[i + 5]);
                }
                line(stack_[i], stack_[i + 1]);
                stack_.clear();
                break;
            }
            case 25:  // rlinecurve
            {
                if (stack_.size() < 8 || (stack_.size() - 6) % 2 != 0 || contours_.empty()) return false;
                std::size_t i = 0;
                for (; i + 6 < stack_.size(); i += 2) line(stack_[i], stack_[i + 1]);
                curve(stack_[i], stack_[i + 1], stack_[i + 2], stack_[i + 3], stack_[i + 4], stack_[i + 5]);
                stack_.clear();
                break;
            }
            case 26:  // vvcurveto
            case 27:  // hhcurveto
            {
                if (stack_.size() < 4 || contours_.empty()) return false;
                std::size_t i = stack_.size() % 4;
                if (i > 1) return false;
                // An odd operand first moves across the curve's direction.
                double across = i == 1 ? stack_[0] : 0.0;
                for (; i < stack_.size(); i += 4) {
                    if (op == 26) {
                        curve(across, stack_[i], stack_[i + 1], stack_[i + 2], 0.0, stack_[i + 3]);
                    } else {
                        curve(stack_[i], across, stack_[i + 1], stack_[i + 2], stack_[i + 3], 0.0);
                    }
                    across = 0.0;
                }
                stack_.clear();
                break;
            }
            case 30:  // vhcurveto
            case 31:  // hvcurveto
            {
                const std::size_t n = stack_.size();
                if (n < 4 || (n % 4 != 0 && n % 4 != 1) || contours_.empty()) return false;
                // The curves alternate their starting direction; the last may
                // end with a move along the other axis.
                bool horizontal = op == 31;
                for (std::size_t i = 0; i + 4 <= n; i += 4) {
                    const double last = (i + 4 == n - 1) ? stack_[n - 1] : 0.0;
                    if (horizontal) {
                        curve(stack_[i], 0.0, stack_[i + 1], stack_[i + 2], last, stack_[i + 3]);
                    } else {
                        curve(0.0, stack_[i], stack_[i + 1], stack_[i + 2], stack_[i + 3], last);
                    }
                    horizontal = !horizontal;
                }
                stack_.clear();
                break;
            }
            case 0x0C00 | 35:  // flex
                if (stack_.size() != 13 || contours_.empty()) return false;
                curve(stack_[0], stack_[1], stack_[2], stack_[3], stack_[4], stack_[5]);
                curve(stack_[6], stack_[7], stack_[8], stack_[9], stack_[10], stack_[11]);
                stack_.clear();
                break;
            case 0x0C00 | 34:  // hflex
            {
                if (stack_.size() != 7 || contours_.empty()) return false;
                const std::vector<double> a = stack_;
                curve(a[0], 0.0, a[1], a[2], a[3], 0.0);
                curve(a[4], 0.0, a[5], -a[2], a[6], 0.0);
                stack_.clear();
                break;
            }
            case 0x0C00 | 36:  // hflex1
            {
                if (stack_.size() != 9 || contours_.empty()) return false;
                const std::vector<double> a = stack_;
                curve(a[0], a[1], a[2], a[3], a[4], 0.0);
                curve(a[5], 0.0, a[6], a[7], a[8], -(a[1] + a[3] + a[7]));
                stack_.clear();
                break;
            }
            case 0x0C00 | 37:  // flex1
            {
                if (stack_.size() != 11 || contours_.empty()) return false;
                const std::vector<double> a = stack_;
                const double dx = a[0] + a[2] + a[4] + a[6] + a[8];
                const double dy = a[1] + a[3] + a[5] + a[7] + a[9];
                // The last coordinate runs along the flex's longer direction.
                const bool along_x = std::fabs(dx) > std::fabs(dy);
                curve(a[0], a[1], a[2], a[3], a[4], a[5]);
                curve(a[6], a[7], a[8], a[9], along_x ? a[10] : -dx, along_x ? -dy : a[10]);
                stack_.clear();
                break;
            }
            case 10:  // callsubr
            case 29:  // callgsubr
            {
                const CffIndex* subrs = op == 10 ? local_ : global_;
                if (!subrs || stack_.empty() || depth >= kMaxSubrDepth) return false;
                const double index = stack_.back() + subr_bias(subrs->count);
                stack_.pop_back();
                if (!(index >= 0.0) || index >= subrs->count || index != std::floor(index)) return false;
                if (!run(subrs->item(bytes_, static_cast<std::uint32_t>(index)), depth + 1)) return false;
                break;
            }
            case 11:  // return
                return true;
            case 14:  // endchar
                take_width(stack_.size() == 1 || stack_.size() == 5);
                // Four operands more make it an accented composite (seac).
                if (!stack_.empty()) return false;
                ended_ = true;
                return false;
            case 0x0C00:  // dotsection, an old no-op
                stack_.clear();
                break;
            default:
                // Arithmetic and storage, reserved operators.
                return false;
            }
        }
        // A subroutine may end without return; the glyph program may not.
        return depth > 0;
    }

    // The first stack-clearing operator may carry the advance width first.
    void take_width(bool present) {
        if (!width_taken_ && present && !stack_.empty()) stack_.erase(stack_.begin());
        width_taken_ = true;
    }

    void move(double dx, double dy) {
        stack_.clear();
        at_.x += dx;
        at_.y += dy;
        contours_.push_back({at_});
    }

    void line(double dx, double dy) {
        at_.x += dx;
        at_.y += dy;
        contours_.back().push_back(at_);
    }

    // A curve by its three relative steps: both control points and its end.
    void curve(double dxa, double dya, double dxb, double dyb, double dxc, double dyc) {
        curved_ = true;
        line(dxa, dya);
        line(dxb, dyb);
        line(dxc, dyc);
    }

    const CffBytes& bytes_;
    const CffIndex* global_;
    const CffIndex* local_;
    std::vector<double> stack_;
    std::vector<std::vector<Point>> contours_;
    Point at_;
    std::uint32_t stems_ = 0;
    std::uint32_t operations_ = 0;
    bool width_taken_ = false;
    bool ended_ = false;
    bool curved_ = false;
};

// The rectangle the contours fill: exactly one contour that draws anything,
// every edge (the closing one included) parallel to an axis, and its area
// that of its box, so that nothing of the box is left out.
std::optional<GlyphBar> filled_rectangle(const std::vector<std::vector<Point>>& contours) {
    const std::vector<Point>* only = nullptr;
    for (const auto& contour : contours) {
        if (contour.size() < 2) continue;  // a move alone draws nothing
        if (only) return std::nullopt;
        only = &contour;
    }
    if (!only) return std::nullopt;
    const std::vector<Point>& p = *only;
    GlyphBar box{p[0].x, p[0].y, p[0].x, p[0].y};
    double twice_area = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point& a = p[i];
        const Point& b = p[(i + 1) % p.size()];
        if (a.x != b.x && a.y != b.y) return std::nullopt;
        twice_area += a.x * b.y - b.x * a.y;
        box.x0 = std::min(box.x0, a.x);
        box.y0 = std::min(box.y0, a.y);
        box.x1 = std::max(box.x1, a.x);
        box.y1 = std::max(box.y1, a.y);
    }
    const double box_area = (box.x1 - box.x0) * (box.y1 - box.y0);
    if (!(box_area > 0.0) || std::fabs(std::fabs(twice_area) / 2.0 - box_area) > 1e-6 * box_area) return std::nullopt;
    return box;
}

// The box of every point the contours draw through; none when nothing is
// drawn (a space, or moves alone).
std::optional<GlyphBar> outline_box(const std::vector<std::vector<Point>>& contours) {
    std::optional<GlyphBar> box;
    for (const auto& contour : contours) {
        if (contour.size() < 2) continue;
        for (const Point& p : contour) {
            if (!box) box = GlyphBar{p.x, p.y, p.x, p.y};
            box->x0 = std::min(box->x0, p.x);
            box->y0 = std::min(box->y0, p.y);
            box->x1 = std::max(box->x1, p.x);
            box->y1 = std::max(box->y1, p.y);
        }
    }
    return box;
}

}  // namespace

CffGlyphBars read_cff_glyph_bars(std::string_view program) {
    CffGlyphBars result;
    auto& bars = result.by_name;
    if (program.size() > kMaxFontStreamBytes) return result;
    const CffBytes bytes(program);
    const auto font = read_cff_first_font(bytes);
    if (!font || font->top.cid_keyed || !font->top.char_strings) return result;

    // Glyph units to em; a matrix that turns or slants the glyphs would turn
    // the rectangle too, and such a font is left alone.
    std::array<double, 6> matrix{0.001, 0.0, 0.0, 0.001, 0.0, 0.0};
    if (font->top.font_matrix) matrix = *font->top.font_matrix;
    if (!(matrix[0] > 0.0) || !(matrix[3] > 0.0) || matrix[1] != 0.0 || matrix[2] != 0.0 ||
        !std::isfinite(matrix[4]) || !std::isfinite(matrix[5])) {
        return result;
    }

    const auto char_strings_at = cff_offset_in(bytes, *font->top.char_strings);
    if (!char_strings_at) return result;
    const auto char_strings = read_cff_index(bytes, *char_strings_at);
    if (!char_strings) return result;
    const auto sids = read_cff_charset(bytes, font->top.charset, char_strings->count);
    if (!sids) return result;
    const auto global_subrs = read_cff_index(bytes, font->strings.end);

    std::optional<CffIndex> local_subrs;
    if (font->top.private_dict) {
        const auto [size, offset] = *font->top.private_dict;
        const auto at = cff_offset_in(bytes, offset);
        if (at && size >= 0 && static_cast<std::uint64_t>(size) <= program.size() - *at) {
            std::optional<std::int64_t> subrs_offset;
            walk_cff_dict(bytes.slice(*at, *at + static_cast<std::size_t>(size)), [&](const CffDictEntry& entry) {
                if (entry.op == 19 && entry.operands.size() == 1) subrs_offset = entry.operands[0].integer;
            });
            // Subrs counts from the Private DICT's own start.
            if (subrs_offset && *subrs_offset >= 0) {
                if (auto subrs_at = cff_offset_in(bytes, static_cast<std::int64_t>(*at) + *subrs_offset)) {
                    local_subrs = read_cff_index(bytes, *subrs_at);
                }
            }
        }
    }

    for (std::uint32_t gid = 1; gid < char_strings->count; ++gid) {
        if ((*sids)[gid] == kCffNoName) continue;
        const auto name = cff_string_of(bytes, font->strings, (*sids)[gid]);
        if (!name) continue;
        std::optional<GlyphBar>& bar = bars[std::string(*name)];
        OutlineReader reader(bytes, global_subrs ? &*global_subrs : nullptr, local_subrs ? &*local_subrs : nullptr);
        const auto contours = reader.read(char_strings->item(bytes, gid));
        if (!contours) continue;
        if (auto ink = outline_box(*contours)) {
            result.boxes[std::string(*name)] = GlyphBar{ink->x0 * matrix[0] + matrix[4], ink->y0 * matrix[3] + matrix[5],
                                                        ink->x1 * matrix[0] + matrix[4], ink->y1 * matrix[3] + matrix[5]};
        }
        if (reader.curved()) continue;
        const auto box = filled_rectangle(*contours);
        if (!box) continue;
        const GlyphBar in_em{box->x0 * matrix[0] + matrix[4], box->y0 * matrix[3] + matrix[5],
                             box->x1 * matrix[0] + matrix[4], box->y1 * matrix[3] + matrix[5]};
        if (in_em.x1 - in_em.x0 >= 2.0 * (in_em.y1 - in_em.y0)) bar = in_em;
    }
    for (const auto& [code, name] : read_cff_encoding_entries(program)) result.builtin_names[code] = name;
    return result;
}

std::optional<std::string> dash_text_of_bar(const GlyphBar& bar) {
    const double thickness = bar.y1 - bar.y0;
    const double middle = (bar.y0 + bar.y1) / 2.0;
    const double length = bar.x1 - bar.x0;
    if (!(thickness > 0.0 && thickness <= 0.15) || !(middle >= 0.1 && middle <= 0.5)) return std::nullopt;
    if (length <= 0.4) return "-";
    if (length < 0.8) return "\u2013";
    return "\u2014";
}

}  // namespace zvk::font
