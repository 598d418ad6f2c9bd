#include "geometry/code_runs.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/ascii.h"
#include "base/text.h"
#include "geometry/glyph_classes.h"
#include "geometry/line_formula_pass.h"
#include "geometry/relation_chains.h"
#include "segment/font_names.h"
#include "segment/glyph_order.h"

namespace zvk::geometry {

namespace {

// Thresholds of which glyphs of a line form a run of code. Distances are
// in multiples of the line's body size s.
namespace thresholds {
// White between glyphs set tight against each other (multiples of s): the
// brackets and comma of a math face set against code (⟨key, value⟩), a
// formula set against a code run.
constexpr float kMaxTightGap = 0.2f;
}  // namespace thresholds

using Ids = std::vector<std::uint32_t>;

float left_edge(const Glyph& g) { return edge_min(gx(g), g.bbox[0]); }
float right_edge(const Glyph& g) { return edge_max(gx(g), g.bbox[2]); }

std::size_t ascii_letters(const Glyph& g) { return count_ascii_letters(text_of(g)); }

using Line = std::vector<const Glyph*>;

// How far the code face is followed past a run to see whether its word
// goes on over a line break: longer than any address.
constexpr std::size_t kMaxWordWalk = 512;

class CodeRuns : LineFormulaPass {
public:
    CodeRuns(std::span<const Glyph* const> glyphs, float s, FormulaGroups& groups)
        : LineFormulaPass(glyphs, s, groups) {}

    void run() {
        // Typewriter prose (a segment set mostly in the code face) is
        // translated as it reads; only code set among words of a text face
        // is held back.
        std::size_t code_letters = 0;
        std::size_t text_letters = 0;
        for (const Glyph* g : glyphs_) {
            if (is_code_face_glyph(*g)) {
                code_letters += ascii_letters(*g);
            } else if (!g->vertical && !math_font_(*g)) {
                text_letters += ascii_letters(*g);
            }
        }
        if (code_letters == 0) return;
        const bool prose = text_letters > code_letters;
        std::unordered_map<std::uint32_t, std::size_t> position;
        for (std::size_t i = 0; i < glyphs_.size(); ++i) position.emplace(glyphs_[i]->id, i);
        std::map<std::uint32_t, std::vector<const Glyph*>> pages;
        for (const Glyph* g : glyphs_) {
            if (!g->vertical) pages[g->page_index].push_back(g);
        }
        for (const auto& [page, list] : pages) {
            index_groups();
            const auto lines = formula_lines(list, s_, [this](const Glyph& g) { return grouped(g); });
            std::unordered_map<std::uint32_t, const Line*> line_of;
            for (const auto& [baseline, line] : lines) {
                for (const Glyph* g : line) line_of.emplace(g->id, &line);
            }
            for (const auto& [baseline, line] : lines) {
                for (const auto& run : scan_line(line, prose)) {
                    if (!broken_address(run, position, line_of)) join_run(line, run);
                }
            }
        }
    }

private:
    std::vector<std::vector<const Glyph*>> scan_line(const std::vector<const Glyph*>& line, bool prose) {
        const bool among_text = std::any_of(line.begin(), line.end(), [this](const Glyph* g) {
            return !is_code_face_glyph(*g) && !math_font_(*g) && ascii_letters(*g) > 0;
        });
        if (!among_text && !prose) return {};
        // Signs of a math face set tight against code (the brackets and
        // comma of ⟨key, value⟩) belong to its run: a code glyph after
        // them continues the run, and those before it open it.
        std::vector<std::vector<const Glyph*>> runs;
        std::vector<const Glyph*> signs;  // tight math signs since the last code glyph
        bool open = false;
        const auto tight = [this](const Glyph* a, const Glyph* b) {
            return left_edge(*b) - right_edge(*a) <= thresholds::kMaxTightGap * s_;
        };
        for (const Glyph* g : line) {
            if (is_code_face_glyph(*g)) {
                if (!signs.empty() && !tight(signs.back(), g)) signs.clear();
                if (!open) runs.emplace_back();
                runs.back().insert(runs.back().end(), signs.begin(), signs.end());
                signs.clear();
                runs.back().push_back(g);
                open = true;
            } else if (math_font_(*g) && !text_of(*g).empty()) {
                const Glyph* before = !signs.empty() ? signs.back() : open ? runs.back().back() : nullptr;
                if (before && !tight(before, g)) {
                    if (open) runs.back().insert(runs.back().end(), signs.begin(), signs.end());
                    signs.clear();
                    open = false;
                }
                signs.push_back(g);
            } else if (!text_of(*g).empty()) {
                if (open) runs.back().insert(runs.back().end(), signs.begin(), signs.end());
                signs.clear();
                open = false;
            }
        }
        if (open) runs.back().insert(runs.back().end(), signs.begin(), signs.end());
        return runs;
    }

