#include "segment/segment_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "font/font_style.h"
#include "segment/block_predicates.h"
#include "segment/captions.h"
#include "segment/font_names.h"
#include "segment/glyph_order.h"
#include "segment/line_joins.h"
#include "segment/line_text.h"
#include "segment/math_glyphs.h"
#include "segment/text_predicates.h"
#include "segment/text_trims.h"

namespace zvk {

namespace {

// A label or heading needs this many letters: fewer is a stray bold glyph,
// more is a whole bold paragraph.
constexpr std::size_t kMinLabelLetters = 3;
constexpr std::size_t kMaxLabelLetters = 159;
// The text after a run-in label must be a sentence, not a number or a name.
constexpr std::size_t kMinRestLetters = 8;
constexpr std::size_t kMinRestLettersAfterGap = 2;
// A word space stays under half a size even in a loose justified line; a
// label set off without a mark stands a quad or so before its text.
constexpr float kLabelGapSizes = 0.7f;

enum class StyleKind : std::uint8_t { plain, bold, italic };

// The emphasis style of glyphs and their letters that count for it, read
// from font names, and from the stems of a font whose name hides its weight,
// for the glyphs of a line at a time: glyphs of a line mostly share a font,
// so a name is classified again only when it changes.
// Holds views of font names; use one while the glyphs live.
class GlyphStyles {
public:
    StyleKind style_kind(const Glyph& glyph) {
        if (!known_ || glyph.font_name != font_ || glyph.heavy_font != heavy_) {
            font_ = glyph.font_name;
            heavy_ = glyph.heavy_font;
            known_ = true;
            const FontNameStyle style = classify_font_name(font_);
            kind_ = is_bold_face_name(font_) || heavy_ ? StyleKind::bold
                    : is_italic_style(style) ? StyleKind::italic
                                             : StyleKind::plain;
        }
        return kind_;
    }

    // The ASCII letters of a glyph that counts for label and heading styles:
    // math glyphs and glyphs without letters give 0 and are passed over.
    std::size_t styled_letters(const Glyph& glyph) {
        const std::size_t letters = count_ascii_letters(glyph.unicode);
        return letters == 0 || is_math_(glyph) ? 0 : letters;
    }

private:
    std::string_view font_;
    bool heavy_ = false;
    bool known_ = false;
    StyleKind kind_ = StyleKind::plain;
    MathGlyphTest is_math_;
};

struct RunInLabel {
    std::vector<const Glyph*> sorted;  // the line's glyphs by left edge
    std::size_t split = 0;             // first glyph of the rest
    std::string label_text;
    std::string rest_text;
};

// A label of one to four plain words ("Background", "Main outcome
// measures"): capitalised, letters and spaces only, so no author list
// ("Smith, J.") and no number.
constexpr std::size_t kMaxWordLabelWords = 4;

bool is_word_label(std::string_view label) {
    const std::string_view t = trim_white_space(label);
    if (t.empty() || t.front() < 'A' || t.front() > 'Z') return false;
    std::size_t words = 1;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == ' ') {
            words += t[i - 1] == ' ' ? 0 : 1;
        } else if (!is_ascii_letter(static_cast<unsigned char>(t[i]))) {
            return false;
        }
    }
    return words <= kMaxWordLabelWords;
}

