#include "geometry/italic_variables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>

#include "base/ascii.h"
#include "base/greek_letters.h"
#include "base/text.h"
#include "base/utf8.h"
#include "font/font_style.h"
#include "geometry/glyph_classes.h"
#include "geometry/math_blocks.h"
#include "geometry/measures.h"
#include "segment/font_names.h"
#include "segment/glyph_order.h"

namespace zvk::geometry {

namespace {

// Thresholds of when a letter of a text italic is a math variable. Distances
// are in multiples of the letter's size; the script and line tests shared
// with the formula passes are in measures.h.
namespace thresholds {
// How far an index drops under the italic letter it follows (multiples of
// the letter's size): off the baseline, yet not into the next line.
constexpr float kMinIndexDrop = 0.1f;
constexpr float kMaxIndexDrop = 0.8f;
}  // namespace thresholds

float left_edge(const Glyph& g) { return edge_min(gx(g), g.bbox[0]); }
float right_edge(const Glyph& g) { return edge_max(gx(g), g.bbox[2]); }

bool is_opener(std::string_view t) { return t == "(" || t == "["; }
bool is_closer(std::string_view t) { return t == ")" || t == "]"; }
bool is_sentence_mark(std::string_view t) { return t == "," || t == "." || t == ";" || t == ":"; }

bool italic_face(const Glyph& g) { return is_italic_style(classify_font_name(g.font_name)); }

// A typeface's family with its slant words taken out wherever they stand:
// "TimesNewRomanPS-ItalicMT" and "TimesNewRomanPSMT" are one family, as are
// "Times-Italic" and "Times-Roman". TeX's CMTI and CMR stay apart: TeX sets
// its variables in a math font, so a letter of its text italic is a word.
std::string slant_free_family(std::string_view font_name) {
    std::string key = font_family_key(font_name);
    for (std::string_view slant : {std::string_view("italic"), std::string_view("oblique"), std::string_view("ital")}) {
        for (auto at = key.find(slant); at != std::string::npos; at = key.find(slant)) key.erase(at, slant.size());
    }
    std::erase(key, '-');
    return key;
}

enum class Kind { ItalicLetter, UprightLetter, ItalicWord, Other };

struct Item {
    const Glyph* glyph = nullptr;
    Kind kind = Kind::Other;
};

Kind kind_of(const Glyph& g) {
    const std::string_view t = text_of(g);
    if (!holds_ascii_letter(t)) return Kind::Other;
    if (!italic_face(g)) return Kind::UprightLetter;
    if (t.size() == 1 && !is_math_font_glyph(g)) return Kind::ItalicLetter;
    return Kind::ItalicWord;
}

bool is_letter(Kind k) { return k != Kind::Other; }

using Word = std::vector<Item>;

// The word's letters are mostly upright, in the family of `family`.
bool upright_in_family(const Word& word, const std::string& family) {
    std::size_t upright = 0;
    std::size_t italic = 0;
    for (const Item& item : word) {
        if (item.kind == Kind::UprightLetter && slant_free_family(item.glyph->font_name) == family) ++upright;
        if (item.kind == Kind::ItalicLetter || item.kind == Kind::ItalicWord) ++italic;
    }
    return upright > italic;
}

std::size_t letter_count(const Word& word) {
    std::size_t n = 0;
    for (const Item& item : word) n += is_letter(item.kind) ? 1 : 0;
    return n;
}

// One Latin or Greek letter, whatever its face.
bool is_one_letter(std::string_view t) {
    const auto c = single_scalar(t);
    return c && ((*c < 0x80 && is_ascii_letter(static_cast<char>(*c))) || is_greek_letter(*c));
}

bool is_one_digit(std::string_view t) { return t.size() == 1 && t[0] >= '0' && t[0] <= '9'; }

// The glyph a script is set in: smaller than the text, a letter or a digit.
bool may_be_script(const Glyph& g, float s) {
    const std::string_view t = text_of(g);
    return !(g.font_size > measures_thresholds::kMaxScriptSizeOverBody * s) && !is_quarter_turned(g.matrix) &&
           (is_one_letter(t) || is_one_digit(t));
}

// An italic face by its name, Adobe's short "-It" ("MinionPro-It",
// "MinionPro-BoldIt") told too: papers set in such a face put their
// variables in it.
bool italic_by_name(const Glyph& g) {
    if (italic_face(g)) return true;
    const std::string_view name = font_name_after_subset_prefix(g.font_name);
    if (name.size() < 3 || !name.ends_with("It")) return false;
    const char before = name[name.size() - 3];
    return before == '-' || (before >= 'a' && before <= 'z');
}

// The word is one italic letter (brackets and the sentence's marks aside,
// in no math font) with a lowered script set tight after it: math set in
// the text's own font marks its variables so ("V" with a lowered "m", "I"
// with a lowered "0"). A raised number after a word is its note marker, and
// an upright letter with a lowered digit may be chemistry (H₂, O₂): both
// stay text.
bool lone_letter_with_script(const Word& word, std::span<const Glyph* const> scripts) {
    const Glyph* letter = nullptr;
    for (const Item& item : word) {
        const std::string_view t = text_of(*item.glyph);
        if (is_opener(t) || is_closer(t) || is_sentence_mark(t)) continue;
        if (letter || !is_one_letter(t) || is_math_font_glyph(*item.glyph)) return false;
        letter = item.glyph;
    }
    if (!letter || !italic_by_name(*letter)) return false;
    const float size = std::max(letter->font_size, 1.0f);
    return std::any_of(scripts.begin(), scripts.end(), [&](const Glyph* g) {
        const float drop = gy(*letter) - gy(*g);
        return g->page_index == letter->page_index &&
               !(g->font_size > measures_thresholds::kMaxScriptSizeOverBody * size) &&
               drop >= thresholds::kMinIndexDrop * size && drop <= thresholds::kMaxIndexDrop * size &&
               left_edge(*g) > gx(*letter) &&
               left_edge(*g) - right_edge(*letter) <= measures_thresholds::kMaxTouchingGap * size;
    });
}

class LineReader {
public:
    LineReader(const std::vector<Word>& words, const Glyph* first, std::span<const Glyph* const> scripts)
        : words_(words), first_(first), scripts_(scripts) {}

