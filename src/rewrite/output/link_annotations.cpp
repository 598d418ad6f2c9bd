#include "rewrite/output/link_annotations.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "base/interrupt.h"
#include "base/text.h"
#include "base/utf8.h"
#include "pdf/edit.h"
#include "pdf/objects.h"
#include "rewrite/output/page_contents.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

using pdf::Object;
using pdf::ObjectId;
using Rect = std::array<float, 4>;

// One or two rectangles: a link text may run from the end of one line into
// the next.
using Placement = std::vector<Rect>;

using PageRun = CompactRun;

// The first place of `needle` in `haystack`, provided it is the only one
// that begins at or after its end; none otherwise.
std::optional<std::size_t> unique_occurrence(const std::u32string& haystack, const std::u32string& needle) {
    const std::size_t first = haystack.find(needle);
    if (first == std::u32string::npos) return std::nullopt;
    if (haystack.find(needle, first + needle.size()) != std::u32string::npos) return std::nullopt;
    return first;
}

std::vector<Placement> candidate_places(std::span<const PageRun> runs, const std::u32string& link_text) {
    std::vector<Placement> found;
    const std::size_t length = link_text.size();
    for (const PageRun& r : runs) {
        const auto start = unique_occurrence(r.compact.text, link_text);
        if (!start) continue;
        if (*start + length - 1 >= r.compact.positions.size()) continue;
        found.push_back({run_span_box(*r.run, r.compact.positions[*start], r.compact.positions[*start + length - 1])});
    }
    for (std::size_t k = 0; k + 1 < runs.size(); ++k) {
        const PageRun& a = runs[k];
        const PageRun& b = runs[k + 1];
        const float s = std::max({a.run->font_size, b.run->font_size, 1.0f});
        const float drop = a.run->baseline - b.run->baseline;
        if (!(0.4f * s < drop && drop < 2.2f * s && std::fabs(a.run->x - b.run->x) < 40.0f)) continue;
        if (a.compact.text.empty() || b.compact.text.empty()) continue;
        const auto start = unique_occurrence(a.compact.text + b.compact.text, link_text);
        if (!start) continue;
        const std::size_t na = a.compact.text.size();
        if (!(*start < na && na < *start + length)) continue;
        const std::size_t e = *start + length - 1 - na;
        if (*start >= a.compact.positions.size() || e >= b.compact.positions.size()) continue;
        found.push_back({run_span_box(*a.run, a.compact.positions[*start], a.compact.positions.back()),
                         run_span_box(*b.run, b.compact.positions[0], b.compact.positions[e])});
    }
    return found;
}

Rect union_of(std::span<const LinkRect> links) {
    Rect u{links[0].x0, links[0].y0, links[0].x1, links[0].y1};
    for (const LinkRect& l : links) {
        u[0] = std::fmin(u[0], l.x0);
        u[1] = std::fmin(u[1], l.y0);
        u[2] = std::fmax(u[2], l.x1);
        u[3] = std::fmax(u[3], l.y1);
    }
    return u;
}

// Link rects in reading order, then joined into groups along a line.
std::vector<std::vector<LinkRect>> group_links(std::vector<LinkRect> links) {
    std::stable_sort(links.begin(), links.end(), [](const LinkRect& a, const LinkRect& b) {
        const auto ya = total_order_key(a.y0), yb = total_order_key(b.y0);
        if (ya != yb) return ya > yb;
        return total_order_key(a.x0) < total_order_key(b.x0);
    });
    std::vector<std::vector<LinkRect>> groups;
    for (const LinkRect& link : links) {
        if (!groups.empty()) {
            const LinkRect& last = groups.back().back();
            const float mid = (link.y0 + link.y1) * 0.5f;
            const float last_mid = (last.y0 + last.y1) * 0.5f;
            if (std::fabs(mid - last_mid) < 3.0f && link.x0 <= last.x1 + 18.0f) {
                groups.back().push_back(link);
                continue;
            }
        }
        groups.push_back({link});
    }
    return groups;
}