// A label of two capitals closed by a colon ("CL:", "• PR:"): list items
// named by abbreviations run in as longer labels do, while a word of two
// letters that a colon follows in prose ("In:", "As:") has a small letter.
// Fewer letters than kMinLabelLetters make a label only so.
bool is_capitals_colon_label(std::string_view label) {
    std::string_view t = trim_white_space(label);
    if (!t.ends_with(':')) return false;
    t.remove_suffix(1);
    const std::size_t space = t.find_last_of(' ');
    const std::string_view word = space == std::string_view::npos ? t : t.substr(space + 1);
    return word.size() == 2 && std::ranges::all_of(word, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The text opens with a capital letter: a new sentence, not the rest of
// one whose first words happen to be bold.
bool opens_with_capital(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    return !t.empty() && t.front() >= 'A' && t.front() <= 'Z';
}

// The gap before glyph `split` of a line sorted by left edge is wider than
// kLabelGapSizes of the label's size.
bool set_off_by_gap(std::span<const Glyph* const> sorted, std::size_t split) {
    if (split == 0 || split >= sorted.size()) return false;
    const Glyph& last = *sorted[split - 1];
    const float size = last.font_size >= 1.0f ? last.font_size : 1.0f;
    return glyph_box_left(*sorted[split]) - glyph_box_right(last) > kLabelGapSizes * size;
}

// A bold or italic lead-in of the first line that runs into plain text
// ("Proof. The claim…", "Data collection: we…").
std::optional<RunInLabel> find_run_in_label(const TextLine& line) {
    RunInLabel label;
    label.sorted = line.glyphs;
    sort_left_edge(label.sorted);

    GlyphStyles styles;
    StyleKind kind = StyleKind::plain;
    for (const Glyph* g : label.sorted) {
        if (styles.styled_letters(*g) == 0) continue;
        kind = styles.style_kind(*g);
        if (kind != StyleKind::plain) break;
    }
    if (kind == StyleKind::plain) return std::nullopt;

    std::size_t count = 0;
    std::optional<std::size_t> split;
    for (std::size_t i = 0; i < label.sorted.size(); ++i) {
        const std::size_t letters = styles.styled_letters(*label.sorted[i]);
        if (letters == 0) continue;
        if (styles.style_kind(*label.sorted[i]) != kind) {
            split = i;
            break;
        }
        count += letters;
    }
    // A line styled to its end is no lead-in (it may be a heading).
    if (!split || count > kMaxLabelLetters) return std::nullopt;
    label.split = *split;
    // A label ends with a word or its mark, never inside a formula: where
    // the last glyph before the change of style is a math glyph, the change
    // (and a gap there) is the formula's own, a fraction under a radical
    // set in another font ("with λd = 8ν/√d1, and µd = 16ν √(log d / d)").
    for (std::size_t i = label.split; i-- > 0;) {
        if (trim_white_space(label.sorted[i]->unicode).empty()) continue;
        if (is_math_glyph(*label.sorted[i])) return std::nullopt;
        break;
    }

    std::span<const Glyph* const> all(label.sorted);
    label.label_text = line_text_from_glyphs(all.first(label.split));
    if (count < kMinLabelLetters && !is_capitals_colon_label(label.label_text)) return std::nullopt;
    label.rest_text = line_text_from_glyphs(all.subspan(label.split));
    // A label set off by a wide gap is one however little text follows it
    // on its line (a long label leaves room for a word or two).
    const bool gap = set_off_by_gap(label.sorted, label.split);
    const std::uint8_t end = line_end_kind(label.label_text);
    // A year after a bold lead-in reads as a reference entry ("Smith, J.
    // 2019. Title"); a list item's label closed by a colon is none, whatever
    // citation opens its text ("• Domain: Beltagy et al. (2019) report").
    const bool item_label = end == 1 && starts_with_bullet(label.label_text);
    // A structured abstract's bold part name runs into its sentence at a
    // plain word space and with no mark ("Background Recent guidelines…",
    // "Methods Starting in May 2009…"): a few capitalised words in bold
    // before a capitalised sentence. Such a name is no author list, so a
    // year in its text says nothing against it.
    const bool word_label = end == kLineEndNone && kind == StyleKind::bold && is_word_label(label.label_text) &&
                            opens_with_capital(label.rest_text);
    // A caption's label set in bold runs into its title the same way
    // ("Figure 4 Ephaptic coupling leads…"): its own unit, so that it is
    // set in bold again before the translated title.
    const bool caption_label = end == kLineEndNone && kind == StyleKind::bold &&
                               is_caption_label(label.label_text) && opens_with_capital(label.rest_text);
    // Such a part's text may be one short sentence ("Competing interests
    // None."): its full stop shows it is the part's whole text.
    const bool whole_sentence = word_label && ends_sentence(label.rest_text);
    const std::size_t min_rest = gap || whole_sentence ? kMinRestLettersAfterGap : kMinRestLetters;
    if (count_ascii_letters(label.rest_text) < min_rest ||
        (contains_year(label.rest_text) && !item_label && !word_label && !caption_label)) {
        return std::nullopt;
    }

    // Otherwise, without a closing mark the label ends only where the line
    // leaves a gap much wider than a word space before the plain text (a
    // paragraph heading set off by a quad): a bold first word at an ordinary
    // word space before lower case is emphasis inside the sentence.
    if (end == kLineEndNone && !gap && !word_label && !caption_label) return std::nullopt;
    // Italic runs into a full stop for many reasons (book titles, emphasis);
    // it is a label only before a new sentence or as a theorem-like name.
    if (end == 0 && kind == StyleKind::italic && !starts_upper_case(label.rest_text) &&
        !is_environment_label(label.label_text)) {
        return std::nullopt;
    }
    return label;
}

// The second line is mostly set in style `kind`: its letters in that style
// outnumber those in each other style.
bool dominated_by(const TextLine& line, StyleKind kind) {
    std::array<std::size_t, 3> sums{};
    GlyphStyles styles;
    for (const Glyph* g : line.glyphs) {
        sums[static_cast<std::size_t>(styles.style_kind(*g))] += styles.styled_letters(*g);
    }
    const std::size_t own = sums[static_cast<std::size_t>(kind)];
    for (std::size_t i = 0; i < sums.size(); ++i) {
        if (i != static_cast<std::size_t>(kind) && own <= sums[i]) return false;
    }
    return true;
}

// A first line wholly in one emphasis style, ending in punctuation, over a
// line that is not in that style: a heading of its own.
bool is_heading(std::span<const TextLine> lines) {
    const TextLine& first = lines[0];
    if (starts_with_bullet(first.text) || first.glyphs.empty()) return false;
    StyleKind kind = StyleKind::plain;
    std::size_t count = 0;
    GlyphStyles styles;
    for (const Glyph* g : first.glyphs) {
        const std::size_t letters = styles.styled_letters(*g);
        if (letters == 0) continue;
        const StyleKind k = styles.style_kind(*g);
        if (k == StyleKind::plain) return false;
        if (kind == StyleKind::plain) kind = k;
        if (k != kind) return false;
        count += letters;
    }
    if (count < kMinLabelLetters || count > kMaxLabelLetters) return false;
    if (line_end_kind(first.text) == kLineEndNone) return false;
    if (lines.size() < 2 || dominated_by(lines[1], kind)) return false;
    return !contains_year(first.text) && !contains_year(lines[1].text);
}

class SegmentBuilder {
public:
    explicit SegmentBuilder(std::vector<Segment>& out) : out_(out) {}

    void add_block(std::span<const TextLine> lines) {
        if (lines.empty()) return;
        page_ = lines[0].page_index;
        text_.take();
        ids_.clear();
        previous_ = &lines[0];

        if (!start_with_run_in_label(lines[0])) {
            text_.assign(end_trim_if_long(with_note_mark_apart(lines[0].glyphs, lines[0].text)));
            extend_with_glyph_ids(ids_, lines[0].glyphs);
            if (is_heading(lines)) emit();
        }
        for (const TextLine& line : lines.subspan(1)) add_line(line);
        emit();
    }

private:
    void emit() {
        if (!ids_.empty() && !text_.blank()) {
            Segment segment;
            segment.glyph_ids = std::move(ids_);
            segment.source = text_.take();
            segment.id = static_cast<std::uint32_t>(out_.size());
            segment.page_index = page_;
            out_.push_back(std::move(segment));
        }
        text_.take();
        ids_.clear();
    }

    // A line opening with a run-in label: the text so far is emitted, the
    // label becomes a segment of its own (its translation then ends where
    // the label does, whatever mark it ends in) and the rest of the line
    // starts the next one.
    bool start_with_run_in_label(const TextLine& line) {
        std::optional<RunInLabel> label = find_run_in_label(line);
        if (!label) return false;
        emit();
        std::span<const Glyph* const> sorted(label->sorted);
        text_.assign(label->label_text);
        extend_with_glyph_ids(ids_, sorted.first(label->split));
        emit();
        text_.assign(label->rest_text);
        extend_with_glyph_ids(ids_, sorted.subspan(label->split));
        return true;
    }

    // A web address set in a monospace face and broken after its
    // punctuation goes on without a space where the next line opens in a
    // monospace face too ("http://wacky.sslmit.unibo." over "it, http://"):
    // the text alone cannot tell the address's rest from the first word of
    // the next sentence, the faces can.
    bool monospace_url_goes_on(const TextLine& above, const TextLine& line, const RunningText::Plan& plan) const {
        const Glyph* last = nullptr;
        for (const Glyph* g : above.glyphs) {
            if (!trim_white_space(g->unicode).empty()) last = g;
        }
        const Glyph* first = nullptr;
        for (const Glyph* g : line.glyphs) {
            if (!trim_white_space(g->unicode).empty()) {
                first = g;
                break;
            }
        }
        if (last == nullptr || first == nullptr || !is_monospace_glyph(*last) ||
            !is_monospace_glyph(*first)) {
            return false;
        }
        const std::string_view trimmed = text_.view().substr(0, plan.end.bytes);
        std::size_t start = trimmed.size();
        while (start > 0 && std::string_view(" \t\r\n").find(trimmed[start - 1]) == std::string_view::npos) --start;
        const std::string_view word = trimmed.substr(start);
        const std::string_view next = trim_leading_white_space(line.text);
        return !word.empty() && std::string_view("./-_").find(word.back()) != std::string_view::npos &&
               is_url_like_word(word) && !next.empty() &&
               (is_ascii_letter(static_cast<unsigned char>(next.front())) ||
                is_ascii_digit(static_cast<unsigned char>(next.front())));
    }

    void add_line(const TextLine& line) {
        if (text_.blank()) {
            text_.assign(end_trim_if_long(with_note_mark_apart(line.glyphs, line.text)));
            extend_with_glyph_ids(ids_, line.glyphs);
            previous_ = &line;
            return;
        }
        RunningText::Plan plan = text_.plan(line.text);
        if (plan.join == LineJoin::space && previous_ != nullptr && monospace_url_goes_on(*previous_, line, plan)) {
            plan.join = LineJoin::direct;
            --plan.joined_chars;
        }
        previous_ = &line;
        // Paragraphs that open with a run-in label may share a block with
        // the one before, with no indent or space between them to part them.
        if (ends_sentence(text_.view().substr(0, plan.end.bytes)) && start_with_run_in_label(line)) return;
        if (plan.joined_chars > kSegmentCharLimit && ends_sentence(text_.view().substr(0, plan.end.bytes))) {
            emit();
            text_.assign(line.text);
        } else {
            text_.apply(plan);
        }
        extend_with_glyph_ids(ids_, line.glyphs);
    }

    std::vector<Segment>& out_;
    RunningText text_;
    // The line joined last, while its text is the end of text_.
    const TextLine* previous_ = nullptr;
    std::vector<std::uint32_t> ids_;
    std::uint32_t page_ = 0;
};

}  // namespace

SegmentationResult assemble_segments(const std::vector<std::vector<TextLine>>& blocks,
                                     std::vector<SkippedGlyph> skipped) {
    SegmentationResult result;
    SegmentBuilder builder(result.segments);
    for (const std::vector<TextLine>& block : blocks) builder.add_block(block);
    for (std::size_t i = 0; i < result.segments.size(); ++i) result.segments[i].id = static_cast<std::uint32_t>(i);
    result.skipped = std::move(skipped);
    return result;
}

}  // namespace zvk
