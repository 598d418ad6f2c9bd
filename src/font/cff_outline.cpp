#include "font/cff_outline.h"

#include <cmath>
#include <cstdint>

namespace zvk::font {

namespace {

// The Type 2 limits: operands on the stack, subroutine nesting.
constexpr std::size_t kMaxStack = 48;
constexpr int kMaxSubrDepth = 10;
// Far above any real glyph; a loop of subroutine calls ends here.
constexpr std::uint32_t kMaxOperations = 65536;

std::int32_t subr_bias(std::uint32_t count) {
    if (count < 1240) return 107;
    if (count < 33900) return 1131;
    return 32768;
}

class OutlineReader {
public:
    OutlineReader(const CffBytes& bytes, const CffIndex* global_subrs, const CffIndex* local_subrs)
        : bytes_(bytes), global_(global_subrs), local_(local_subrs) {}

    std::optional<std::vector<OutlineContour>> read(std::string_view charstring) {
        run(charstring, 0);
        if (!ended_) return std::nullopt;
        return pen_.take_contours();
    }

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
                if (stack_.empty() || stack_.size() % 2 != 0 || !pen_.has_contour()) return false;
                for (std::size_t i = 0; i < stack_.size(); i += 2) line(stack_[i], stack_[i + 1]);
                stack_.clear();
                break;
            case 6:  // hlineto
            case 7:  // vlineto
                if (stack_.empty() || !pen_.has_contour()) return false;
                for (std::size_t i = 0; i < stack_.size(); ++i) {
                    const bool horizontal = (i % 2 == 0) == (op == 6);
                    line(horizontal ? stack_[i] : 0.0, horizontal ? 0.0 : stack_[i]);
                }
                stack_.clear();
                break;
            case 8:   // rrcurveto
            case 24:  // rcurveline
            case 25:  // rlinecurve
            case 26:  // vvcurveto
            case 27:  // hhcurveto
            case 30:  // vhcurveto
            case 31:  // hvcurveto
                if (!pen_.has_contour() || !curves(op)) return false;
                stack_.clear();
                break;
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
            case 0x0C00 | 34:  // hflex
            case 0x0C00 | 35:  // flex
            case 0x0C00 | 36:  // hflex1
            case 0x0C00 | 37:  // flex1
                if (!pen_.has_contour() || !flexes(op)) return false;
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

    // The operands of a curve operator as curves (and lines); false when
    // their count does not fit the operator.
    bool curves(int op) {
        const std::vector<double>& a = stack_;
        const std::size_t n = a.size();
        switch (op) {
        case 8:  // {dxa dya dxb dyb dxc dyc}+
            if (n == 0 || n % 6 != 0) return false;
            for (std::size_t i = 0; i < n; i += 6) curve(a[i], a[i + 1], a[i + 2], a[i + 3], a[i + 4], a[i + 5]);
            return true;
        case 24:  // {dxa dya dxb dyb dxc dyc}+ dxd dyd
            if (n < 8 || (n - 2) % 6 != 0) return false;
            for (std::size_t i = 0; i + 2 < n; i += 6) curve(a[i], a[i + 1], a[i + 2], a[i + 3], a[i + 4], a[i + 5]);
            line(a[n - 2], a[n - 1]);
            return true;
        case 25:  // {dxa dya}+ dxb dyb dxc dyc dxd dyd
            if (n < 8 || (n - 6) % 2 != 0) return false;
            for (std::size_t i = 0; i + 6 < n; i += 2) line(a[i], a[i + 1]);
            curve(a[n - 6], a[n - 5], a[n - 4], a[n - 3], a[n - 2], a[n - 1]);
            return true;
        case 26:  // dx1? {dya dxb dyb dyc}+
        case 27:  // dy1? {dxa dxb dyb dxc}+
        {
            if (n < 4 || (n % 4 != 0 && n % 4 != 1)) return false;
            std::size_t i = n % 4;
            double across = i == 1 ? a[0] : 0.0;
            for (; i < n; i += 4) {
                if (op == 26) {
                    curve(across, a[i], a[i + 1], a[i + 2], 0.0, a[i + 3]);
                } else {
                    curve(a[i], across, a[i + 1], a[i + 2], a[i + 3], 0.0);
                }
                across = 0.0;
            }
            return true;
        }
        default:  // 30, 31: curves that start vertical and horizontal in turn
        {
            if (n < 4 || (n % 4 != 0 && n % 4 != 1)) return false;
            bool horizontal = op == 31;
            for (std::size_t i = 0; i + 4 <= n; i += 4) {
                const double last = n - i == 5 ? a[n - 1] : 0.0;
                if (horizontal) {
                    curve(a[i], 0.0, a[i + 1], a[i + 2], last, a[i + 3]);
                } else {
                    curve(0.0, a[i], a[i + 1], a[i + 2], a[i + 3], last);
                }
                horizontal = !horizontal;
            }
            return true;
        }
        }
    }

