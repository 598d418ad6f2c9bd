// Chaining paragraphs across column and page breaks: the walk over the
// paragraphs in column order and the search for a continuation on the next
// page.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include "base/ascii.h"
#include "base/stable_sort.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/block_predicates.h"
#include "segment/captions.h"
#include "segment/glyph_order.h"
#include "segment/list_items.h"
#include "segment/paragraph_merge.h"
#include "segment/paragraphs.h"
#include "segment/text_predicates.h"

namespace zvk {

namespace {

// Thresholds of chaining a paragraph cut by a column or page break to its
// continuation. Distances are in points or in multiples of the glyph size
// ("OverSize"); counts in digits, characters, words or letters; ratios bare.
namespace thresholds {
// Text under this share of a size is smaller print (a footnote under its
// rule, a figure's small print) (ratio).
constexpr float kSmallerPrintRatio = 0.9f;
// A size under this share of another is set clearly below it: by more than
// a sixteenth (9 pt under 10 pt), not a tenth of a point off (ratio).
constexpr float kSetBelowRatio = 0.94f;
// A size within this share of another is set at it (9.96 pt and 10 pt).
constexpr float kSetAtShare = 0.02f;
// A reference label holds one to this many digits in square brackets ("[12]").
constexpr int kMaxReferenceLabelDigits = 3;
// A heading's trailing page number has one to this many digits.
constexpr int kMaxPageNumberDigits = 4;
// A section heading is at most this many characters long.
constexpr int kMaxHeadingChars = 90;
// A section heading's title holds at most this many words.
constexpr int kMaxHeadingPieces = 14;
// Body sizes are counted in tenths of a point.
constexpr float kTenthsPerPoint = 10.0f;
// A block is chained on at most this many times (blocks).
constexpr int kMaxChainMerges = 4;
// Lines whose left edges lie within this many points stand in one column;
// further right, a line may start the next column.
constexpr float kSameColumnPoints = 36.0f;
// The next column starts less than this many points right of the last line.
constexpr float kMaxNextColumnPoints = 360.0f;
// A paragraph starts at a column's left edge within this many points.
constexpr float kColumnStartPoints = 28.0f;
// The next column's first line stands this many sizes above the last line
// or more (it starts at the column's top).
constexpr float kMinColumnRiseOverSize = 8.0f;
// A caption beside a line shares its baseline within this many sizes...
constexpr float kCaptionBesideBaselineOverSize = 0.35f;
// ...and its size within this many sizes.
constexpr float kCaptionBesideSizeOverSize = 0.1f;
// Text below in the same column starts within this many sizes of the line's
// left edge.
constexpr float kMaxTextBelowIndentOverSize = 12.0f;
// A body paragraph in the next column holds this many letters or more.
constexpr int kMinBodyLetters = 40;
// An item's next line is set at most this many times its size (ratio).
constexpr float kMaxItemGrowthRatio = 1.2f;
// An item's lines differ in size by at most this many sizes.
constexpr float kMaxItemSizeDiffOverSize = 0.35f;
// An item's next line is indented by at most this many sizes.
constexpr float kMaxItemIndentOverSize = 4.0f;
// A line set off from its column's left edge by this many sizes or more
// stands apart from the text (centred, or pushed to the right edge like an
// equation number); a paragraph's first line is indented by one or two, a
// list item's run-on line by up to three or so.
constexpr float kMinDisplayInsetOverSize = 4.0f;
// Pieces of one display row (a formula, its number, its label) share a
// baseline within this many sizes.
constexpr float kDisplayRowBaselineOverSize = 0.35f;
// The column's edge beside a line is read from this many nearest lines of
// body text over it (lines).
constexpr std::size_t kColumnEdgeLines = 3;
// A formula set in the text's face holds no run of this many ASCII letters
// (a word of the sentence) (letters).
constexpr int kMinWordLetters = 3;
}  // namespace thresholds


constexpr std::uint32_t kLastPage = std::numeric_limits<std::uint32_t>::max();

float own_size(float size) { return edge_max(size, 1.0f); }

// A block under L in L's column set clearly smaller than L's last line (a
// footnote under its rule, a figure's small print) is no text of the column
// going on below L: it leaves L free to run on into the next column or page,
// where L's sentence goes on, and is not taken for L's end itself.
bool is_smaller_print_size(float size, float smaller) { return smaller < thresholds::kSmallerPrintRatio * own_size(size); }
bool is_smaller_print(const TextLine& last, const TextLine& first) {
    return is_smaller_print_size(last.size, first.size);
}
bool same_size(float a, float b) { return !is_smaller_print_size(a, b) && !is_smaller_print_size(b, a); }
// `smaller` is set clearly under `size`: by more than a sixteenth (9 pt
// under 10 pt), not a size a tenth of a point off.
bool is_set_below(float size, float smaller) { return smaller < thresholds::kSetBelowRatio * own_size(size); }
// `other` is set at `size`, within a fiftieth of it (9.96 pt and 10 pt).
bool is_set_at(float size, float other) { return std::fabs(other - size) <= thresholds::kSetAtShare * own_size(size); }

std::size_t count_block_letters(std::span<const TextLine> lines) {
    std::size_t letters = 0;
    for (const TextLine& line : lines) letters += count_letters(line.text);
    return letters;
}

// The text opens a list entry: an item label ("1)", "2.", "(3)", a bullet)
// or a reference label of one to three digits in square brackets ("[12]")
// before more text.
bool opens_list_entry(std::string_view text) {
    if (item_label_length(text)) return true;
    const std::string_view t = trim_leading_white_space(text);
    if (!t.starts_with('[')) return false;
    std::size_t digits = 0;
    while (1 + digits < t.size() && is_ascii_digit(static_cast<unsigned char>(t[1 + digits]))) ++digits;
    if (digits < 1 || digits > thresholds::kMaxReferenceLabelDigits || 1 + digits >= t.size() || t[1 + digits] != ']') return false;
    return !trim_white_space(t.substr(2 + digits)).empty();
}

// A one- or two-line candidate that the search may step over: a bare section
// number, a publication note or a short sub-numbered heading, once a trailing
// page number is taken off.
bool is_passable_furniture(const ParagraphGroup& candidate) {
    if (candidate.size() == 1 && is_bare_section_number(candidate.front().text)) return true;
    std::string joined;
    for (const TextLine& line : candidate) {
        std::string_view t = trim_white_space(line.text);
        if (t.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += t;
    }
    std::string_view text = trim_trailing_white_space(joined);
    std::size_t digits = 0;
    while (digits < text.size() && is_ascii_digit(static_cast<unsigned char>(text[text.size() - 1 - digits]))) ++digits;
    if (digits >= 1 && digits <= thresholds::kMaxPageNumberDigits && digits < text.size()) {
        const char before = text[text.size() - 1 - digits];
        if (before == '\t' || before == '\n' || before == '\f' || before == '\r' || before == ' ') {
            text = trim_trailing_white_space(text.substr(0, text.size() - digits));
        }
    }
    std::size_t characters = 0;
    for (auto step : Utf8Range(text)) {
        (void)step;
        ++characters;
    }
    if (characters > thresholds::kMaxHeadingChars || ends_sentence(text)) return false;
    if (is_publication_note(text)) return true;
    auto split = split_section_number(text);
    if (!split || !split->has_sub_number) return false;
    std::size_t pieces = 1;
    for (auto step : Utf8Range(split->rest)) {
        if (is_unicode_white_space(step.scalar)) ++pieces;
        if (step.scalar == ',' || step.scalar == ':' || step.scalar == ';') return false;
    }
    return pieces <= thresholds::kMaxHeadingPieces;
}

// Digits and white space only (a page number, a lone count): no line of
// the page's text.
bool is_digits_only(std::string_view text) {
    for (const Utf8Step step : Utf8Range(text)) {
        if (!is_ascii_digit(step.scalar) && !is_unicode_white_space(step.scalar)) return false;
    }
    return true;
}

// A formula set in the text's own face, as word processors set one: a
// relation sign (= < > ≤ ≥ ≠ ≈ ≡ ∝ ∈ → ⇒ ⇔) and no word of the sentence,
// only letters standing alone or in pairs ("u*(t) = – ∆ *(t)x(t)", "τ=t").
bool reads_as_formula(std::string_view text) {
    bool relation = false;
    int run = 0;
    for (const Utf8Step step : Utf8Range(text)) {
        switch (step.scalar) {
        case U'=': case U'<': case U'>': case 0x2264: case 0x2265: case 0x2260: case 0x2248: case 0x2261:
        case 0x221D: case 0x2208: case 0x2192: case 0x21D2: case 0x21D4:
            relation = true;
            break;
        default:
            break;
        }
        run = is_ascii_letter(step.scalar) ? run + 1 : 0;
        if (run >= thresholds::kMinWordLetters) return false;
    }
    return relation;
}

// A piece of a display row: a formula (math_line, or one in the text's
// face) or an equation number.
bool is_display_piece(const TextLine& line) {
    return math_line(line.glyphs) || reads_as_formula(line.text) || is_equation_number_text(line.text);
}

// The text's last word, after white space, is an equation number: a
// formula with its number on one line ("u = v (3)").
bool ends_with_equation_number(std::string_view text) {
    const std::string_view t = trim_trailing_white_space(text);
    std::size_t start = t.size();
    while (start > 0 && t[start - 1] != ' ' && t[start - 1] != '\t') --start;
    return start > 0 && is_equation_number_text(t.substr(start));
}

// What the walk asks of each paragraph again and again, worked out once.
struct ParagraphFacts {
    bool furniture = true;  // no lines, or a first line that is page furniture
    bool substantial = false;
    bool body_like = false;
    bool counted = false;
    std::size_t letters = 0;
};

// Paragraph indices by the page of their first lines, in list order; with the
// whole-document scan, all of them for every page. A paragraph once chained
// is closed and skipped from then on, so that a page of thousands of lines,
// chained from the top down, is not walked again from its top at each step.
class ParagraphsByPage {
public:
    // Only the paragraphs for which `keep` holds.
    template <typename Keep>
    ParagraphsByPage(const std::vector<ParagraphGroup>& paragraphs, PageScan scan, Keep&& keep)
        : scan_(scan), bucket_of_(paragraphs.size(), kNone), position_of_(paragraphs.size(), 0) {
        for (std::size_t j = 0; j < paragraphs.size(); ++j) {
            if (paragraphs[j].empty() || !keep(j)) continue;
            std::size_t b = 0;
            if (scan == PageScan::buckets) {
                auto [it, inserted] = page_bucket_.emplace(paragraphs[j].front().page_index, buckets_.size());
                if (inserted) buckets_.emplace_back();
                b = it->second;
            } else if (buckets_.empty()) {
                buckets_.emplace_back();
            }
            bucket_of_[j] = b;
            position_of_[j] = buckets_[b].items.size();
            buckets_[b].items.push_back(j);
        }
        for (Bucket& bucket : buckets_) {
            bucket.next_open.resize(bucket.items.size() + 1);
            for (std::size_t k = 0; k < bucket.next_open.size(); ++k) bucket.next_open[k] = k;
        }
    }

    void close(std::size_t j) {
        if (bucket_of_[j] == kNone) return;
        Bucket& bucket = buckets_[bucket_of_[j]];
        bucket.next_open[position_of_[j]] = position_of_[j] + 1;
    }

    // Calls visit(j) for the open paragraphs on `page` (every open one with
    // the whole-document scan) in list order until it returns true; tells
    // whether it did.
    template <typename Visit>
    bool any_open(std::uint32_t page, Visit&& visit) {
        Bucket* bucket = nullptr;
        if (scan_ == PageScan::whole_document) {
            if (!buckets_.empty()) bucket = &buckets_.front();
        } else if (auto it = page_bucket_.find(page); it != page_bucket_.end()) {
            bucket = &buckets_[it->second];
        }
        if (bucket == nullptr) return false;
        for (std::size_t k = bucket->first_open(0); k < bucket->items.size(); k = bucket->first_open(k + 1)) {
            if (visit(bucket->items[k])) return true;
        }
        return false;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    struct Bucket {
        std::vector<std::size_t> items;
        // Union-find over positions: the first open position at or after k
        // (items.size() when none), with paths halved as they are walked.
        std::vector<std::size_t> next_open;
        std::size_t first_open(std::size_t k) {
            while (next_open[k] != k) {
                next_open[k] = next_open[next_open[k]];
                k = next_open[k];
            }
            return k;
        }
    };

    PageScan scan_;
    std::map<std::uint32_t, std::size_t> page_bucket_;
    std::vector<Bucket> buckets_;
    std::vector<std::size_t> bucket_of_;
    std::vector<std::size_t> position_of_;
};

class Chainer {
public:
    Chainer(const std::vector<ParagraphGroup>& paragraphs, const std::map<std::uint32_t, float>& bottom,
            PageScan scan)
        : paragraphs_(paragraphs),
          bottom_(bottom),
          facts_(facts_of(paragraphs)),
          // Furniture is never a target: no index holds it. The tests below
          // and beside a line read only substantial targets, the column
          // searches only counted ones: a page of thousands of short table
          // cells gives them nothing to walk.
          targets_(paragraphs, scan, [this](std::size_t j) { return !facts_[j].furniture; }),
          substantial_(paragraphs, scan,
                       [this](std::size_t j) { return !facts_[j].furniture && facts_[j].substantial; }),
          counted_(paragraphs, scan, [this](std::size_t j) { return !facts_[j].furniture && facts_[j].counted; }),
          visited_(paragraphs.size(), 0) {
        // Each page's body size: the size (to a tenth) most of its lines have.
        std::map<std::uint32_t, std::map<std::int64_t, std::size_t>> sizes;
        for (std::size_t j = 0; j < paragraphs.size(); ++j) {
            for (const TextLine& line : paragraphs[j]) {
                std::vector<std::size_t>& on_page = paragraphs_on_page_[line.page_index];
                if (on_page.empty() || on_page.back() != j) on_page.push_back(j);
                if (std::isfinite(line.size)) ++sizes[line.page_index][std::llround(line.size * thresholds::kTenthsPerPoint)];
                if (!std::isnan(line.y) && !is_narrow_page_number(line) && !is_digits_only(line.text)) {
                    auto [it, inserted] = text_bottom_.emplace(line.page_index, line.y);
                    if (!inserted) it->second = edge_min(it->second, line.y);
                }
            }
        }
        for (const auto& [page, counts] : sizes) {
            std::int64_t best = 0;
            std::size_t most = 0;
            for (const auto& [tenths, n] : counts) {
                if (n > most) {
                    most = n;
                    best = tenths;
                }
            }
            page_body_size_[page] = static_cast<float>(best) / thresholds::kTenthsPerPoint;
        }
    }

    std::vector<ChainedBlock> run() {
        std::vector<ChainedBlock> blocks;
        for (std::size_t i = 0; i < paragraphs_.size(); ++i) {
            if (visited_[i]) continue;
            visit(i);
            if (paragraphs_[i].empty()) continue;
            ChainedBlock block = paragraphs_[i];
            for (int merges = 0; merges < thresholds::kMaxChainMerges; ++merges) {
                if (ends_below_body_bottom(block.back()) || is_note_under_column(block) || display_below(block)) {
                    break;
                }
                std::optional<std::size_t> next = next_column(block);
                if (!next) {
                    if (ends_above_body_bottom(block.back()) &&
                        !(is_substantial_block(block) && only_smaller_print_below(block.back()))) {
                        break;
                    }
                    next = next_page(block);
                }
                if (!next || ends_in_display(block)) break;
                visit(*next);
                block.insert(block.end(), paragraphs_[*next].begin(), paragraphs_[*next].end());
            }
            blocks.push_back(std::move(block));
        }
        return blocks;
    }

private:
    bool is_target(std::size_t j) const { return !visited_[j] && !facts_[j].furniture; }
    void visit(std::size_t j) {
        visited_[j] = 1;
        targets_.close(j);
        substantial_.close(j);
        counted_.close(j);
    }

    static std::vector<ParagraphFacts> facts_of(const std::vector<ParagraphGroup>& paragraphs) {
        std::vector<ParagraphFacts> facts;
        facts.reserve(paragraphs.size());
        for (const ParagraphGroup& p : paragraphs) {
            ParagraphFacts f;
            if (!p.empty()) {
                f.furniture = is_non_body_line(p.front());
                f.substantial = is_substantial_block(p);
                f.body_like = is_body_like(p);
                f.counted = is_counted_target(p);
                f.letters = count_block_letters(p);
            }
            facts.push_back(f);
        }
        return facts;
    }

    // The target at the top of the next column of L's page that L's
    // sentence runs on into; none also when L's column goes on below it.
    std::optional<std::size_t> next_column(const ChainedBlock& block) {
        const TextLine& last = block.back();
        const bool substantial_block = is_substantial_block(block);
        const std::uint32_t page = last.page_index;
        auto on_last_page = [&](std::size_t j) {
            return is_target(j) && paragraphs_[j].front().page_index == last.page_index;
        };
        // Under a paragraph, print set smaller than its lines by more than a
        // sixteenth, though not by the tenth the test above asks for (a
        // reference list at 9 pt under 10 pt body text), is no text of L's
        // column going on either, once the next column's first line, in L's
        // own size, shows that L's text goes on there. Counted by lines, such
        // a list (its entries cut into many short lines) can outnumber the
        // body text of its page, so L's own size is the measure, not the
        // page's most common one.
        bool below_body_only = false;
        const bool text_below = substantial_.any_open(page, [&](std::size_t j) {
            if (!on_last_page(j)) return false;
            const TextLine& f = paragraphs_[j].front();
            if (!(std::fabs(f.x0 - last.x0) <= thresholds::kSameColumnPoints && f.y < last.y - 0.5f && facts_[j].substantial)) return false;
            if (substantial_block && is_smaller_print(last, f)) return false;
            if (substantial_block && is_set_below(last.size, f.size)) {
                below_body_only = true;
                return false;
            }
            return true;
        });
        if (text_below) return std::nullopt;
        // A list entry's run-on line stands under its entry, in its column:
        // while the column goes on under an entry at its size (a run-on line,
        // the next entries, however short), the next column's first line
        // goes on with none of them.
        const bool entry = std::any_of(block.begin(), block.end(), [&](const TextLine& line) {
            return line.page_index == page && std::fabs(line.x0 - last.x0) <= thresholds::kSameColumnPoints && opens_list_entry(line.text);
        });
        if (entry && targets_.any_open(page, [&](std::size_t j) {
                if (!on_last_page(j)) return false;
                const TextLine& f = paragraphs_[j].front();
                return std::fabs(f.x0 - last.x0) <= thresholds::kSameColumnPoints && f.y < last.y - 0.5f && !is_smaller_print(last, f);
            })) {
            return std::nullopt;
        }
        // The next column starts right of L's own column: past the right edge
        // of the block's lines in L's column. Without this, the centred
        // title and author lines of a first page, which start between the
        // two columns, pull the median into the middle of the page, and the
        // foot of the left column misses the top of the right one.
        float column_right = last.x1;
        for (const TextLine& line : block) {
            if (line.page_index == page && std::fabs(line.x0 - last.x0) <= thresholds::kSameColumnPoints) {
                column_right = edge_max(column_right, line.x1);
            }
        }
        auto in_next_column = [&](const TextLine& f) {
            return last.x0 + thresholds::kSameColumnPoints < f.x0 && f.x0 < last.x0 + thresholds::kMaxNextColumnPoints && !(f.x0 < column_right);
        };
        std::vector<float> starts;
        counted_.any_open(page, [&](std::size_t j) {
            if (on_last_page(j) && facts_[j].counted && in_next_column(paragraphs_[j].front())) {
                starts.push_back(paragraphs_[j].front().x0);
            }
            return false;
        });
        if (starts.empty()) return std::nullopt;
        stable_merge_sort(starts, [](float a, float b) { return total_order_key(a) < total_order_key(b); });
        const float column = starts[starts.size() / 2];
        // Only counted targets: a one-line running head at the top of the
        // column ("CHARLES") is no paragraph to run on into, and would hide
        // the one below it.
        std::optional<std::size_t> best;
        counted_.any_open(page, [&](std::size_t j) {
            if (!on_last_page(j) || !facts_[j].counted) return false;
            const TextLine& f = paragraphs_[j].front();
            if (!(std::fabs(f.x0 - column) <= thresholds::kColumnStartPoints)) return false;
            // A caption's second column heads no column of body text.
            if (continues_caption_beside(f)) return false;
            if (!best || total_order_key(f.y) > total_order_key(paragraphs_[*best].front().y)) best = j;
            return false;
        });
        if (!best) return std::nullopt;
        const TextLine& first = paragraphs_[*best].front();
        if (last.toc_trimmed) return std::nullopt;
        if (starts_with_licensed_to(last.text) || starts_with_licensed_to(first.text)) return std::nullopt;
        if (is_narrow_page_number(last) || is_narrow_page_number(first)) return std::nullopt;
        if (!in_next_column(first)) return std::nullopt;
        if (!(first.y >= last.y + thresholds::kMinColumnRiseOverSize * pair_size(last.size, first.size))) return std::nullopt;
        if (!facts_[*best].body_like) return std::nullopt;
        if (below_body_only && !is_set_at(last.size, first.size)) return std::nullopt;
        if (!continues_across_break(last, first)) return std::nullopt;
        if (column_runs_past(last, first)) return std::nullopt;
        return best;
    }

    // F stands level with the first line of a figure or table caption to
    // its left, at its size (baselines within 0.35 and sizes within 0.1 of
    // the size): the caption set in two columns goes on there, and the foot
    // of a body column runs on into the body text below it instead.
    bool continues_caption_beside(const TextLine& f) const {
        auto page = paragraphs_on_page_.find(f.page_index);
        if (page == paragraphs_on_page_.end()) return false;
        for (const std::size_t j : page->second) {
            if (paragraphs_[j].empty()) continue;
            const TextLine& c = paragraphs_[j].front();
            if (c.page_index != f.page_index || !caption_kind(c.text) || !(c.x1 < f.x0)) continue;
            const float s = pair_size(c.size, f.size);
            if (std::fabs(c.y - f.y) <= thresholds::kCaptionBesideBaselineOverSize * s && std::fabs(c.size - f.size) <= thresholds::kCaptionBesideSizeOverSize * s) return true;
        }
        return false;
    }

    // Most lines of L's column (starting where L starts) between L's
    // baseline and F's reach past F's left edge: F stands inside L's column,
    // beside its lines, and is no next column. An author line cut in two
    // ("A. Author1,2" | "and B. Author3,4") leaves its right piece as a
    // group of its own at the top of the column, right of the foot of a
    // short last paragraph (a preprint's one-line archive identifier on its
    // front page), where it looks like the next column's head. Most, not one: a line of the left
    // column that took in a heading of the right one reaches past the right
    // column's edge too.
    bool column_runs_past(const TextLine& last, const TextLine& first) const {
        auto page = paragraphs_on_page_.find(last.page_index);
        if (page == paragraphs_on_page_.end()) return false;
        std::size_t lines = 0;
        std::size_t past = 0;
        for (const std::size_t j : page->second) {
            for (const TextLine& line : paragraphs_[j]) {
                if (line.page_index != last.page_index || !(std::fabs(line.x0 - last.x0) <= thresholds::kSameColumnPoints)) continue;
                if (!(line.y >= last.y - 0.5f && line.y <= first.y + 0.5f)) continue;
                ++lines;
                if (line.x1 > first.x0 + 0.5f) ++past;
            }
        }
        return 2 * past > lines;
    }

    // The block ends more than two sizes above the lowest body baseline of
    // its page: what follows on the next page is not its continuation. A
    // page without body text (a figure page under its running head) has
    // its lowest line of text instead, a page number aside: the head over
    // the figure does not run on into the first text of the next page (a
    // table's note that opens in lower case), as the caption under it shows.
    bool ends_above_body_bottom(const TextLine& last) const {
        auto it = bottom_.find(last.page_index);
        if (it == bottom_.end()) {
            it = text_bottom_.find(last.page_index);
            if (it == text_bottom_.end()) return false;
        }
        return it->second + 2.0f * own_size(last.size) < last.y;
    }

    // The block is a note under its column's text: set smaller than its
    // page's body text, and the nearest line over it in its column in
    // another size than the block's is body text of a paragraph of some
    // length (a heading over a list in small print makes no note of it). A
    // note goes on under the next column's text or the next page's, never in
    // it.
    bool is_note_under_column(const ChainedBlock& block) const {
        const TextLine& first = block.front();
        auto body = page_body_size_.find(first.page_index);
        if (body == page_body_size_.end() || !is_smaller_print_size(body->second, first.size)) return false;
        auto page = paragraphs_on_page_.find(first.page_index);
        if (page == paragraphs_on_page_.end()) return false;
        const TextLine* nearest = nullptr;
        bool nearest_substantial = false;
        for (const std::size_t j : page->second) {
            for (const TextLine& line : paragraphs_[j]) {
                if (line.page_index != first.page_index || !(std::fabs(line.x0 - first.x0) <= thresholds::kSameColumnPoints)) continue;
                if (!(line.y > first.y + 0.5f) || same_size(line.size, first.size)) continue;
                if (nearest == nullptr || line.y < nearest->y) {
                    nearest = &line;
                    nearest_substantial = !facts_[j].furniture && facts_[j].substantial;
                }
            }
        }
        return nearest != nullptr && nearest_substantial && same_size(nearest->size, body->second);
    }

    // Under L in L's column stands text of some length, and all of it is
    // smaller print (footnotes): the column's own text ends with L, though
    // the lowest baseline of the page is a note's. A folio is no such text.
    bool only_smaller_print_below(const TextLine& last) const {
        auto page = paragraphs_on_page_.find(last.page_index);
        if (page == paragraphs_on_page_.end()) return false;
        bool below = false;
        for (const std::size_t j : page->second) {
            if (facts_[j].furniture || !facts_[j].substantial) continue;
            for (const TextLine& line : paragraphs_[j]) {
                if (line.page_index != last.page_index || !(std::fabs(line.x0 - last.x0) <= thresholds::kSameColumnPoints)) continue;
                if (!(line.y < last.y - 0.5f)) continue;
                if (!is_smaller_print(last, line)) return false;
                below = true;
            }
        }
        return below;
    }

    // Under L, inside the span of the block's lines in L's column, stands a
    // short piece at L's size or larger that is no page furniture: a display
    // formula, its equation number. L's text stops above it, and what the
    // next column or page starts with follows the display, not L: chained,
    // that text would be drawn before the display, and the display's own
    // glyphs would move with it to L's column or page.
    bool display_below(const ChainedBlock& block) const {
        const TextLine& last = block.back();
        auto page = paragraphs_on_page_.find(last.page_index);
        if (page == paragraphs_on_page_.end()) return false;
        float left = last.x0;
        float right = last.x1;
        for (const TextLine& line : block) {
            if (line.page_index == last.page_index && std::fabs(line.x0 - last.x0) <= thresholds::kSameColumnPoints) {
                left = edge_min(left, line.x0);
                right = edge_max(right, line.x1);
            }
        }
        const float slack = own_size(last.size);
        for (const std::size_t j : page->second) {
            if (facts_[j].furniture || facts_[j].substantial) continue;
            for (const TextLine& line : paragraphs_[j]) {
                if (line.page_index != last.page_index || !(line.y < last.y - 0.5f)) continue;
                if (is_smaller_print(last, line)) continue;
                if (line.x0 >= left - slack && line.x1 <= right + slack) return true;
            }
        }
        return false;
    }

    // The block ends with a piece of a display: its last line L stands set
    // off in its column, four sizes or more right of the left edge of the
    // body text around it (the nearest line of a substantial paragraph over
    // L's left edge, above or below), and L, or a line beside it on its
    // baseline within that text's column, is a formula or an equation number
    // ("(3)"), or L ends with an equation number. A display set in the
    // text's own faces (a word processor's formula, a label "(transitivity)"
    // beside one) reads as words, and its last piece, at a column's foot or
    // with the text going on beneath it at the column's real edge, took the
    // lower-case head of the next column or page: the text there goes on
    // after the display, and drawn with it, the display's glyphs would move
    // with the translation. A display of prose (a quoted sentence set
    // centred) holds no formula and runs on as before.
    bool ends_in_display(const ChainedBlock& block) const {
        const TextLine& last = block.back();
        auto page = paragraphs_on_page_.find(last.page_index);
        if (page == paragraphs_on_page_.end()) return false;
        const float s = own_size(last.size);
        // The nearest lines of body text over L's left edge, nearest first;
        // of them, the one starting furthest right gives the column's edge,
        // so that one line run across both columns cannot stand for it.
        std::vector<const TextLine*> near;
        for (const std::size_t j : page->second) {
            if (facts_[j].furniture || !facts_[j].substantial) continue;
            for (const TextLine& line : paragraphs_[j]) {
                if (line.page_index != last.page_index || !(line.x0 <= last.x0 && last.x0 < line.x1)) continue;
                if (!(std::fabs(line.y - last.y) > thresholds::kDisplayRowBaselineOverSize * s) || is_display_piece(line)) continue;
                near.push_back(&line);
                stable_merge_sort(near, [&](const TextLine* a, const TextLine* b) {
                    return total_order_key(std::fabs(a->y - last.y)) < total_order_key(std::fabs(b->y - last.y));
                });
                if (near.size() > thresholds::kColumnEdgeLines) near.pop_back();
            }
        }
        const TextLine* body = nullptr;
        for (const TextLine* line : near) {
            if (body == nullptr || line->x0 > body->x0) body = line;
        }
        if (body == nullptr || !(last.x0 - body->x0 >= thresholds::kMinDisplayInsetOverSize * s)) return false;
        if (is_display_piece(last) || ends_with_equation_number(last.text)) return true;
        // The column reaches as far right as the longest line of body text
        // starting where that line starts (the nearest may be a short last
        // line, and an equation number stands at the column's right edge).
        float right = body->x1;
        for (const std::size_t j : page->second) {
            if (facts_[j].furniture || !facts_[j].substantial) continue;
            for (const TextLine& line : paragraphs_[j]) {
                if (line.page_index == last.page_index && std::fabs(line.x0 - body->x0) <= thresholds::kSameColumnPoints) {
                    right = edge_max(right, line.x1);
                }
            }
        }
        for (const std::size_t j : page->second) {
            for (const TextLine& line : paragraphs_[j]) {
                // L's own line among them is no piece: it was asked above.
                if (line.page_index != last.page_index) continue;
                if (!(std::fabs(line.y - last.y) <= thresholds::kDisplayRowBaselineOverSize * s)) continue;
                if (!(line.x0 >= body->x0 - s && line.x1 <= right + s)) continue;
                if (is_display_piece(line)) return true;
            }
        }
        return false;
    }

    // The block ends more than two sizes below the lowest body baseline of
    // its page: a running line at the page foot (a journal footer, a venue
    // note) that reads as an unfinished sentence. Body paragraphs reach no
    // lower than that baseline, so nothing there runs on into the next column
    // or page; a short last line just under the body text still may.
    bool ends_below_body_bottom(const TextLine& last) const {
        auto it = bottom_.find(last.page_index);
        return it != bottom_.end() && last.y < it->second - 2.0f * own_size(last.size);
    }

    std::optional<std::size_t> next_page(const ChainedBlock& block) {
        const TextLine& last = block.back();
        const bool substantial_block = is_substantial_block(block);
        const float s = own_size(last.size);
        // L's column ends at the right edge of the block's lines in it: a
        // paragraph starting left of that (a table row in L's own column,
        // indented past L's left edge) stands in no next column.
        float column_right = last.x1;
        for (const TextLine& line : block) {
            if (line.page_index == last.page_index && std::fabs(line.x0 - last.x0) <= thresholds::kSameColumnPoints) {
                column_right = edge_max(column_right, line.x1);
            }
        }
        // Both vetoes need a substantial target (40 letters make one).
        const bool vetoed = substantial_.any_open(last.page_index, [&](std::size_t j) {
            if (!is_target(j) || paragraphs_[j].front().page_index != last.page_index) return false;
            const TextLine& f = paragraphs_[j].front();
            if (!(last.x0 + thresholds::kSameColumnPoints < f.x0 && f.x0 < last.x0 + thresholds::kMaxNextColumnPoints) || f.x0 < column_right) {
                // More text below in this column.
                return std::fabs(f.x0 - last.x0) <= thresholds::kMaxTextBelowIndentOverSize * s && f.y < last.y - 0.5f && facts_[j].substantial &&
                       !(substantial_block && is_smaller_print(last, f));
            }
            // A body paragraph in the next column of this page.
            return facts_[j].body_like && facts_[j].letters >= thresholds::kMinBodyLetters;
        });
        if (vetoed || last.page_index == kLastPage) return std::nullopt;
        const std::uint32_t page = last.page_index + 1;
        std::vector<std::size_t> candidates;
        targets_.any_open(page, [&](std::size_t j) {
            if (is_target(j) && paragraphs_[j].front().page_index == page) candidates.push_back(j);
            return false;
        });
        if (candidates.empty()) return std::nullopt;

        // The first column of the next page, top down, whatever the column
        // of L: the foot of a right column goes on at the top of the next
        // page's left column. Its head is the top of the column of the
        // first counted candidate in column order, so a running head or
        // folio cannot stand for it, nor, on a page set flush right, the
        // line that starts furthest left far down the page (a long address
        // in a list under the text that goes on at the top).
        std::optional<float> first_column;
        bool counted_to_the_left = false;
        for (std::size_t j : candidates) {
            if (!facts_[j].counted) continue;
            const float x0 = paragraphs_[j].front().x0;
            if (!first_column) first_column = column_top(paragraphs_[j].front()).x0;
            if (x0 < last.x0 - thresholds::kSameColumnPoints) counted_to_the_left = true;
        }
        if (first_column) {
            std::vector<ContinuationCandidate> set;
            for (std::size_t j : candidates) {
                const TextLine& f = paragraphs_[j].front();
                if (std::fabs(f.x0 - *first_column) <= thresholds::kColumnStartPoints) set.push_back({j, f.y});
            }
            sort_continuation_candidates_top_down(set);
            if (auto found = find_continuation_block(block, paragraphs_, set, true)) return found;
        }
        // L's own column on the next page, unless body text of the next
        // page lies further left: then the first column was the place.
        if (counted_to_the_left) return std::nullopt;
        std::vector<ContinuationCandidate> set;
        for (std::size_t j : candidates) {
            const TextLine& f = paragraphs_[j].front();
            if (std::fabs(f.x0 - last.x0) <= thresholds::kSameColumnPoints) set.push_back({j, f.y});
        }
        sort_continuation_candidates_top_down(set);
        return find_continuation_block(block, paragraphs_, set, false);
    }

    // The highest line of text of some length on F's page that stands
    // above F over some part of F's width (F itself when none does): the
    // top of F's column, chained already or not. A running head, a folio or
    // a figure's labels over the column are short and do not count; a
    // paragraph or a long line does.
    const TextLine& column_top(const TextLine& f) const {
        const TextLine* top = &f;
        auto page = paragraphs_on_page_.find(f.page_index);
        if (page == paragraphs_on_page_.end()) return f;
        for (const std::size_t j : page->second) {
            if (facts_[j].furniture || !facts_[j].substantial) continue;
            for (const TextLine& line : paragraphs_[j]) {
                if (line.page_index != f.page_index || !(line.y > top->y + 0.5f)) continue;
                if (line.x0 < f.x1 && f.x0 < line.x1) top = &line;
            }
        }
        return *top;
    }

    const std::vector<ParagraphGroup>& paragraphs_;
    const std::map<std::uint32_t, float>& bottom_;
    std::vector<ParagraphFacts> facts_;
    ParagraphsByPage targets_;
    ParagraphsByPage substantial_;
    ParagraphsByPage counted_;
    std::vector<char> visited_;
    // Every paragraph with a line on the page, in list order (a chained one
    // too: the lines of L's column above L are such).
    std::map<std::uint32_t, std::vector<std::size_t>> paragraphs_on_page_;
    std::map<std::uint32_t, float> page_body_size_;
    // Each page's lowest baseline of any line but a page number.
    std::map<std::uint32_t, float> text_bottom_;
};

}  // namespace

std::optional<std::size_t> find_continuation_block(std::span<const TextLine> block,
                                                   const std::vector<ParagraphGroup>& paragraphs,
                                                   std::span<const ContinuationCandidate> candidates,
                                                   bool lower_case_leaves_column) {
    if (block.empty()) return std::nullopt;
    const TextLine& last = block.back();
    // A licence stamp links nothing; the search may still step over
    // furniture after it, but finds nothing to accept.
    const bool accepts_any = !starts_with_licensed_to(last.text) && !is_narrow_page_number(last) &&
                             last.page_index != kLastPage && !last.toc_trimmed;
    const bool hyphen = hyphen_end(last.text).has_value();
    std::optional<bool> block_centred;
    bool bulleted = false;
    for (const TextLine& line : block) bulleted = bulleted || starts_with_bullet(line.text);

    auto accepts = [&](const ParagraphGroup& candidate) {
        if (!accepts_any || candidate.empty()) return false;
        const TextLine& first = candidate.front();
        if (first.page_index != last.page_index + 1) return false;
        if (last.cell_break_below || first.cell_break_above) return false;
        if (!block_centred) block_centred = is_centered_comma_block(block);
        if (*block_centred || is_centered_comma_block(candidate)) return false;
        std::string_view t = trim_leading_white_space(first.text);
        const bool lower = starts_with_ascii_lowercase(t);
        if (!((hyphen || lower_case_leaves_column) && lower) && std::fabs(last.x0 - first.x0) > thresholds::kSameColumnPoints) return false;
        if (continues_across_break(last, first)) return true;
        // A list item goes on in plain text below the item's own left edge.
        if (!bulleted) return false;
        if (starts_with_bullet(first.text) || ends_sentence(last.text) || hyphen) return false;
        if (last.text.find("://") != std::string::npos || last.text.find("www.") != std::string::npos) return false;
        if (first.size > thresholds::kMaxItemGrowthRatio * last.size) return false;
        const float q = pair_size(last.size, first.size);
        if (std::fabs(last.size - first.size) > thresholds::kMaxItemSizeDiffOverSize * q) return false;
        float v = std::numeric_limits<float>::quiet_NaN();
        for (const TextLine& line : block) v = edge_min(v, line.x0);
        const float d = first.x0 - v;
        return d >= -q && d <= thresholds::kMaxItemIndentOverSize * q && starts_with_ascii_letter(t);
    };

    for (const ContinuationCandidate& c : candidates) {
        const ParagraphGroup& candidate = paragraphs[c.group_index];
        if (accepts(candidate)) return c.group_index;
        if (candidate.empty() || candidate.size() > 2 || !is_passable_furniture(candidate)) return std::nullopt;
    }
    return std::nullopt;
}

std::vector<ChainedBlock> chain_paragraphs(const std::vector<ParagraphGroup>& paragraphs,
                                           const std::map<std::uint32_t, float>& bottom, PageScan scan) {
    return Chainer(paragraphs, bottom, scan).run();
}

}  // namespace zvk