// What a group covers: its text, white space removed, and the ids of the
// covered glyphs whose drawing was replaced, ascending.
struct CoveredText {
    std::u32string text;
    std::vector<std::uint32_t> replaced_ids;
};

// The text under a group: the covered glyphs of the page left to right
// (bottom to top where they share an x). None when no covered glyph had its
// drawing replaced: the link then stays as it is.
std::optional<CoveredText> covered_text(std::span<const Glyph* const> page_glyphs, const Rect& u,
                                        const GlyphIdSet& blanked) {
    std::vector<const Glyph*> covered;
    CoveredText out;
    for (const Glyph* g : page_glyphs) {
        const float s = std::fmax(g->font_size, 1.0f);
        const float x = g->matrix[4];
        const float y = g->matrix[5];
        if (!(y >= u[1] - 0.35f * s && y <= u[3] + 0.15f * s)) continue;
        if (!(std::min(x, g->bbox[0]) < u[2] + 1.0f)) continue;
        if (!(std::max(x, g->bbox[2]) > u[0] - 1.0f)) continue;
        covered.push_back(g);
        if (blanked.contains(g->id)) out.replaced_ids.push_back(g->id);
    }
    if (out.replaced_ids.empty()) return std::nullopt;
    std::sort(out.replaced_ids.begin(), out.replaced_ids.end());
    std::stable_sort(covered.begin(), covered.end(), [](const Glyph* a, const Glyph* b) {
        const auto xa = total_order_key(a->matrix[4]), xb = total_order_key(b->matrix[4]);
        if (xa != xb) return xa < xb;
        return total_order_key(a->matrix[5]) < total_order_key(b->matrix[5]);
    });
    for (const Glyph* g : covered) {
        for (const Utf8Step step : Utf8Range(g->unicode)) {
            if (!is_unicode_white_space(step.scalar)) out.text.push_back(step.scalar);
        }
    }
    return out;
}

// For each source glyph of a page, the runs (indices in the page's order)
// that draw it: found once per page, as a book has hundreds of links.
using RunsOfGlyph = std::unordered_map<std::uint32_t, std::vector<std::size_t>>;

RunsOfGlyph index_runs_by_glyph(std::span<const PageRun> runs) {
    RunsOfGlyph index;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        for (const std::uint32_t id : runs[r].run->source_glyph_ids) {
            std::vector<std::size_t>& of = index[id];
            if (of.empty() || of.back() != r) of.push_back(r);
        }
    }
    return index;
}

// The runs that draw the glyphs under a link: the placed lines of the
// segment that held its words, in reading order.
std::vector<PageRun> runs_drawing(std::span<const PageRun> runs, const RunsOfGlyph& index,
                                  std::span<const std::uint32_t> ids) {
    std::set<std::size_t> found;
    for (const std::uint32_t id : ids) {
        if (auto at = index.find(id); at != index.end()) found.insert(at->second.begin(), at->second.end());
    }
    std::vector<PageRun> out;
    for (const std::size_t r : found) out.push_back(runs[r]);
    return out;
}

Object rect_array(const Rect& r) {
    return pdf::make_array({pdf::make_real(r[0]), pdf::make_real(r[1]), pdf::make_real(r[2]), pdf::make_real(r[3])});
}

struct PageWork {
    RunsOfGlyph runs_of_glyph;
    std::map<ObjectId, Rect> retarget;
    std::set<ObjectId> dropped;
    std::vector<ObjectId> added;
};

// A new Link annotation over `rect`, copied from the group's first link as
// the document holds it now.
void add_link_copy(pdf::Document& doc, ObjectId original, const Rect& rect, PageWork& work) {
    const Object source = doc.object(original);
    if (!source.is_dictionary()) return;
    Object copy = pdf::copy_container(source);
    if (!pdf::set_entry(copy, "Rect", rect_array(rect))) return;
    (void)pdf::remove_entry(copy, "QuadPoints");
    if (auto id = pdf::add_object(doc, copy)) work.added.push_back(*id);
}