    void take_variables(std::vector<std::vector<std::uint32_t>>& out) {
        // The brackets of the line before each word that are still open.
        std::vector<int> open(words_.size(), 0);
        int depth = 0;
        for (std::size_t w = 0; w < words_.size(); ++w) {
            open[w] = depth;
            for (const Item& item : words_[w]) {
                const std::string_view t = text_of(*item.glyph);
                if (is_opener(t)) ++depth;
                if (is_closer(t) && depth > 0) --depth;
            }
        }
        shaped_.resize(words_.size());
        for (std::size_t w = 0; w < words_.size(); ++w) shaped_[w] = shaped_as_variable(w, open[w]);
        for (std::size_t w = 0; w < words_.size(); ++w) {
            if ((shaped_[w] && set_apart(w, slant_free_family(shaped_[w]->font_name))) ||
                lone_letter_with_script(words_[w], scripts_)) {
                take(words_[w], out);
            }
        }
    }

private:
    // The word's italic letter when the word reads as a variable, its
    // neighbours aside; `open` counts the brackets of the line before the
    // word still open.
    const Glyph* shaped_as_variable(std::size_t w, int open) {
        const Word& word = words_[w];
        // A function's name: upright letters and the bracket they open.
        std::size_t prefix = 0;
        while (prefix < word.size() && word[prefix].kind == Kind::UprightLetter) ++prefix;
        if (prefix > 0 && (prefix == word.size() || !is_opener(text_of(*word[prefix].glyph)))) return nullptr;
        const bool function = prefix > 0;
        if (function) ++prefix;
        const Glyph* italic = nullptr;
        for (std::size_t i = prefix; i < word.size(); ++i) {
            const Kind k = word[i].kind;
            if (k == Kind::UprightLetter || k == Kind::ItalicWord) return nullptr;
            const std::string_view t = text_of(*word[i].glyph);
            const bool after_letter = i > 0 && is_letter(word[i - 1].kind);
            const bool before_letter = i + 1 < word.size() && is_letter(word[i + 1].kind);
            if (t == "." && ((after_letter && before_letter) || (after_letter && italic_face(*word[i].glyph)))) {
                return nullptr;
            }
            if (k != Kind::ItalicLetter) continue;
            // Letters apart in one word outside a function's brackets are an
            // abbreviation ("N/A"), not one variable.
            if (!function && (after_letter || before_letter || italic)) return nullptr;
            italic = word[i].glyph;
        }
        if (!italic) return nullptr;
        if (!function && open == 0 && closes_after_letter(word)) return nullptr;
        if (word.front().glyph == first_ && marks_label(word)) return nullptr;
        return italic;
    }

    static bool closes_after_letter(const Word& word) {
        for (std::size_t i = 1; i < word.size(); ++i) {
            if (is_closer(text_of(*word[i].glyph)) && is_letter(word[i - 1].kind)) return true;
        }
        return false;
    }

    static bool marks_label(const Word& word) {
        for (std::size_t i = 1; i < word.size(); ++i) {
            const std::string_view t = text_of(*word[i].glyph);
            if ((t == "." || t == ":" || is_closer(t)) && is_letter(word[i - 1].kind)) return true;
        }
        return false;
    }