    // A flex operator's two curves (drawn as curves whatever its depth
    // operand says); false when the operand count does not fit.
    bool flexes(int op) {
        const std::vector<double> a = stack_;
        switch (op & 0xFF) {
        case 35:  // dx1 dy1 ... dx6 dy6 fd
            if (a.size() != 13) return false;
            curve(a[0], a[1], a[2], a[3], a[4], a[5]);
            curve(a[6], a[7], a[8], a[9], a[10], a[11]);
            return true;
        case 34:  // dx1 dx2 dy2 dx3 dx4 dx5 dx6: back to the starting height
            if (a.size() != 7) return false;
            curve(a[0], 0.0, a[1], a[2], a[3], 0.0);
            curve(a[4], 0.0, a[5], -a[2], a[6], 0.0);
            return true;
        case 36:  // dx1 dy1 dx2 dy2 dx3 dx4 dx5 dy5 dx6: back to the starting height
            if (a.size() != 9) return false;
            curve(a[0], a[1], a[2], a[3], a[4], 0.0);
            curve(a[5], 0.0, a[6], a[7], a[8], -(a[1] + a[3] + a[7]));
            return true;
        default:  // 37, flex1: dx1 dy1 ... dx5 dy5 d6, d6 along the longer way
        {
            if (a.size() != 11) return false;
            const double dx = a[0] + a[2] + a[4] + a[6] + a[8];
            const double dy = a[1] + a[3] + a[5] + a[7] + a[9];
            const bool along_x = std::fabs(dx) > std::fabs(dy);
            curve(a[0], a[1], a[2], a[3], a[4], a[5]);
            curve(a[6], a[7], a[8], a[9], along_x ? a[10] : -dx, along_x ? -dy : a[10]);
            return true;
        }
        }
    }

    // The first stack-clearing operator may carry the advance width first.
    void take_width(bool present) {
        if (!width_taken_ && present && !stack_.empty()) stack_.erase(stack_.begin());
        width_taken_ = true;
    }

    void move(double dx, double dy) {
        stack_.clear();
        pen_.move(dx, dy);
    }

    void line(double dx, double dy) { pen_.line(dx, dy); }

    void curve(double dxa, double dya, double dxb, double dyb, double dxc, double dyc) {
        pen_.curve(dxa, dya, dxb, dyb, dxc, dyc);
    }

    const CffBytes& bytes_;
    const CffIndex* global_;
    const CffIndex* local_;
    std::vector<double> stack_;
    OutlinePen pen_;
    std::uint32_t stems_ = 0;
    std::uint32_t operations_ = 0;
    bool width_taken_ = false;
    bool ended_ = false;
};

}  // namespace

std::optional<std::vector<OutlineContour>> read_cff_outline(const CffBytes& program, const CffIndex* global_subrs,
                                                            const CffIndex* local_subrs,
                                                            std::string_view charstring) {
    OutlineReader reader(program, global_subrs, local_subrs);
    return reader.read(charstring);
}

}  // namespace zvk::font
