#include "font/simple_font.h"

#include <unicode/uchar.h>

#include "base/utf8.h"
#include "font/decode.h"
#include "font/fixed_pitch.h"
#include "font/font_loader.h"
#include "font/font_streams.h"
#include "font/glyph_names.h"
#include "font/sfnt.h"
#include "font/standard_metrics.h"
#include "font/stem_weight.h"
#include "font/symbol_fonts.h"
#include "font/type3_em.h"
#include "pdf/objects.h"

namespace zvk::font {

namespace {

struct Descriptor {
    std::optional<pdf::Object> dictionary;
    bool symbolic = false;
    bool fixed_pitch = false;
    float missing_width = 0.0f;
};

Descriptor read_descriptor(const pdf::Document& doc, const pdf::Object& font_dictionary) {
    Descriptor descriptor;
    pdf::Object resolved = resolved_entry(doc, font_dictionary, "FontDescriptor");
    if (!resolved.is_dictionary()) return descriptor;
    descriptor.dictionary = resolved;
    // Flags is read as stored: a reference to an integer does not count.
    pdf::Object flags = resolved.get("Flags");
    descriptor.symbolic = flags.is_integer() && (flags.as_integer() & 4) != 0;
    descriptor.fixed_pitch = flags.is_integer() && (flags.as_integer() & 1) != 0;
    descriptor.missing_width = number_value(resolved_entry(doc, resolved, "MissingWidth")).value_or(0.0f);
    return descriptor;
}

// The table and what the standard-14 widths need to name each code.
struct EncodingResult {
    SimpleEncoding table;
    std::map<std::uint32_t, std::string> differences_names;
    // The encoding whose glyph names stand behind the table; none when the
    // table started empty because the font's own encoding is unknown.
    std::optional<BaseEncoding> names_from;
    bool base_named = false;  // an Encoding name or BaseEncoding was recognised
    // An Encoding dictionary without a recognised BaseEncoding: its
    // Differences change an encoding the dictionary does not name.
    bool unnamed_base = false;
};

void apply_differences(const pdf::Document& doc, const pdf::Object& differences, EncodingResult& result) {
    auto elements = resolve_array(doc, differences);
    if (!elements) return;
    std::optional<std::uint32_t> code;
    for (const auto& element : *elements) {
        pdf::Object item = resolve_object(doc, element);
        if (item.is_number()) {
            code = number_to_u32(item);
        } else if (auto name = object_as_name(item)) {
            if (!code) continue;
            if (*code < 256) {
                set_encoding_difference(result.table, *code, *name);
                result.differences_names.insert_or_assign(*code, *name);
            }
            if (*code < UINT32_MAX) ++*code;
        }
    }
}

EncodingResult read_encoding(const pdf::Document& doc, const pdf::Object& font_dictionary,
                             const std::string& base_font, FontKind kind, bool symbolic) {
    const bool symbol_name = base_font.find("Symbol") != std::string::npos;
    BaseEncoding fallback = symbol_name ? BaseEncoding::SymbolEncoding
                            : (kind == FontKind::Type1 || symbolic) ? BaseEncoding::StandardEncoding
                                                                    : BaseEncoding::WinAnsiEncoding;
    EncodingResult result;
    auto start_from = [&](std::optional<BaseEncoding> named) {
        result.base_named = named.has_value();
        result.names_from = named.value_or(fallback);
        result.table = base_encoding_table(*result.names_from);
    };
    pdf::Object encoding = resolved_entry(doc, font_dictionary, "Encoding");
    if (encoding.is_null()) {
        if (symbolic && !symbol_name) {
            result.table = SimpleEncoding{};  // the font's own encoding is unknown
        } else {
            start_from(std::nullopt);
        }
    } else if (auto name = object_as_name(encoding)) {
        start_from(parse_base_encoding_name(*name));
    } else if (encoding.is_dictionary()) {
        std::optional<BaseEncoding> named;
        if (auto base = object_as_name(resolved_entry(doc, encoding, "BaseEncoding"))) {
            named = parse_base_encoding_name(*base);
        }
        start_from(named);
        result.unnamed_base = !named;
        apply_differences(doc, encoding.get("Differences"), result);
    } else {
        start_from(std::nullopt);
    }
    return result;
}

// What the embedded program's own encoding gives the codes that Encoding and
// Differences leave without text. A descriptor names one program; one that
// names both a Type1 program and a bare CFF one is read for the Type1
// program, which renderers draw with, and for the CFF program only when the
// Type1 one does not load.
std::shared_ptr<const SimpleEncoding> builtin_encoding_fills(const pdf::Document& doc,
                                                             const pdf::Object& descriptor,
                                                             FontStreamParts* parts) {
    if (descriptor.has_key("FontFile")) {
        if (auto fills = read_type1_builtin_encoding(doc, descriptor.get("FontFile"), parts)) return fills;
    }
    if (descriptor.has_key("FontFile3")) return read_cff_builtin_encoding(doc, descriptor.get("FontFile3"), parts);
    return nullptr;
}

// A symbolic font's Differences change the encoding of its own program, not
// StandardEncoding, when the dictionary names no base: a code they leave
// alone means the glyph the program's encoding puts there. A symbol font
// whose program names its copyright sign H23040 at the code of r must not
// read r there. Such codes lose the StandardEncoding text; the program's
// encoding fills them again when its glyph name has a text.
void drop_guessed_base_entries(EncodingResult& encoding, const ProgramGlyphs& glyphs) {
    for (std::uint32_t code = 0; code < 256; ++code) {
        const std::string& name = glyphs.builtin_names[code];
        if (name.empty() || name == ".notdef" || encoding.differences_names.contains(code)) continue;
        encoding.table[code].reset();
    }
}

// The name of the glyph a renderer draws for `code`: the one named by
// Differences or the base encoding when the program has it, else the one the
// program's own encoding gives the code; none when the program has neither.
std::optional<std::string> drawn_glyph_name(const EncodingResult& encoding, const ProgramGlyphs& glyphs,
                                            std::uint32_t code) {
    std::string_view name;
    if (auto it = encoding.differences_names.find(code); it != encoding.differences_names.end()) {
        name = it->second;
    } else if (encoding.names_from) {
        name = base_encoding_glyph_name(*encoding.names_from, static_cast<std::uint8_t>(code));
    }
    if (!name.empty() && glyphs.by_name.contains(std::string(name))) return std::string(name);
    if (glyphs.by_name.contains(glyphs.builtin_names[code])) return glyphs.builtin_names[code];
    return std::nullopt;
}

// A letter or digit, as a font names the key that types a glyph.
bool is_single_ascii_alphanumeric(const std::optional<std::string>& text) {
    if (!text || text->size() != 1) return false;
    const char c = (*text)[0];
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The text of a key, a letter or a number: one character of the letter or
// number categories (a fraction such as U+00BC included), or one printable
// ASCII character. A glyph drawn as a sign never means any of these.
bool is_single_key_character(const std::optional<std::string>& text) {
    if (!text || text->empty()) return false;
    const Utf8Step step = utf8_decode_at(*text, 0);
    if (!step.valid || step.length != text->size()) return false;
    if (step.scalar > 0x20 && step.scalar < 0x7F) return true;
    return (U_GET_GC_MASK(static_cast<UChar32>(step.scalar)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// The ink of g, j, p, q and y reaches this far under the baseline, in em,
// in any face (a fifth of an em is usual).
constexpr double kLetterDescent = -0.05;

// A program of one glyph named after a letter that always reaches below
// the baseline (g j p q y) whose ink does not: a publisher's font for one
// sign typed on that key (a journal publisher's heterogeneity sign in its
// statistics tables, a serif "ч" named y). What it means the outline does not tell, and its
// name is wrong: it has no text, so it is kept as drawn, never read or
// sent as the letter. A font of more glyphs (small capitals name their
// letters so too) is left alone.
bool is_one_misnamed_descender(const ProgramGlyphs& glyphs, const std::string& name) {
    if (name.size() != 1 || std::string_view("gjpqy").find(name[0]) == std::string_view::npos) return false;
    std::size_t named = 0;
    for (const auto& [glyph, bar] : glyphs.by_name) named += glyph == ".notdef" ? 0 : 1;
    if (named != 1) return false;
    const auto box = glyphs.boxes.find(name);
    return box != glyphs.boxes.end() && box->second.y0 > kLetterDescent;
}

// No letter, digit or key is drawn as a lone flat bar or as a sign (two
// stacked bars, a plus over a bar, a solid triangle); a symbol font that
// names its dashes and signs after the keys that type them is. Such a code
// whose text is a letter or digit (for a sign, any key's character), or
// which has no text, takes the text of what its glyph draws. The glyph is
// the one a renderer draws: the one named by Differences or the base
// encoding when the program has it, else the one the program's own encoding
// gives the code. A misnamed descender letter (is_one_misnamed_descender)
// takes no text. Returns the codes changed, each with the text it had.
std::map<std::uint32_t, std::optional<std::string>> correct_drawn_glyph_texts(SimpleEncoding& table,
                                                                              const EncodingResult& encoding,
                                                                              const ProgramGlyphs& glyphs) {
    std::map<std::uint32_t, std::optional<std::string>> changed;
    for (std::uint32_t code = 0; code < 256; ++code) {
        const bool no_text = !table[code] || table[code]->empty();
        if (!no_text && !is_single_key_character(table[code])) continue;
        const auto drawn = drawn_glyph_name(encoding, glyphs, code);
        if (!drawn) continue;
        std::optional<std::string> text;
        if (auto bar = glyphs.by_name.find(*drawn); bar != glyphs.by_name.end() && bar->second &&
                                                    (no_text || is_single_ascii_alphanumeric(table[code]))) {
            text = dash_text_of_bar(*bar->second);
        }
        if (auto sign = glyphs.signs.find(*drawn); !text && sign != glyphs.signs.end()) text = sign->second;
        if (!text && table[code] == *drawn && is_one_misnamed_descender(glyphs, *drawn)) text = std::string();
        if (!text || text == table[code]) continue;
        changed.emplace(code, table[code]);
        table[code] = std::move(*text);
    }
    return changed;
}

// A ToUnicode entry that gives a changed code just the text its glyph's
// name gave was made from that name and repeats its mistake: the entry
// takes the text the glyph draws. Any other entry is the producer's own
// word and stays.
std::shared_ptr<const ParsedCMap> correct_to_unicode(std::shared_ptr<const ParsedCMap> to_unicode,
                                                     const SimpleEncoding& table,
                                                     const std::map<std::uint32_t, std::optional<std::string>>& changed) {
    if (!to_unicode) return to_unicode;
    std::shared_ptr<ParsedCMap> corrected;
    for (const auto& [code, before] : changed) {
        if (!before || before->empty() || to_unicode_text(*to_unicode, code) != before) continue;
        if (!corrected) corrected = std::make_shared<ParsedCMap>(*to_unicode);
        corrected->bf_chars.insert_or_assign(code, *table[code]);
    }
    if (!corrected) return to_unicode;
    return corrected;
}

// A glyph hangs when its ink reaches well below any letter's descender and
// lies mostly under the baseline.
constexpr double kHangingBottom = -0.4;

// The codes whose glyphs hang below the baseline, with their ink. Such a
// glyph's origin stands at the top of its ink, up to a line above the text
// it belongs to, so the usual box over the baseline misses it entirely.
std::shared_ptr<const std::map<std::uint32_t, InkSpan>> hanging_glyph_ink(const EncodingResult& encoding,
                                                                           const ProgramGlyphs& glyphs) {
    std::map<std::uint32_t, InkSpan> hanging;
    for (std::uint32_t code = 0; code < 256; ++code) {
        const auto name = drawn_glyph_name(encoding, glyphs, code);
        if (!name) continue;
        auto box = glyphs.boxes.find(*name);
        if (box == glyphs.boxes.end()) continue;
        const GlyphBar& ink = box->second;
        if (!(ink.y0 < kHangingBottom) || !(ink.y0 + ink.y1 < 0.0)) continue;
        // In em, as text space for size 1 is for a font other than Type3.
        hanging.emplace(code, InkSpan{static_cast<float>(ink.y0), static_cast<float>(ink.y1)});
    }
    if (hanging.empty()) return nullptr;
    return std::make_shared<const std::map<std::uint32_t, InkSpan>>(std::move(hanging));
}

// A simple font naming a standard font without Widths takes the standard
// metrics by glyph name, so its glyphs do not all stand at one point.
void add_standard_widths(const StandardFontMetrics& metrics, const EncodingResult& encoding,
                         GlyphWidths& widths) {
    const bool own_encoding = !encoding.names_from ||
                              (!encoding.base_named && (metrics.name == "Symbol" || metrics.name == "ZapfDingbats"));
    for (std::uint32_t code = 0; code < 256; ++code) {
        std::string_view name;
        if (auto it = encoding.differences_names.find(code); it != encoding.differences_names.end()) {
            name = it->second;
        } else if (own_encoding) {
            name = standard_builtin_glyph_name(metrics, static_cast<std::uint8_t>(code));
        } else {
            name = base_encoding_glyph_name(*encoding.names_from, static_cast<std::uint8_t>(code));
        }
        if (name.empty()) continue;
        if (auto width = standard_glyph_width(metrics, name)) widths.map.emplace(code, *width);
    }
}

GlyphWidths read_widths(const pdf::Document& doc, const pdf::Object& font_dictionary, FontKind kind,
                        const std::string& base_font, const EncodingResult& encoding, float missing_width) {
    GlyphWidths widths;
    widths.default_width = missing_width;
    std::uint32_t first_char = number_to_u32(resolved_entry(doc, font_dictionary, "FirstChar"));
    pdf::Object array = resolved_entry(doc, font_dictionary, "Widths");
    if (array.is_array()) {
        auto values = collect_numeric_widths(doc, array.array_items());
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!values[i]) continue;
            // Keys wrap modulo 2^32, as FirstChar + i does in 32 bits.
            widths.map.insert_or_assign(first_char + static_cast<std::uint32_t>(i), *values[i]);
        }
    } else if (!font_dictionary.has_key("Widths") && kind != FontKind::Type3) {
        // Type3 glyph space is the font's own matrix, not thousandths of an em.
        if (const auto* metrics = standard_font_metrics(base_font)) {
            add_standard_widths(*metrics, encoding, widths);
        }
    }
    widths.build_index();
    return widths;
}

}  // namespace

void set_encoding_difference(SimpleEncoding& table, std::uint32_t code, std::string_view glyph_name) {
    table[code & 0xFF] = glyph_name_to_unicode(glyph_name);
}

std::vector<std::optional<float>> collect_numeric_widths(const pdf::Document& doc,
                                                         const std::vector<pdf::Object>& array) {
    std::vector<std::optional<float>> widths;
    widths.reserve(array.size());
    for (const auto& element : array) widths.push_back(number_value(resolve_object(doc, element)));
    return widths;
}

std::string_view trim_leading_line_whitespace(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    return text.substr(i);
}

PdfFont load_simple_font(const pdf::Document& doc, const std::string& resource_name,
                         std::optional<ObjectId> object_id, const pdf::Object& font_dictionary,
                         FontKind kind, const std::string& base_font, FontStreamParts* parts) {
    Descriptor descriptor = read_descriptor(doc, font_dictionary);
    EncodingResult encoding = read_encoding(doc, font_dictionary, base_font, kind, descriptor.symbolic);
    std::map<std::uint32_t, std::optional<std::string>> drawn_changes;

    std::shared_ptr<const ProgramGlyphs> outlines;
    if (descriptor.dictionary) {
        // A renderer draws with the Type1 program when there is one. Only a
        // bare CFF program's bars and signs correct the texts; a Type1
        // program's outlines give its glyphs' ink.
        const bool type1_program = descriptor.dictionary->has_key("FontFile");
        if (type1_program) {
            outlines = read_type1_program_glyphs(doc, descriptor.dictionary->get("FontFile"), parts);
        } else if (descriptor.dictionary->has_key("FontFile3")) {
            outlines = read_cff_bar_glyphs(doc, descriptor.dictionary->get("FontFile3"), parts);
        }
        if (outlines && descriptor.symbolic && encoding.unnamed_base) drop_guessed_base_entries(encoding, *outlines);
        if (auto fills = builtin_encoding_fills(doc, *descriptor.dictionary, parts)) {
            for (std::size_t code = 0; code < 256; ++code) {
                if (!encoding.table[code] && (*fills)[code]) encoding.table[code] = (*fills)[code];
            }
        }
        if (outlines && !type1_program) drawn_changes = correct_drawn_glyph_texts(encoding.table, encoding, *outlines);
    }

    if (kind == FontKind::Type3) read_self_named_type3_codes(encoding.table, encoding.differences_names);

    PdfFont font;
    font.resource_name = resource_name;
    font.base_font = base_font;
    std::shared_ptr<const ParsedCMap> to_unicode = load_to_unicode(doc, font_dictionary, parts);
    font.untrusted_text = untrusted_text_codes(base_font, to_unicode.get(), drawn_changes);
    font.to_unicode = correct_to_unicode(std::move(to_unicode), encoding.table, drawn_changes);
    if (descriptor.dictionary) {
        ProgramMaps maps = find_embedded_program_maps(doc, *descriptor.dictionary, parts);
        font.code_point_to_gid = std::move(maps.code_point_to_gid);
        font.gid_to_text = std::move(maps.gid_to_text);
    }
    font.widths = std::make_shared<const GlyphWidths>(
        read_widths(doc, font_dictionary, kind, base_font, encoding, descriptor.missing_width));
    if (kind == FontKind::Type3) {
        font.type3 = load_type3_data(doc, font_dictionary, encoding.differences_names, encoding.table, parts);
        font.font_matrix = font.type3->font_matrix;
    }
    if (outlines && kind != FontKind::Type3) {
        font.hanging_ink = hanging_glyph_ink(encoding, *outlines);
        std::vector<double> stems;
        for (const auto& [name, stem] : outlines->stems) stems.push_back(stem);
        font.heavy_stems = stems_read_bold(std::move(stems));
    }
    font.simple_encoding = std::make_shared<const SimpleEncoding>(std::move(encoding.table));
    font.object_id = object_id;
    font.kind = kind;
    font.fixed_pitch = reads_fixed_pitch(font, descriptor.fixed_pitch);
    font.em_height = type3_em_height(font);
    return font;
}

}  // namespace zvk::font
