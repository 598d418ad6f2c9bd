#include "rewrite/output/output_fonts.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <map>
#include <set>
#include <unordered_set>

#include "base/ascii.h"
#include "base/interrupt.h"
#include "base/keep_reasons.h"
#include "base/stable_sort.h"
#include "base/text.h"
#include "base/utf8.h"
#include "base/workers.h"
#include "layout/block_classes.h"
#include "geometry/char_substitutes.h"
#include "geometry/geometry_predicates.h"
#include "rewrite/placement/covering_font.h"
#include "rewrite/placement/list_mark_fonts.h"
#include "segment/font_names.h"
#include "segment/glyph_order.h"
#include "segment/paragraph_merge.h"

namespace zvk::rewrite {

namespace {

// The source opens with an item number closed by ")" or "." before its
// first word ("1. the organization of ...", "2) Select the best ...").
bool opens_with_item_number(std::string_view source) {
    if (!strip_list_number_prefix(source)) return false;
    const std::string_view t = trim_leading_white_space(source);
    const std::size_t digits = t.find_first_not_of("0123456789");
    return digits != std::string_view::npos && (t[digits] == ')' || t[digits] == '.');
}

// Fonts loaded at once, at most: eight styles are all that the serif, bold
// and italic bits make.
constexpr std::size_t kMaxConcurrentFontLoads = 8;

// Letters in these fonts are symbols, not the text's look.
bool is_math_letter_font(std::string_view font_name) {
    const std::string upper = ascii_upper(font_name);
    for (const std::string_view word : {"CMMI", "CMSY", "CMEX", "MSAM", "MSBM", "MATH"}) {
        if (upper.find(word) != std::string::npos) return true;
    }
    return false;
}

// 2 × y truncated toward zero, saturated to i32; NaN gives 0.
std::int32_t line_key(float y) {
    const float v = 2.0f * y;
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Serif faces whose names the name classification does not know as serif.
// Only the output face is chosen from this list: an author line in Minion or
// Palladio must not come out in a sans face.
bool names_serif_face(std::string_view font_name) {
    const std::string upper = ascii_upper(font_name);
    for (const std::string_view word : {"LIBERTINE", "PALLADIO", "PALATINO", "MINION", "CENTURYSCHL", "GARAMOND",
                                        "CHARTER", "UTOPIA", "BOOKMAN", "CAMBRIA", "CASLON", "SABON", "SFRM",
                                        "SFTI", "SFBX", "SFSL"}) {
        if (upper.find(word) != std::string::npos) return true;
    }
    return false;
}

// Bold and italic cuts whose names the name classification does not read:
// Times's "Medi" cut, "Demi" and "-Bd" cuts, and the Libertine and Biolinum
// cuts named by letters (TB bold, TI italic, TBI both).
bool names_bold_face(std::string_view font_name) {
    const std::string upper = ascii_upper(font_name_after_subset_prefix(font_name));
    for (const std::string_view word : {"MEDI", "DEMI", "-BD", "LIBERTINETB", "BIOLINUMTB"}) {
        if (upper.find(word) != std::string::npos) return true;
    }
    return false;
}

bool names_italic_face(std::string_view font_name) {
    const std::string upper = ascii_upper(font_name_after_subset_prefix(font_name));
    for (const std::string_view word : {"LIBERTINETI", "LIBERTINETBI", "BIOLINUMTI", "BIOLINUMTBI"}) {
        if (upper.find(word) != std::string::npos) return true;
    }
    return false;
}

void append_chars(std::u32string& out, std::string_view text) {
    for (const Utf8Step step : Utf8Range(text)) out.push_back(step.valid ? step.scalar : U'\uFFFD');
}

void append_with_substitutes(std::vector<std::uint32_t>& out, char32_t c) {
    out.push_back(static_cast<std::uint32_t>(c));
    for (const char32_t s : geometry::substitute_chars_for_text(c)) out.push_back(static_cast<std::uint32_t>(s));
}

}  // namespace

CjkSizeLadder cjk_size_ladder_from(float cjk_size_scale, float cjk_leading) {
    const float s = positive_f32_from_env("ZVK_CJK_SIZE_SCALE", cjk_size_scale, 0.9f);
    const float l = positive_f32_from_env("ZVK_CJK_LEADING", cjk_leading, 1.6f);
    return make_cjk_size_ladder(s, l);
}

std::string font_face_key(std::string_view font_name) {
    std::string key = ascii_upper(font_name_after_subset_prefix(font_name));
    // A writer that embeds one face several times tells the copies apart by
    // a "~" and a hex number ("Times-Roman~18"): they are still one face, or
    // an author line in the body face would read as a heading in a face of
    // its own and be set bold.
    if (const std::size_t tilde = key.rfind('~'); tilde != std::string::npos && tilde + 1 < key.size() &&
        key.find_first_not_of("0123456789ABCDEF", tilde + 1) == std::string::npos) {
        key.erase(tilde);
    }
    while (!key.empty() && is_ascii_digit(static_cast<unsigned char>(key.back()))) key.pop_back();
    return key;
}

std::string body_face_key(std::span<const Glyph> glyphs) {
    // Counted in slices on worker threads, then summed: the sums do not
    // depend on how the glyphs were cut.
    constexpr std::size_t kSlice = 16384;
    const std::size_t slices = (glyphs.size() + kSlice - 1) / kSlice;
    std::vector<std::map<std::string, std::uint64_t>> counted(slices);
    auto count = [&](std::size_t slice) {
        counted[slice].clear();
        const std::size_t end = std::min(glyphs.size(), (slice + 1) * kSlice);
        for (std::size_t i = slice * kSlice; i < end; ++i) {
            const Glyph& g = glyphs[i];
            const auto n = static_cast<std::uint64_t>(std::count_if(
                g.unicode.begin(), g.unicode.end(), [](char c) { return is_ascii_letter(static_cast<unsigned char>(c)); }));
            if (n == 0 || is_math_letter_font(g.font_name)) continue;
            counted[slice][font_face_key(g.font_name)] += n;
        }
    };
    std::atomic<std::size_t> next{0};
    const Result<void> ran = run_workers(worker_count(slices), [&](unsigned) -> Result<void> {
        for (std::size_t slice = next++; slice < slices; slice = next++) count(slice);
        return {};
    });
    // A worker that failed (out of memory) leaves the count to this thread.
    if (!ran) {
        for (std::size_t slice = 0; slice < slices; ++slice) count(slice);
    }
    std::map<std::string, std::uint64_t> letters;
    for (const auto& slice : counted) {
        for (const auto& [key, n] : slice) letters[key] += n;
    }
    std::string best;
    std::uint64_t most = 0;
    for (const auto& [key, n] : letters) {
        if (n > most) best = key, most = n;  // ties: the first key in byte order
    }
    return best;
}

FontNameStyle letters_style(std::span<const Glyph* const> glyphs) {
    if (glyphs.empty()) return kFontStyleSerif;
    std::uint64_t total = 0, serif = 0, bold = 0, italic = 0;
    for (const Glyph* g : glyphs) {
        const std::uint64_t n = static_cast<std::uint64_t>(std::count_if(
            g->unicode.begin(), g->unicode.end(), [](char c) { return is_ascii_letter(static_cast<unsigned char>(c)); }));
        if (n == 0 || is_math_letter_font(g->font_name)) continue;
        const FontNameStyle style = classify_font_name(g->font_name);
        total += n;
        if ((style & kFontStyleSerif) != 0 || names_serif_face(g->font_name)) serif += n;
        if (is_bold_style(style) || names_bold_face(g->font_name) || g->heavy_font) bold += n;
        if (is_italic_style(style) || names_italic_face(g->font_name)) italic += n;
    }
    FontNameStyle result = 0;
    if (total == 0) {
        const std::string_view first = glyphs.front()->font_name;
        result = classify_font_name(first);
        if (names_serif_face(first)) result |= kFontStyleSerif;
        if (names_bold_face(first) || glyphs.front()->heavy_font) result |= kFontStyleBold;
        if (names_italic_face(first)) result |= kFontStyleItalic;
    } else {
        if (2 * serif >= total) result |= kFontStyleSerif;
        if (2 * bold > total) result |= kFontStyleBold;
        if (2 * italic > total) result |= kFontStyleItalic;
    }
    return result;
}

FontNameStyle translation_style(const TranslationRecord& record, std::string_view final_text,
                                std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& glyph_index,
                                std::string_view body_face) {
    std::vector<const Glyph*> found;
    found.reserve(record.glyph_ids.size());
    for (const std::uint32_t id : record.glyph_ids) {
        const std::optional<std::size_t> pos = glyph_index.position(id);
        if (pos && *pos < glyphs.size()) found.push_back(&glyphs[*pos]);
    }
    if (found.empty()) return kFontStyleSerif;
    const FontNameStyle result = letters_style(found);
    std::uint64_t total = 0, in_body_face = 0;
    for (const Glyph* g : found) {
        const std::uint64_t n = static_cast<std::uint64_t>(std::count_if(
            g->unicode.begin(), g->unicode.end(), [](char c) { return is_ascii_letter(static_cast<unsigned char>(c)); }));
        if (n == 0 || is_math_letter_font(g->font_name)) continue;
        total += n;
        if (!body_face.empty() && font_face_key(g->font_name) == body_face) in_body_face += n;
    }

    // A heading is set bold when its own face is not the body's: a face
    // whose name hides its weight (a "Medi" or "Semibold" cut) is heavier
    // than the body. Text set in the body face (an author or date line,
    // a footnote that starts with its number) keeps the body's weight
    // however much it reads like a heading.
    if (total > 0 && 2 * in_body_face > total) return result;
    std::vector<float> sizes;
    sizes.reserve(found.size());
    std::unordered_set<std::int32_t> lines;
    bool all_bold = true;
    for (const Glyph* g : found) {
        sizes.push_back(g->font_size);
        lines.insert(line_key(g->matrix[5]));
        all_bold = all_bold && (is_bold_style(classify_font_name(g->font_name)) || g->heavy_font);
    }
    // A numbered list item over several lines is body text, however little
    // of its number the translation keeps: "1患者流程" (the digit without its
    // full stop) would read as a section heading such as "1 Introduction".
    if (lines.size() > 1 && opens_with_item_number(record.source)) return result;
    stable_merge_sort(sizes, [](float a, float b) { return total_order_key(a) < total_order_key(b); });
    const float median = sizes[sizes.size() / 2];
    const std::uint8_t block_class =
        classify_heading_block(std::max<std::uint64_t>(lines.size(), 1), all_bold, final_text, median);
    if (block_class == 1 || block_class == 2) return static_cast<FontNameStyle>(result | kFontStyleBold);
    return result;
}

std::u32string shared_font_characters(const WrappedTocEntries& wrapped, std::string_view bullet_items,
                                      std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& glyph_index,
                                      const GlyphIdSet& toc_redraw_ids, const GlyphIdSet& operator_redraw_ids,
                                      const GlyphReasons& keep_reasons) {
    std::u32string chars;
    for (const auto& [lead, entry] : wrapped) append_chars(chars, entry.joined_text);
    append_chars(chars, bullet_items);
    for (const Glyph& g : glyphs) {
        const bool toc = g.disposition.state == DispositionState::KeptOriginal &&
                         is_keep_word(g.disposition.payload, KeepReason::Toc);
        if (toc || (!toc_redraw_ids.empty() && toc_redraw_ids.contains(g.id))) append_chars(chars, g.unicode);
        // A list item's mark is drawn in the face of its own glyph, which
        // may be another face than the one of the text it opens.
        if (is_list_mark_text(g.unicode)) append_chars(chars, g.unicode);
    }
    for (const std::uint32_t id : operator_redraw_ids) {
        const std::optional<std::size_t> pos = glyph_index.position(id);
        if (pos && *pos < glyphs.size()) append_chars(chars, glyphs[*pos].unicode);
    }
    for (const Glyph& g : glyphs) {
        const auto it = keep_reasons.find(g.id);
        if (it != keep_reasons.end() && is_keep_word(it->second, KeepReason::Unchanged)) append_chars(chars, g.unicode);
    }
    return chars;
}

std::string bullet_item_characters(std::span<const SegmentBlock> blocks) {
    std::string text;
    for (const SegmentBlock& block : blocks) {
        for (const BlockItem& item : block.items) {
            text += item.text;
            text += item.run_text;
        }
        text += "\u25A0\u2022\u25AA";
    }
    return text;
}

std::vector<std::uint32_t> required_font_characters(std::span<const AcceptedTranslation> group,
                                                    std::span<const TranslationRecord> records,
                                                    std::u32string_view shared) {
    std::vector<std::uint32_t> chars;
    for (const AcceptedTranslation& item : group) {
        for (const std::string_view text : {std::string_view(item.final_text),
                                            std::string_view(records[item.record_index].source)}) {
            for (const Utf8Step step : Utf8Range(text)) append_with_substitutes(chars, step.valid ? step.scalar : U'\uFFFD');
        }
    }
    for (const char32_t c : shared) append_with_substitutes(chars, c);
    chars.push_back(0x3000);
    // The square that stands for a list item's mark drawn by a symbol font.
    chars.push_back(0x25A0);
    for (char32_t d = U'0'; d <= U'9'; ++d) chars.push_back(d);
    // Only the set matters to the loader; a fixed order keeps the subset,
    // and so the written file, the same from run to run.
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    return chars;
}

namespace {

// The characters of a group's translations, outside their placeholder
// tokens, that its face neither maps nor replaces with a held substitute.
std::set<std::uint32_t> chars_the_face_lacks(std::span<const AcceptedTranslation> group,
                                             const font::SubsetFont& font) {
    constexpr std::string_view kOpen = "\u27E6";
    constexpr std::string_view kClose = "\u27E7";
    std::set<std::uint32_t> lacking;
    for (const AcceptedTranslation& item : group) {
        std::string letters;
        const std::string_view text = item.final_text;
        std::size_t at = 0;
        for (std::size_t open = text.find(kOpen); open != std::string_view::npos; open = text.find(kOpen, at)) {
            letters.append(text.substr(at, open - at));
            const std::size_t close = text.find(kClose, open);
            at = close == std::string_view::npos ? text.size() : close + kClose.size();
        }
        if (at < text.size()) letters.append(text.substr(at));
        const std::string drawn = geometry::substitute_missing_glyphs(letters, font);
        for (const Utf8Step step : Utf8Range(drawn)) {
            if (step.valid && !font.glyphs.contains(step.scalar)) lacking.insert(step.scalar);
        }
    }
    return lacking;
}

}  // namespace

OutputFonts load_output_fonts(const OutputFontInputs& inputs, const CjkFontLoader& loader,
                              GlyphReasons& keep_reasons, const FallbackFontLoader& fallback) {
    std::map<FontNameStyle, std::vector<AcceptedTranslation>> groups;
    const std::string body_face = body_face_key(inputs.glyphs);
    // Each translation's style on worker threads (they only read), then the
    // groups in order here.
    std::vector<FontNameStyle> styles(inputs.accepted.size());
    auto style_of = [&](std::size_t i) {
        const AcceptedTranslation& a = inputs.accepted[i];
        styles[i] =
            translation_style(inputs.records[a.record_index], a.final_text, inputs.glyphs, inputs.glyph_index, body_face);
    };
    {
        std::atomic<std::size_t> next_style{0};
        const Result<void> styled =
            run_workers(worker_count(inputs.accepted.size() / 256 + 1), [&](unsigned) -> Result<void> {
                for (std::size_t i = next_style++; i < styles.size(); i = next_style++) {
                    if (interrupted()) return {};
                    style_of(i);
                }
                return {};
            });
        // A worker that failed (out of memory) leaves the styles to this thread.
        if (!styled) {
            for (std::size_t i = 0; i < styles.size(); ++i) style_of(i);
        }
    }
    for (std::size_t i = 0; i < inputs.accepted.size(); ++i) {
        // An interrupted call loads no font.
        if (interrupted()) return {};
        groups[styles[i]].push_back(inputs.accepted[i]);
    }

    // Each group's font loads on a thread of its own: a CFF subset takes the
    // library some tens of milliseconds, but a face it refuses goes to a
    // fontTools child for about a second, and one such load after another
    // would take most of the save of a short document.
    std::vector<std::pair<const FontNameStyle, std::vector<AcceptedTranslation>>*> order;
    for (auto& entry : groups) order.push_back(&entry);
    std::vector<std::optional<font::SubsetFont>> loaded(order.size());
    std::vector<std::exception_ptr> failures(order.size());
    std::atomic<std::size_t> next{0};
    if (!order.empty()) {
        // Whatever the cores: the groups are few (one per style), and a
        // child, where one runs, works apart from these threads.
        const auto threads = static_cast<unsigned>(std::min<std::size_t>(order.size(), kMaxConcurrentFontLoads));
        const Result<void> ran = run_workers(threads, [&](unsigned) -> Result<void> {
            for (std::size_t i = next.fetch_add(1); i < order.size(); i = next.fetch_add(1)) {
                try {
                    const std::vector<std::uint32_t> chars =
                        required_font_characters(order[i]->second, inputs.records, inputs.shared_characters);
                    loaded[i] = loader(order[i]->first, chars);
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            }
            return {};
        });
        // The bodies catch everything, so only the run's own bookkeeping can
        // fail: for want of memory.
        if (!ran) throw std::bad_alloc();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }

    OutputFonts fonts;
    std::uint32_t counter = inputs.first_font_number;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const FontNameStyle style = order[i]->first;
        std::vector<AcceptedTranslation>& group = order[i]->second;
        std::optional<font::SubsetFont>& font = loaded[i];
        if (!font) {
            for (const AcceptedTranslation& a : group) {
                for (const std::uint32_t id : inputs.records[a.record_index].glyph_ids) {
                    keep_reasons[id] = std::string(keep_word(KeepReason::NoFont));
                }
            }
            continue;
        }
        std::string name = "ZVK" + std::to_string(counter);
        ++counter;
        fonts.styles[name] = style;
        fonts.groups.push_back(FontGroup{style, fonts.entries.size(), is_italic_style(style) ? covering_font_thresholds::kItalicSkew : 0.0f,
                                         std::move(group)});
        fonts.entries.push_back(FontEntry{std::move(name), std::move(*font)});
    }
    fonts.none_found = !groups.empty() && fonts.entries.empty();
    // A character the output face lacks is no reason to leave a paragraph in
    // English: a second face draws it where it stands in the translation.
    if (fallback && !fonts.entries.empty() && !interrupted()) {
        std::vector<std::set<std::uint32_t>> lacking(fonts.groups.size());
        std::set<std::uint32_t> all;
        for (std::size_t g = 0; g < fonts.groups.size(); ++g) {
            lacking[g] = chars_the_face_lacks(fonts.groups[g].translations, fonts.entries[fonts.groups[g].font_index].font);
            all.insert(lacking[g].begin(), lacking[g].end());
        }
        const std::vector<std::uint32_t> wanted(all.begin(), all.end());
        std::optional<font::SubsetFont> face = wanted.empty() ? std::nullopt : fallback(wanted);
        if (face && !face->glyphs.empty()) {
            for (std::size_t g = 0; g < fonts.groups.size(); ++g) {
                font::SubsetFont& font = fonts.entries[fonts.groups[g].font_index].font;
                for (const std::uint32_t c : lacking[g]) {
                    if (face->glyphs.contains(c)) font.fallback_chars.insert(c);
                }
            }
            fonts.fallback_resource = "ZVK" + std::to_string(counter);
            fonts.entries.push_back(FontEntry{fonts.fallback_resource, std::move(*face)});
        }
    }
    return fonts;
}

}  // namespace zvk::rewrite
