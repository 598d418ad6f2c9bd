#include "font/hb_subset.h"

#include <algorithm>
#include <array>
#include <climits>
#include <limits>
#include <memory>
#include <vector>

#include "font/cff_program.h"
#include "font/cff_subset.h"
#include "font/font_file.h"

#if ZVK_HAVE_HB_SUBSET
#include <hb-subset.h>
#include <hb.h>
#endif

namespace zvk::font {

#if ZVK_HAVE_HB_SUBSET

namespace {

template <auto Destroy>
struct HbRelease {
    template <typename T>
    void operator()(T* object) const {
        Destroy(object);
    }
};
using BlobHandle = std::unique_ptr<hb_blob_t, HbRelease<hb_blob_destroy>>;
using FaceHandle = std::unique_ptr<hb_face_t, HbRelease<hb_face_destroy>>;
using FontHandle = std::unique_ptr<hb_font_t, HbRelease<hb_font_destroy>>;
using InputHandle = std::unique_ptr<hb_subset_input_t, HbRelease<hb_subset_input_destroy>>;

constexpr hb_tag_t kCffTag = HB_TAG('C', 'F', 'F', ' ');

// A blob over bytes the caller keeps alive for as long as the blob lives.
BlobHandle borrowed_blob(std::string_view bytes) {
    return BlobHandle(
        hb_blob_create_or_fail(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                               nullptr, nullptr));
}

std::string_view blob_bytes(hb_blob_t* blob) {
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    return data == nullptr ? std::string_view() : std::string_view(data, length);
}

// A view of the table (blob_bytes) holds while the blob lives.
BlobHandle table_blob(hb_face_t* face, hb_tag_t tag) { return BlobHandle(hb_face_reference_table(face, tag)); }

// The union of the glyphs' extents as the library measures the outlines, in
// font units; none when no glyph has ink.
std::optional<std::array<std::int32_t, 4>> outline_bounds(hb_font_t* font, unsigned glyph_count) {
    std::optional<std::array<std::int32_t, 4>> box;
    for (hb_codepoint_t glyph = 0; glyph < glyph_count; ++glyph) {
        hb_glyph_extents_t e{};
        if (!hb_font_get_glyph_extents(font, glyph, &e) || (e.width == 0 && e.height == 0)) continue;
        // y_bearing is the top, height runs down from it (negative).
        const std::array<std::int32_t, 4> g = {e.x_bearing, e.y_bearing + e.height, e.x_bearing + e.width,
                                               e.y_bearing};
        if (!box) {
            box = g;
            continue;
        }
        (*box)[0] = std::min((*box)[0], g[0]);
        (*box)[1] = std::min((*box)[1], g[1]);
        (*box)[2] = std::max((*box)[2], g[2]);
        (*box)[3] = std::max((*box)[3], g[3]);
    }
    return box;
}

// The subset file with its CFF program replaced (the library rebuilds the
// table directory and the checksums).
std::optional<std::string> with_cff_table(hb_face_t* face, std::string_view cff) {
    const FaceHandle builder(hb_face_builder_create());
    std::array<hb_tag_t, 64> tags{};
    for (unsigned start = 0;; start += tags.size()) {
        unsigned count = tags.size();
        hb_face_get_table_tags(face, start, &count, tags.data());
        for (unsigned k = 0; k < count; ++k) {
            const BlobHandle table(tags[k] == kCffTag ? borrowed_blob(cff).release()
                                                      : hb_face_reference_table(face, tags[k]));
            if (!hb_face_builder_add_table(builder.get(), tags[k], table.get())) return std::nullopt;
        }
        if (count < tags.size()) break;
    }
    const BlobHandle file(hb_face_reference_blob(builder.get()));
    const std::string_view bytes = blob_bytes(file.get());
    if (bytes.empty()) return std::nullopt;
    return std::string(bytes);
}

// The library leaves the Top DICT's FontBBox as the whole font had it (for
// Noto Sans CJK three em wide): the file with the subset's own, none when it
// needs no change or cannot take one. Renderers size glyph caches by it and
// take a bare CFF font's ascent and descent from it.
std::optional<std::string> with_subset_font_bbox(std::string_view file) {
    const BlobHandle blob = borrowed_blob(file);
    const FaceHandle face(hb_face_create(blob.get(), 0));
    const FontHandle font(hb_font_create(face.get()));
    const auto upem = static_cast<int>(hb_face_get_upem(face.get()));
    hb_font_set_scale(font.get(), upem, upem);
    const auto box = outline_bounds(font.get(), hb_face_get_glyph_count(face.get()));
    if (!box) return std::nullopt;
    const BlobHandle table = table_blob(face.get(), kCffTag);
    const std::string_view program = blob_bytes(table.get());
    const auto cff = replace_cff_font_bbox(program, *box);
    if (!cff || *cff == program) return std::nullopt;
    return with_cff_table(face.get(), *cff);
}

// The subset file as the library writes it, none when it refuses.
std::optional<std::string> library_subset(std::string_view font_bytes, std::uint32_t face_index,
                                          std::span<const std::uint32_t> code_points) {
    const BlobHandle blob = borrowed_blob(font_bytes);
    if (!blob) return std::nullopt;
    const FaceHandle face(hb_face_create(blob.get(), face_index));
    // A collection index past its end gives the empty face, which has no
    // table either: fontTools refuses both as well.
    if (hb_blob_get_length(table_blob(face.get(), kCffTag).get()) == 0) return std::nullopt;

    const InputHandle input(hb_subset_input_create_or_fail());
    if (!input) return std::nullopt;
    hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
    for (const std::uint32_t cp : filter_subset_code_points(code_points)) hb_set_add(unicodes, cp);
    hb_set_add(unicodes, 0x20);
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    // Only the CFF program reaches the PDF, and nothing shapes with the
    // substitution tables: glyphs reachable only through them (vertical and
    // regional forms) would double the program for nothing.
    hb_set_clear(hb_subset_input_set(input.get(), HB_SUBSET_SETS_LAYOUT_FEATURE_TAG));

    const FaceHandle subset(hb_subset_or_fail(face.get(), input.get()));
    if (!subset) return std::nullopt;
    const BlobHandle file(hb_face_reference_blob(subset.get()));
    const std::string_view bytes = blob_bytes(file.get());
    if (bytes.empty()) return std::nullopt;
    return std::string(bytes);
}

// Code point to (id, advance) and the units per em, read back from the
// subset file itself; the caller adds the file.
std::optional<SubsetFont> read_subset(std::string_view file, std::span<const std::uint32_t> code_points) {
    const BlobHandle blob = borrowed_blob(file);
    const FaceHandle face(hb_face_create(blob.get(), 0));
    const auto ids = read_cff_glyph_cids(blob_bytes(table_blob(face.get(), kCffTag).get()));
    if (!ids) return std::nullopt;
    const unsigned upem = hb_face_get_upem(face.get());
    const FontHandle font(hb_font_create(face.get()));
    hb_font_set_scale(font.get(), static_cast<int>(upem), static_cast<int>(upem));

    SubsetFont subset;
    std::vector<std::uint32_t> wanted = filter_subset_code_points(code_points);
    wanted.push_back(0x20);
    for (const std::uint32_t cp : wanted) {
        hb_codepoint_t glyph = 0;
        // A code point mapped to .notdef shows nothing.
        if (!hb_font_get_nominal_glyph(font.get(), cp, &glyph) || glyph == 0 || glyph >= ids->size()) continue;
        const std::uint32_t id = (*ids)[glyph];
        if (id > 0xFFFF) continue;
        const hb_position_t advance = hb_font_get_glyph_h_advance(font.get(), glyph);
        subset.glyphs[cp] = SubsetGlyph{static_cast<std::uint16_t>(id),
                                        static_cast<std::uint16_t>(std::clamp<hb_position_t>(advance, 0, 0xFFFF))};
    }
    if (subset.glyphs.empty()) return std::nullopt;
    subset.units_per_em = static_cast<std::uint16_t>(std::clamp<unsigned>(upem, 1, 0xFFFF));
    return subset;
}

}  // namespace

bool cff_subset_in_process_available() { return true; }

std::optional<SubsetFont> subset_cff_face_in_process(std::string_view font_bytes, std::uint32_t face,
                                                     std::span<const std::uint32_t> code_points) {
    try {
        // The library counts bytes in an unsigned int.
        if (font_bytes.empty() || font_bytes.size() > std::numeric_limits<unsigned>::max()) return std::nullopt;
        auto file = library_subset(font_bytes, face, code_points);
        if (!file) return std::nullopt;
        if (auto mended = with_subset_font_bbox(*file)) file = std::move(mended);
        auto subset = read_subset(*file, code_points);
        if (!subset) return std::nullopt;
        subset->font_bytes = std::move(*file);
        return subset;
    } catch (...) {
        // Only allocation can throw here.
        return std::nullopt;
    }
}

#else

bool cff_subset_in_process_available() { return false; }

std::optional<SubsetFont> subset_cff_face_in_process(std::string_view, std::uint32_t,
                                                     std::span<const std::uint32_t>) {
    return std::nullopt;
}

#endif

std::optional<SubsetFont> subset_cff_font_in_process(const std::string& font_path, std::uint32_t face,
                                                     std::span<const std::uint32_t> code_points) {
    if (!cff_subset_in_process_available()) return std::nullopt;
    const auto bytes = read_regular_file(font_path);
    if (!bytes) return std::nullopt;
    return subset_cff_face_in_process(*bytes, face, code_points);
}

}  // namespace zvk::font