    // A web address set in the code face and broken over lines is the
    // address rule's: it joins the pieces into one, which runs cut at each
    // line would part. The code-face glyphs next to the run in reading
    // order (blank ones passed over) hold its word wherever it goes on; one
    // of them on another line breaks the word there. An address whole on
    // its line is a run like any other, drawn back in its own face.
    bool broken_address(const std::vector<const Glyph*>& run,
                        const std::unordered_map<std::uint32_t, std::size_t>& position,
                        const std::unordered_map<std::uint32_t, const Line*>& line_of) const {
        const Glyph* first = nullptr;
        const Glyph* last = nullptr;
        for (const Glyph* g : run) {
            if (!is_code_face_glyph(*g)) continue;
            if (first == nullptr) first = g;
            last = g;
        }
        if (first == nullptr) return false;
        const auto line = [&line_of](const Glyph* g) {
            const auto it = line_of.find(g->id);
            return it == line_of.end() ? nullptr : it->second;
        };
        const Line* home = line(first);
        bool broken = false;
        std::vector<std::string_view> before;
        std::vector<std::string_view> after;
        // Walks from the glyph at `at` one way while the code face goes on.
        const auto walk = [&](std::size_t at, bool forward, std::vector<std::string_view>& pieces) {
            while (pieces.size() < kMaxWordWalk && (forward ? at + 1 < glyphs_.size() : at > 0)) {
                at = forward ? at + 1 : at - 1;
                const Glyph* g = glyphs_[at];
                if (text_of(*g).empty()) continue;
                if (!is_code_face_glyph(*g)) break;
                if (line(g) != home) broken = true;
                pieces.push_back(text_of(*g));
            }
        };
        const auto from = position.find(first->id);
        const auto to = position.find(last->id);
        if (from == position.end() || to == position.end()) return false;
        walk(from->second, false, before);
        walk(to->second, true, after);
        if (!broken) return false;
        std::string word;
        for (auto p = before.rbegin(); p != before.rend(); ++p) word += *p;
        for (const Glyph* g : run) {
            if (is_code_face_glyph(*g)) word += text_of(*g);
        }
        for (const std::string_view p : after) word += p;
        return word.find("://") != std::string::npos || word.find("www.") != std::string::npos;
    }

    // The run with the groups it holds a glyph of or touches on its line.
    void join_run(const std::vector<const Glyph*>& line, const std::vector<const Glyph*>& run) {
        index_groups();
        const float left = left_edge(*run.front());
        const float right = right_edge(*run.back());
        std::vector<std::size_t> touched;
        Ids fresh;
        for (const Glyph* g : run) {
            if (const std::optional<std::size_t> k = group_of(g->id)) {
                touched.push_back(*k);
            } else {
                fresh.push_back(g->id);
            }
        }
        for (const Glyph* g : line) {
            const std::optional<std::size_t> k = group_of(g->id);
            if (!k) continue;
            const bool before =
                right_edge(*g) <= left + 0.5f * s_ && left - right_edge(*g) <= thresholds::kMaxTightGap * s_;
            const bool after =
                left_edge(*g) >= right - 0.5f * s_ && left_edge(*g) - right <= thresholds::kMaxTightGap * s_;
            if (before || after) touched.push_back(*k);
        }
        join_formula_groups(groups_, std::move(touched), std::move(fresh));
    }

    MathFontNameTest math_font_;
};

}  // namespace

bool is_code_face_glyph(const Glyph& glyph) {
    return !glyph.vertical && !text_of(glyph).empty() && is_monospace_glyph(glyph);
}

void join_code_runs(std::span<const Glyph* const> glyphs, float size, FormulaGroups& groups) {
    CodeRuns(glyphs, size, groups).run();
}

}  // namespace zvk::geometry
