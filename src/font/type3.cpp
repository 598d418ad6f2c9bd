// The Type3 part of a simple font: its matrix, its resources and its glyph
// procedures attached to character codes.
#include <set>

#include "base/utf8.h"
#include "font/font_streams.h"
#include "font/glyph_names.h"
#include "font/simple_font.h"
#include "font/type3_em.h"
#include "pdf/objects.h"

namespace zvk::font {

namespace {

Matrix read_font_matrix(const pdf::Document& doc, const pdf::Object& font_dictionary) {
    pdf::Object array = resolved_entry(doc, font_dictionary, "FontMatrix");
    if (!array.is_array() || array.array_size() < 6) return kDefaultFontMatrix;
    Matrix matrix{};
    for (std::size_t i = 0; i < 6; ++i) {
        matrix[i] = number_value(resolve_object(doc, array.array_at(i))).value_or(0.0f);
    }
    return matrix;
}

// Glyph name to procedure, each stream object decoded once however many
// names refer to it.
std::map<std::string, ProcedureBytes> load_procedures(const pdf::Document& doc,
                                                      const pdf::Object& font_dictionary, FontStreamParts* parts) {
    std::map<std::string, ProcedureBytes> procedures;
    pdf::Object char_procs = resolved_entry(doc, font_dictionary, "CharProcs");
    if (!char_procs.is_dictionary()) return procedures;
    std::map<ObjectId, ProcedureBytes> by_object;  // null: did not load
    std::uint64_t budget = kMaxType3ProcedureBytes;
    for (const auto& key : char_procs.dict_keys()) {
        pdf::Object value = char_procs.get(key);
        auto id = value.object_id();
        ProcedureBytes bytes;
        if (auto known = id ? by_object.find(*id) : by_object.end(); known != by_object.end()) {
            bytes = known->second;
        } else {
            bytes = read_type3_procedure(doc, value, budget, parts);
            if (bytes) budget -= bytes->size();
            if (id) by_object.emplace(*id, bytes);
        }
        if (bytes) procedures.insert_or_assign(utf8_lossy(key), std::move(bytes));
    }
    return procedures;
}

std::optional<std::uint32_t> first_code_with_text(const SimpleEncoding& table, const std::string& text) {
    for (std::uint32_t code = 0; code < 256; ++code) {
        if (table[code] == text) return code;
    }
    return std::nullopt;
}

bool is_one_character(const std::string& text) {
    return !text.empty() && utf8_decode_at(text, 0).length == text.size();
}

// Where the glyphs' ink lies: by the d1 boxes of the procedures (each
// procedure drawn for a code counts once, however many codes draw it), or
// where they tell nothing (d0 procedures, empty boxes) by the FontBBox, or
// else over the origin, as glyph space has it.
bool draws_below_origin(const pdf::Document& doc, const pdf::Object& font_dictionary,
                        const std::map<std::uint32_t, ProcedureBytes>& char_procs) {
    std::set<const std::string*> seen;
    float sum = 0.0f;
    for (const auto& [code, bytes] : char_procs) {
        if (!bytes || !seen.insert(bytes.get()).second) continue;
        if (auto middle = procedure_ink_middle(*bytes)) sum += *middle;
    }
    if (sum != 0.0f) return sum < 0.0f;
    pdf::Object box = resolved_entry(doc, font_dictionary, "FontBBox");
    if (!box.is_array() || box.array_size() < 4) return false;
    const float bottom = number_value(resolve_object(doc, box.array_at(1))).value_or(0.0f);
    const float top = number_value(resolve_object(doc, box.array_at(3))).value_or(0.0f);
    return bottom + top < 0.0f;
}

}  // namespace

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A name that is the one character of its own code.
bool is_self_named(std::uint32_t code, const std::string& name) {
    return name.size() == 1 && static_cast<unsigned char>(name[0]) == code;
}

// The text TeX's text fonts (OT1 and T1 alike) draw at the code of these
// ASCII signs. The rest of ASCII's signs (< > \ " _ ^ { } | ~ and the quote
// left) draw other glyphs there in OT1, and $ is a pound sign in italics.
// The equals sign stays unknown too: it is the bar of TeX's long double
// arrows, whose head comes from the symbol font, and half an arrow read as
// "=" before an unknown glyph is taken for a list mark.
std::optional<std::string> text_sign_at_its_code(char c) {
    if (c == '\'') return std::string("\u2019");
    if (std::string_view("!()*+,-./:;?[]").find(c) != std::string_view::npos) return std::string(1, c);
    return std::nullopt;
}

}  // namespace