void place_group(pdf::Document& doc, std::span<const LinkRect> group, std::span<const Glyph> glyphs,
                 std::span<const Glyph* const> page_glyphs, std::span<const PageRun> runs, const GlyphIdSet& blanked,
                 bool overlay, PageWork& work) {
    const Rect u = union_of(group);
    const auto covered = covered_text(page_glyphs, u, blanked);
    if (!covered) return;
    std::vector<Rect> rects;
    // A link goes with the translation of its own segment, wherever that
    // stands; only words no run claims are looked for on the whole page.
    // Overlay draws the source words on under the link, which stays on them
    // unless its very text stands in one place of the translation.
    const std::vector<PageRun> segment_runs =
        overlay ? std::vector<PageRun>{} : runs_drawing(runs, work.runs_of_glyph, covered->replaced_ids);
    if (!segment_runs.empty() && group.size() > 1) {
        // Each link of a line finds its own words among the segment's,
        // rather than a share of the line by its width.
        for (std::size_t i = 0; i < group.size(); ++i) {
            place_group(doc, group.subspan(i, 1), glyphs, page_glyphs, runs, blanked, overlay, work);
        }
        return;
    }
    if (!segment_runs.empty()) {
        rects = place_link_in_segment(segment_runs, glyphs, covered->replaced_ids, covered->text);
    } else if (covered->text.size() >= 2 && !runs.empty()) {
        std::vector<Placement> places = candidate_places(runs, covered->text);
        if (places.size() == 1) rects = std::move(places.front());
    }
    if (rects.empty()) {
        // Overlay keeps the source words on the page: the link still covers them.
        if (overlay) return;
        for (const LinkRect& l : group) work.dropped.insert(l.id);
        return;
    }
    if (group.size() > 1 && rects.size() == 1) rects = project_link_spans(group, rects.front());
    const std::size_t common = std::min(group.size(), rects.size());
    for (std::size_t i = 0; i < common; ++i) work.retarget[group[i].id] = rects[i];
    if (!overlay) {
        for (std::size_t i = common; i < group.size(); ++i) work.dropped.insert(group[i].id);
    }
    for (std::size_t i = common; i < rects.size(); ++i) add_link_copy(doc, group[0].id, rects[i], work);
}

void write_back(pdf::Document& doc, ObjectId page_id, const std::vector<Object>& annots,
                const std::optional<ObjectId>& indirect, const PageWork& work) {
    for (const auto& [id, rect] : work.retarget) {
        Object annotation = doc.object(id);
        if (!annotation.is_dictionary()) continue;
        (void)pdf::set_entry(annotation, "Rect", rect_array(rect));
        (void)pdf::remove_entry(annotation, "QuadPoints");
    }
    std::vector<Object> kept;
    for (const Object& item : annots) {
        if (item.is_reference() && work.dropped.contains(*item.object_id())) continue;
        kept.push_back(item);
    }
    for (const ObjectId id : work.added) kept.push_back(doc.object(id));
    if (indirect) {
        Object array = doc.object(*indirect);
        if (array.is_array()) {
            (void)pdf::set_array_items(array, kept);
            return;
        }
    }
    Object page = doc.object(page_id);
    if (!page.is_dictionary()) return;
    if (kept.empty()) {
        (void)pdf::remove_entry(page, "Annots");
    } else {
        (void)pdf::set_entry(page, "Annots", pdf::make_array(kept));
    }
}

}  // namespace

std::optional<LinkRect> link_annotation_rect(const pdf::Document& doc, const Object& entry) {
    if (!entry.is_reference()) return std::nullopt;
    const Object annotation = entry.follow();
    if (!annotation.is_dictionary()) return std::nullopt;
    const Object subtype = annotation.get("Subtype");
    if (!subtype.is_name() || subtype.name_bytes() != "Link") return std::nullopt;
    const auto rect = read_number_quad(doc, annotation.get("Rect"));
    if (!rect) return std::nullopt;
    return LinkRect{(*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3], *entry.object_id()};
}