    // The nearest words of two letters or more on either side, other
    // variables passed over, are upright in the italic's family, and one at
    // least stands on the line.
    bool set_apart(std::size_t w, const std::string& family) {
        bool any = false;
        for (std::size_t i = w; i-- > 0;) {
            if (letter_count(words_[i]) < 2 || shaped_[i]) continue;
            if (!upright_in_family(words_[i], family)) return false;
            any = true;
            break;
        }
        for (std::size_t i = w + 1; i < words_.size(); ++i) {
            if (letter_count(words_[i]) < 2 || shaped_[i]) continue;
            if (!upright_in_family(words_[i], family)) return false;
            any = true;
            break;
        }
        return any;
    }

    // The word without the sentence's marks after it and without brackets
    // it leaves unmatched.
    static void take(const Word& word, std::vector<std::vector<std::uint32_t>>& out) {
        std::size_t end = word.size();
        while (end > 0) {
            const std::string_view t = text_of(*word[end - 1].glyph);
            if (is_sentence_mark(t)) {
                --end;
                continue;
            }
            if (is_closer(t)) {
                const auto opens = std::count_if(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(end - 1),
                                                 [](const Item& i) { return is_opener(text_of(*i.glyph)); });
                const auto closes = std::count_if(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(end - 1),
                                                  [](const Item& i) { return is_closer(text_of(*i.glyph)); });
                if (opens <= closes) {
                    --end;
                    continue;
                }
            }
            break;
        }
        std::size_t begin = 0;
        while (begin < end && is_opener(text_of(*word[begin].glyph))) {
            const auto closes = std::count_if(word.begin() + static_cast<std::ptrdiff_t>(begin), word.begin() +
                                              static_cast<std::ptrdiff_t>(end),
                                              [](const Item& i) { return is_closer(text_of(*i.glyph)); });
            if (closes > 0) break;
            ++begin;
        }
        std::vector<std::uint32_t> ids;
        for (std::size_t i = begin; i < end; ++i) ids.push_back(word[i].glyph->id);
        std::sort(ids.begin(), ids.end());
        out.push_back(std::move(ids));
    }

    const std::vector<Word>& words_;
    const Glyph* first_;
    std::span<const Glyph* const> scripts_;
    std::vector<const Glyph*> shaped_;
};

}  // namespace

std::vector<std::vector<std::uint32_t>> find_italic_variables(std::span<const Glyph* const> glyphs, float size) {
    std::vector<std::vector<std::uint32_t>> out;
    if (glyphs.empty()) return out;
    const float s = std::isnan(size) ? 1.0f : std::max(size, 1.0f);
    // Nothing to find without a letter of a text italic or a script: most
    // segments stop here.
    if (std::none_of(glyphs.begin(), glyphs.end(),
                     [&](const Glyph* g) { return kind_of(*g) == Kind::ItalicLetter || may_be_script(*g, s); })) {
        return out;
    }
    const Glyph* first = nullptr;
    std::map<std::uint32_t, std::vector<const Glyph*>> pages;
    for (const Glyph* g : glyphs) {
        if (text_of(*g).empty()) continue;
        if (!first) first = g;
        pages[g->page_index].push_back(g);
    }
    for (const auto& [page, list] : pages) {
        std::vector<const Glyph*> scripts;
        for (const Glyph* g : list) {
            if (may_be_script(*g, s)) scripts.push_back(g);
        }
        const std::vector<float> clusters = cluster_baselines(list, s);
        std::vector<std::vector<const Glyph*>> lines(clusters.size());
        for (const Glyph* g : list) {
            if (!(g->font_size > measures_thresholds::kMaxScriptSizeOverBody * s) || is_quarter_turned(g->matrix)) {
                continue;
            }
            const auto c = nearest_cluster(clusters, gy(*g), s);
            if (!c || !(std::fabs(gy(*g) - *c) <= measures_thresholds::kMaxOffBaselineOnLine * s)) continue;
            const auto at = std::find(clusters.begin(), clusters.end(), *c);
            lines[static_cast<std::size_t>(at - clusters.begin())].push_back(g);
        }
        for (std::vector<const Glyph*>& line : lines) {
            std::stable_sort(line.begin(), line.end(), [](const Glyph* a, const Glyph* b) {
                return total_order_key(gx(*a)) < total_order_key(gx(*b));
            });
            std::vector<Word> words;
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (i == 0 || left_edge(*line[i]) - right_edge(*line[i - 1]) > measures_thresholds::kMaxTouchingGap * s) {
                    words.emplace_back();
                }
                words.back().push_back({line[i], kind_of(*line[i])});
            }
            LineReader(words, first, scripts).take_variables(out);
        }
    }
    return out;
}

}  // namespace zvk::geometry