void read_self_named_type3_codes(SimpleEncoding& table,
                                 const std::map<std::uint32_t, std::string>& differences_names) {
    std::size_t letters = 0;
    std::size_t lower = 0;
    for (const auto& [code, name] : differences_names) {
        if (!is_self_named(code, name) || !is_ascii_letter(name[0])) continue;
        ++letters;
        if (name[0] >= 'a') ++lower;
    }
    // A text font sets mostly letters, lower-case among them. A symbol
    // font names its signs the same way (cmsy's infinity is "1" at 49) but
    // its few letters are calligraphic capitals or signs at letter codes,
    // never most of what it names: its codes keep no text.
    if (letters < 5 || lower < 3 || letters * 2 <= differences_names.size()) return;
    // Math italic names its letters so too, yet sets a period at 58, a
    // comma at 59, a slash at 61 and harpoons at 40-43. A text font sets
    // both the comma at 44 and the period at 46, which math italic draws
    // only as a hook and a triangle; without both only digits are read
    // (math italic's old-style digits are digits still).
    auto names = [&](std::uint32_t code) {
        auto it = differences_names.find(code);
        return it != differences_names.end() && is_self_named(code, it->second);
    };
    const bool text_signs = names(',') && names('.');
    for (const auto& [code, name] : differences_names) {
        if (table[code & 0xFF] || !is_self_named(code, name)) continue;
        const char c = name[0];
        if (c >= '0' && c <= '9') {
            table[code] = name;
        } else if (text_signs) {
            if (auto text = text_sign_at_its_code(c)) table[code] = std::move(*text);
        }
    }
}

std::shared_ptr<const Type3Data> load_type3_data(const pdf::Document& doc, const pdf::Object& font_dictionary,
                                                 const std::map<std::uint32_t, std::string>& differences_names,
                                                 const SimpleEncoding& table, FontStreamParts* parts) {
    auto data = std::make_shared<Type3Data>();
    data->font_matrix = read_font_matrix(doc, font_dictionary);
    pdf::Object resources = resolved_entry(doc, font_dictionary, "Resources");
    if (resources.is_dictionary()) data->resources = load_page_resources(doc, resources);

    auto procedures = load_procedures(doc, font_dictionary, parts);
    auto& char_procs = data->char_procs;
    if (!differences_names.empty()) {
        for (const auto& [code, name] : differences_names) {
            if (auto it = procedures.find(name); it != procedures.end()) char_procs[code] = it->second;
        }
        std::set<const std::string*> attached;
        for (const auto& [code, bytes] : char_procs) attached.insert(bytes.get());
        for (const auto& [name, bytes] : procedures) {
            if (attached.contains(bytes.get())) continue;
            auto text = glyph_name_to_unicode(name);
            if (!text) continue;
            auto code = first_code_with_text(table, *text);
            if (!code || char_procs.contains(*code)) continue;
            char_procs.emplace(*code, bytes);
            attached.insert(bytes.get());
        }
    } else {
        for (const auto& [name, bytes] : procedures) {
            if (name.size() == 1) {
                char_procs[static_cast<unsigned char>(name[0])] = bytes;
                continue;
            }
            auto text = glyph_name_to_unicode(name);
            if (!text || !is_one_character(*text)) continue;
            if (auto code = first_code_with_text(table, *text)) char_procs[*code] = bytes;
        }
    }
    data->ink_below_origin = draws_below_origin(doc, font_dictionary, char_procs);
    return data;
}

}  // namespace zvk::font