std::vector<Rect> project_link_spans(std::span<const LinkRect> links, const Rect& target) {
    const Rect u = union_of(links);
    const float w = std::fmax(u[2] - u[0], 0.1f);
    const float width = target[2] - target[0];
    std::vector<Rect> out;
    out.reserve(links.size());
    for (const LinkRect& link : links) {
        // A NaN edge has no share of its own: such a link spans the target.
        float f = (link.x0 - u[0]) / w;
        f = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
        float g = (link.x1 - u[0]) / w;
        g = std::isnan(g) ? 1.0f : std::clamp(g, f, 1.0f);
        const float x0 = target[0] + f * width;
        out.push_back({x0, target[1], std::max(target[0] + g * width, x0 + 1.0f), target[3]});
    }
    return out;
}

void retarget_link_annotations(pdf::Document& doc, const ExtractedDocument& extraction,
                               std::span<const TextRun> runs, const GlyphIdSet& blanked_glyph_ids, bool overlay) {
    // Glyphs and runs by page, found once: a book has hundreds of pages and
    // each link looks only at its own.
    std::map<std::uint32_t, std::vector<const Glyph*>> glyphs_by_page;
    std::map<std::uint32_t, std::vector<const TextRun*>> runs_by_page;
    bool bucketed = false;

    for (const PageInfo& info : extraction.pages) {
        // An interrupted call writes nothing: the links stay where they are.
        if (interrupted()) return;
        const ObjectId page_id = info.object_id;
        const Object page = doc.object(page_id);
        if (!page.is_dictionary() || !page.has_key("Annots")) continue;
        const Object annots_value = page.get("Annots");
        std::vector<Object> annots;
        std::optional<ObjectId> indirect;
        if (annots_value.is_array()) {
            annots = annots_value.array_items();
        } else if (annots_value.is_reference()) {
            const Object target = annots_value.follow();
            if (!target.is_array()) continue;
            annots = target.array_items();
            indirect = annots_value.object_id();
        } else {
            continue;
        }
        std::vector<LinkRect> links;
        for (const Object& entry : annots) {
            if (auto link = link_annotation_rect(doc, entry)) links.push_back(*link);
        }
        if (links.empty()) continue;

        if (!bucketed) {
            for (const Glyph& g : extraction.glyphs) glyphs_by_page[g.page_index].push_back(&g);
            for (const TextRun& r : runs) runs_by_page[r.page_index].push_back(&r);
            bucketed = true;
        }
        static const std::vector<const Glyph*> kNoGlyphs;
        const auto glyphs_at = glyphs_by_page.find(info.index);
        const std::vector<const Glyph*>& page_glyphs = glyphs_at == glyphs_by_page.end() ? kNoGlyphs : glyphs_at->second;
        std::vector<const TextRun*> page_run_refs;
        if (auto at = runs_by_page.find(info.index); at != runs_by_page.end()) page_run_refs = at->second;
        std::stable_sort(page_run_refs.begin(), page_run_refs.end(), [](const TextRun* a, const TextRun* b) {
            const auto ya = total_order_key(a->baseline), yb = total_order_key(b->baseline);
            if (ya != yb) return ya > yb;
            return total_order_key(a->x) < total_order_key(b->x);
        });
        std::vector<PageRun> page_runs;
        page_runs.reserve(page_run_refs.size());
        for (const TextRun* r : page_run_refs) page_runs.push_back({r, compact_text_with_positions(r->text)});

        PageWork work;
        work.runs_of_glyph = index_runs_by_glyph(page_runs);
        for (const auto& group : group_links(std::move(links))) {
            place_group(doc, group, extraction.glyphs, page_glyphs, page_runs, blanked_glyph_ids, overlay, work);
        }
        if (work.retarget.empty() && work.dropped.empty() && work.added.empty()) continue;
        write_back(doc, page_id, annots, indirect, work);
    }
}

}  // namespace zvk::rewrite
