/*
 * Decodes the streams a font refers to, each within kMaxFontStreamBytes. It turns them into CMaps,
 * CIDToGIDMap tables, embedded program cmap maps, built-in encodings, glyph data and Type3
 * procedures. Each reader runs through kept_or_read. When the caller passes FontStreamParts and
 * the stream is an indirect object, that reader's result is kept in its map by object id, so a
 * stream named by several fonts is decoded once. With null parts, or for a direct stream, every
 * call decodes again. Type3 procedures use their own map, with a rule tied to the caller's byte
 * bound.
 */
#include "font/font_streams.h"

#include "font/cff_encoding.h"
#include "font/sfnt.h"
#include "font/simple_font.h"
#include "font/type1_outline.h"
#include "pdf/objects.h"

namespace zvk::font {

namespace {

// The stream's decoded bytes within the font-stream bound; none when no
// stream is reached or it cannot be decoded within the bound.
std::optional<std::string> load_font_stream(const pdf::Document& doc, const pdf::Object& object) {
    auto loaded = load_stream_data(doc, object, kMaxFontStreamBytes);
    if (!loaded) return std::nullopt;
    return std::move(loaded->data);
}

// The object id of the stream the entry leads to; none for a stream that is
// not an object of its own (nothing else can name it) or no stream at all.
std::optional<ObjectId> stream_id(const pdf::Document& doc, const pdf::Object& entry) {
    auto reached = reach_stream(doc, entry);
    if (!reached) return std::nullopt;
    return reached->stream.object_id();
}

// The value kept for the entry's stream, made by `read` the first time.
template <typename T, typename Read>
T kept_or_read(std::map<ObjectId, T>* kept, const pdf::Document& doc, const pdf::Object& entry, Read read) {
    // Without a map, the stream is not even reached to look up its id.
    std::optional<ObjectId> id = kept ? stream_id(doc, entry) : std::nullopt;
    if (id) {
        if (auto it = kept->find(*id); it != kept->end()) return it->second;
    }
    // Whatever `read` returns is kept, failures included (an unreadable CMap, a null table), so a
    // bad stream is not decoded twice.
    T value = read();
    if (id) kept->emplace(*id, value);
    return value;
}

// FontFile3 also holds OpenType and CID-keyed programs; only Type1C is a
// bare CFF simple font.
bool is_type1c_stream(const pdf::Document& doc, const pdf::Object& entry) {
    auto reached = reach_stream(doc, entry);
    if (!reached) return false;
    return object_as_name(resolve_object(doc, reached->stream.stream_dict().get("Subtype"))) == "Type1C";
}

template <typename Member>
auto* part(FontStreamParts* parts, Member member) {
    // The member map of `parts`, or null, which turns keeping off for that reader.
    return parts ? &(parts->*member) : nullptr;
}

}  // namespace

CMapStream read_cmap_stream(const pdf::Document& doc, const pdf::Object& entry, FontStreamParts* parts) {
    return kept_or_read(part(parts, &FontStreamParts::cmaps), doc, entry, [&] {
        CMapStream stream;
        auto bytes = load_font_stream(doc, entry);
        if (!bytes) return stream;
        // Readable as soon as the bytes decode, even if they hold no mappings.
        stream.readable = true;
        // WMode is found as the raw text "/WMode 1" anywhere in the stream, not by parsing it.
        stream.vertical = bytes->find("/WMode 1") != std::string::npos;
        auto cmap = std::make_shared<ParsedCMap>(parse_cmap_program(*bytes));
        // An empty map is left null, so callers test for a CMap by its pointer.
        if (!cmap->empty()) stream.cmap = std::move(cmap);
        return stream;
    });
}

std::shared_ptr<const std::vector<std::uint16_t>> read_cid_to_gid_table(const pdf::Document& doc,
                                                                        const pdf::Object& entry,
                                                                        FontStreamParts* parts) {
    return kept_or_read(part(parts, &FontStreamParts::cid_to_gid_tables), doc, entry,
                        [&]() -> std::shared_ptr<const std::vector<std::uint16_t>> {
                            auto bytes = load_font_stream(doc, entry);
                            if (!bytes) return nullptr;
                            auto table = std::make_shared<std::vector<std::uint16_t>>();
                            table->reserve(bytes->size() / 2);
                            // Pairs of bytes, high byte first: 0x01 0x02 gives glyph id 258 for
                            // the CID at that index, and an odd last byte is dropped.
                            for (std::size_t i = 0; i + 1 < bytes->size(); i += 2) {
                                table->push_back(static_cast<std::uint16_t>(
                                    (static_cast<unsigned char>((*bytes)[i]) << 8) |
                                    static_cast<unsigned char>((*bytes)[i + 1])));
                            }
                            return table;
                        });
}

ProgramMaps read_program_maps(const pdf::Document& doc, const pdf::Object& entry, FontStreamParts* parts) {
    return kept_or_read(part(parts, &FontStreamParts::programs), doc, entry, [&] {
        SharedCmapMaps maps = std::make_shared<const CmapMaps>();
        // A program that cannot be decoded leaves both maps empty, and that result is kept like
        // any other.
        if (auto program = load_font_stream(doc, entry)) {
            CmapBudget own;
            // The parts' cmap budget is shared across every program of the cache; without parts
            // each program gets a fresh one.
            maps = read_collection_cmap(*program, parts ? parts->cmap_work : own);
        }
        // Both maps live as long as either is held.
        return ProgramMaps{{maps, &maps->code_point_to_gid}, {maps, &maps->gid_to_text}};
    });
}

ProgramMaps find_embedded_program_maps(const pdf::Document& doc, const pdf::Object& font_descriptor,
                                       FontStreamParts* parts) {
    // The first of FontFile2, FontFile3 and FontFile whose maps are not empty wins.
    for (const char* key : {"FontFile2", "FontFile3", "FontFile"}) {
        if (!font_descriptor.has_key(key)) continue;
        ProgramMaps maps = read_program_maps(doc, font_descriptor.get(key), parts);
        if (!maps.empty()) return maps;
    }
    // Fresh empty maps keep code_point_to_gid and gid_to_text non-null when no program gives any.
    return {std::make_shared<const CodePointToGid>(), std::make_shared<const GidToText>()};
}

std::shared_ptr<const SimpleEncoding> read_type1_builtin_encoding(const pdf::Document& doc,
                                                                  const pdf::Object& entry,
                                                                  FontStreamParts* parts) {
    return kept_or_read(part(parts, &FontStreamParts::type1_encodings), doc, entry,
                        [&]() -> std::shared_ptr<const SimpleEncoding> {
                            auto program = load_font_stream(doc, entry);
                            if (!program) return nullptr;
                            // What the program gives an empty table is what it
                            // gives the empty entries of any table.
                            auto fills = std::make_shared<SimpleEncoding>();
                            apply_type1_builtin_encoding(*fills, *program);
                            return fills;
                        });
}

std::shared_ptr<const SimpleEncoding> read_cff_builtin_encoding(const pdf::Document& doc,
                                                                const pdf::Object& entry,
                                                                FontStreamParts* parts) {
    return kept_or_read(part(parts, &FontStreamParts::cff_encodings), doc, entry,
                        [&]() -> std::shared_ptr<const SimpleEncoding> {
                            // Other FontFile3 subtypes get null, which is kept like any result.
                            if (!is_type1c_stream(doc, entry)) return nullptr;
                            auto program = load_font_stream(doc, entry);
                            if (!program) return nullptr;
                            auto fills = std::make_shared<SimpleEncoding>();
                            apply_builtin_encoding_entries(*fills, read_cff_encoding_entries(*program));
                            return fills;
                        });
}

std::shared_ptr<const ProgramGlyphs> read_cff_bar_glyphs(const pdf::Document& doc, const pdf::Object& entry,
                                                        FontStreamParts* parts) {
    return kept_or_read(part(parts, &FontStreamParts::cff_bars), doc, entry,
                        [&]() -> std::shared_ptr<const ProgramGlyphs> {
                            if (!is_type1c_stream(doc, entry)) return nullptr;
                            auto program = load_font_stream(doc, entry);
                            if (!program) return nullptr;
                            return std::make_shared<const ProgramGlyphs>(read_cff_glyph_bars(*program));
                        });
}

std::shared_ptr<const ProgramGlyphs> read_type1_program_glyphs(const pdf::Document& doc, const pdf::Object& entry,
                                                               FontStreamParts* parts) {
    return kept_or_read(part(parts, &FontStreamParts::type1_glyphs), doc, entry,
                        [&]() -> std::shared_ptr<const ProgramGlyphs> {
                            auto program = load_font_stream(doc, entry);
                            if (!program) return nullptr;
                            return std::make_shared<const ProgramGlyphs>(read_type1_glyphs(*program));
                        });
}

ProcedureBytes read_type3_procedure(const pdf::Document& doc, const pdf::Object& entry, std::uint64_t max_bytes,
                                    FontStreamParts* parts) {
    // The caller's bound never exceeds the font-stream bound, so a failure at the full bound holds
    // for every request.
    max_bytes = std::min(max_bytes, kMaxFontStreamBytes);
    auto decode = [&](std::uint64_t bound) -> ProcedureBytes {
        auto loaded = load_stream_data(doc, entry, bound);
        if (!loaded) return nullptr;
        return std::make_shared<const std::string>(std::move(loaded->data));
    };
    std::optional<ObjectId> id = parts ? stream_id(doc, entry) : std::nullopt;
    // With no parts or a direct stream, the procedure is decoded at the caller's bound each time.
    if (!id) return decode(max_bytes);
    // A procedure decodes within a bound exactly when its decoded size is
    // within it: one that decoded serves every smaller bound it fits, one
    // that failed at the full bound fails at all. A failure at a smaller
    // bound says nothing about larger ones and is not kept.
    if (auto it = parts->procedures.find(*id); it != parts->procedures.end()) {
        // Example: kept bytes of size 5000 answer a bound of 6000 and give null for a bound of
        // 4000; a kept null gives null at any bound.
        if (!it->second || it->second->size() > max_bytes) return nullptr;
        return it->second;
    }
    ProcedureBytes bytes = decode(max_bytes);
    if (bytes || max_bytes == kMaxFontStreamBytes) parts->procedures.emplace(*id, bytes);
    return bytes;
}

}  // namespace zvk::font
