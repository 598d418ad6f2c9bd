#include "rewrite/output/bilingual_pages.h"

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "pdf/edit.h"
#include "pdf/import.h"
#include "pdf/objects.h"
#include "rewrite/output/page_contents.h"
#include "rewrite/output/page_labels.h"
#include "rewrite/output/text_run_content.h"

namespace zvk::rewrite {

namespace {

using pdf::Object;
using pdf::ObjectId;

Object quad_array(const std::array<float, 4>& box) {
    return pdf::make_array({pdf::make_real(box[0]), pdf::make_real(box[1]), pdf::make_real(box[2]),
                            pdf::make_real(box[3])});
}

// The root of the page tree; its failures are the object model's own texts.
Result<ObjectId> find_pages_root(const pdf::Document& doc) {
    const Object trailer = doc.trailer();
    if (!trailer.is_dictionary() || !trailer.has_key("Root")) {
        return fail(CoreError::pdf("missing required dictionary key \"/Root\""));
    }
    const Object root_ref = trailer.get("Root");
    if (!root_ref.is_reference()) return fail(CoreError::pdf(pdf::wrong_type_text("Reference", root_ref.kind())));
    const Object catalog = root_ref.follow();
    if (catalog.is_null()) return fail(CoreError::pdf(pdf::object_not_found_text(*root_ref.object_id())));
    if (!catalog.is_dictionary()) return fail(CoreError::pdf(pdf::wrong_type_text("Dictionary", catalog.kind())));
    if (!catalog.has_key("Pages")) return fail(CoreError::pdf("missing required dictionary key \"/Pages\""));
    const Object pages = catalog.get("Pages");
    if (!pages.is_reference()) return fail(CoreError::pdf(pdf::wrong_type_text("Reference", pages.kind())));
    return *pages.object_id();
}

// What the root Pages node would hand down to a page that leaves it unset:
// a page of ours must show exactly its own box and rotation.
struct InheritedFromRoot {
    bool rotate = false;
    bool crop_box = false;
};

InheritedFromRoot inherited_from(const pdf::Document& doc, ObjectId pages_id) {
    const Object pages = doc.object(pages_id);
    if (!pages.is_dictionary()) return {};
    return {pages.has_key("Rotate"), pages.has_key("CropBox")};
}

struct PageLook {
    std::array<float, 4> media_box;
    std::int32_t rotate = 0;
};

// The entries of a page of ours into `page` (a new dictionary, or the old
// page object emptied but for its annotations).
Result<void> fill_page(Object& page, ObjectId pages_id, const pdf::Document& doc, const PageLook& look,
                       const InheritedFromRoot& inherited, const Object& xobjects, ObjectId content_id) {
    ZVK_TRY(pdf::set_entry(page, "Type", pdf::make_name("Page")));
    ZVK_TRY(pdf::set_entry(page, "Parent", doc.object(pages_id)));
    ZVK_TRY(pdf::set_entry(page, "MediaBox", quad_array(look.media_box)));
    if (look.rotate != 0 || inherited.rotate) ZVK_TRY(pdf::set_entry(page, "Rotate", pdf::make_integer(look.rotate)));
    // The wide page would otherwise be cut to the root's crop box.
    if (inherited.crop_box) ZVK_TRY(pdf::set_entry(page, "CropBox", quad_array(look.media_box)));
    Object resources = pdf::make_dictionary();
    ZVK_TRY(pdf::set_entry(resources, "XObject", xobjects));
    ZVK_TRY(pdf::set_entry(page, "Resources", resources));
    ZVK_TRY(pdf::set_entry(page, "Contents", doc.object(content_id)));
    return {};
}

Result<ObjectId> add_new_page(pdf::Document& doc, ObjectId pages_id, const PageLook& look,
                              const InheritedFromRoot& inherited, const Object& xobjects, std::string content) {
    auto content_id = pdf::add_stream(doc, std::move(content), Object());
    if (!content_id) return fail(content_id.error());
    Object page = pdf::make_dictionary();
    ZVK_TRY(fill_page(page, pages_id, doc, look, inherited, xobjects, *content_id));
    return pdf::add_object(doc, page);
}

// Moves an annotation's Rect and QuadPoints right by dx. QuadPoints that do
// not read as numbers go: a viewer then falls back on the Rect.
void shift_annotation(const pdf::Document& doc, Object& annotation, float dx) {
    if (auto rect = read_number_quad(doc, annotation.get("Rect"))) {
        (void)pdf::set_entry(annotation, "Rect",
                             quad_array({(*rect)[0] + dx, (*rect)[1], (*rect)[2] + dx, (*rect)[3]}));
    }
    if (!annotation.has_key("QuadPoints")) return;
    const Object quads = resolve_object(doc, annotation.get("QuadPoints"));
    std::vector<Object> moved;
    bool readable = quads.is_array();
    if (readable) {
        const std::vector<Object> items = quads.array_items();
        for (std::size_t k = 0; k < items.size() && readable; ++k) {
            const auto number = resolve_number(doc, items[k]);
            if (!number) readable = false;
            else moved.push_back(pdf::make_real(k % 2 == 0 ? *number + dx : *number));
        }
    }
    if (readable) {
        (void)pdf::set_entry(annotation, "QuadPoints", pdf::make_array(moved));
    } else {
        (void)pdf::remove_entry(annotation, "QuadPoints");
    }
}

// The old page object made into the page of ours that shows its
// translation: every entry goes but its annotations, which now belong to
// this page (and move right by dx, each annotation once however many
// pages or entries name it).
Result<void> rebuild_translated_page(pdf::Document& doc, ObjectId page_id, ObjectId pages_id, const PageLook& look,
                                     const InheritedFromRoot& inherited, const Object& xobjects, std::string content,
                                     float dx, std::set<std::uintptr_t>& shifted) {
    Object page = doc.object(page_id);
    if (page.is_null()) return fail(CoreError::pdf(pdf::object_not_found_text(page_id)));
    if (!page.is_dictionary()) return fail(CoreError::pdf(pdf::wrong_type_text("Dictionary", page.kind())));
    const Object annots = page.has_key("Annots") ? page.get("Annots") : Object();
    for (const std::string& key : page.dict_keys()) {
        if (key != "Annots") ZVK_TRY(pdf::remove_entry(page, key));
    }
    auto content_id = pdf::add_stream(doc, std::move(content), Object());
    if (!content_id) return fail(content_id.error());
    ZVK_TRY(fill_page(page, pages_id, doc, look, inherited, xobjects, *content_id));
    if (annots.is_null()) return {};
    // Keep the Annots entry last, as a viewer reads it after the page.
    ZVK_TRY(pdf::remove_entry(page, "Annots"));
    ZVK_TRY(pdf::set_entry(page, "Annots", annots));
    const auto items = resolve_array(doc, annots);
    if (!items) return {};
    const Object self = doc.object(page_id);
    for (const Object& item : *items) {
        Object annotation = resolve_object(doc, item);
        if (!annotation.is_dictionary()) continue;
        (void)pdf::set_entry(annotation, "P", self);
        const auto identity = annotation.identity();
        if (dx != 0.0f && identity && shifted.insert(*identity).second) shift_annotation(doc, annotation, dx);
    }
    return {};
}

Object xobject_dictionary(const pdf::Document& doc,
                          std::initializer_list<std::pair<std::string_view, ObjectId>> forms) {
    Object dict = pdf::make_dictionary();
    for (const auto& [name, id] : forms) (void)pdf::set_entry(dict, name, doc.object(id));
    return dict;
}

}  // namespace

Result<ObjectId> page_to_form_xobject(pdf::Document& doc, std::string content, const Object& resources,
                                      const std::array<float, 4>& media_box) {
    Object dict = pdf::make_dictionary();
    ZVK_TRY(pdf::set_entry(dict, "Type", pdf::make_name("XObject")));
    ZVK_TRY(pdf::set_entry(dict, "Subtype", pdf::make_name("Form")));
    ZVK_TRY(pdf::set_entry(dict, "FormType", pdf::make_integer(1)));
    ZVK_TRY(pdf::set_entry(dict, "BBox", quad_array(media_box)));
    ZVK_TRY(pdf::set_entry(dict, "Resources", resources.is_dictionary() ? resources : pdf::make_dictionary()));
    return pdf::add_stream(doc, std::move(content), dict);
}

Result<void> compose_bilingual_pages(pdf::Document& doc, pdf::Document source_copy, BilingualLayout layout) {
    const std::vector<ObjectId> source_pages = source_copy.page_ids();
    const std::vector<ObjectId> translated_pages = doc.page_ids();
    if (source_pages.size() != translated_pages.size()) {
        return fail(CoreError::pdf("bilingual compose saw different page counts"));
    }
    auto pages_id = find_pages_root(doc);
    if (!pages_id) return fail(pages_id.error());
    // Each translated page is rebuilt in its own object, emptied first: a
    // page that is the catalog (the library takes a leaf of the page tree
    // for a page whatever its type) would take the document's root with it.
    const std::optional<ObjectId> catalog_id = doc.trailer().get("Root").object_id();
    for (const ObjectId& page : translated_pages) {
        if (page == catalog_id) return fail(CoreError::pdf("bilingual compose: a page is the document catalog"));
    }
    {
        const Object pages = doc.object(*pages_id);
        if (pages.is_null()) return fail(CoreError::pdf(pdf::object_not_found_text(*pages_id)));
        if (!pages.is_dictionary()) return fail(CoreError::pdf(pdf::wrong_type_text("Dictionary", pages.kind())));
    }
    const InheritedFromRoot inherited = inherited_from(doc, *pages_id);
    const bool alternating = layout == BilingualLayout::Alternating;

    pdf::ImportMap imported;
    std::set<std::uintptr_t> shifted;
    std::vector<Object> kids;
    kids.reserve(alternating ? 2 * source_pages.size() : source_pages.size());
    // Page by page: only one pair of decoded contents is held at a time.
    // Each page is shown as a viewer shows it, cut to its visible box: the
    // margin a crop box hides (printer's marks, slug lines) would otherwise
    // widen the pair and, drawn beside the other page, fall over it.
    for (std::size_t i = 0; i < source_pages.size(); ++i) {
        PageFormSource untranslated = read_page_form_source(source_copy, source_pages[i]);
        auto resources = pdf::import_object_tree(doc, source_copy, untranslated.resources, imported);
        if (!resources) return fail(resources.error());
        auto s = page_to_form_xobject(doc, std::move(untranslated.content), *resources, untranslated.visible_box);
        if (!s) return fail(s.error());
        PageFormSource translated = read_page_form_source(doc, translated_pages[i]);
        auto d = page_to_form_xobject(doc, std::move(translated.content), translated.resources, translated.visible_box);
        if (!d) return fail(d.error());

        if (alternating) {
            auto first = add_new_page(doc, *pages_id, {untranslated.visible_box, untranslated.rotate}, inherited,
                                      xobject_dictionary(doc, {{"ZVKPage", *s}}), "q /ZVKPage Do Q\n");
            if (!first) return fail(first.error());
            kids.push_back(doc.object(*first));
            ZVK_TRY(rebuild_translated_page(doc, translated_pages[i], *pages_id,
                                            {translated.visible_box, translated.rotate}, inherited,
                                            xobject_dictionary(doc, {{"ZVKPage", *d}}), "q /ZVKPage Do Q\n", 0.0f,
                                            shifted));
        } else {
            const auto& box = translated.visible_box;
            const float w = box[2] - box[0];
            const PageLook wide{{box[0], box[1], box[0] + 2 * w, box[3]}, translated.rotate};
            std::string content = "q /ZVKSrc Do Q\nq 1 0 0 1 " + format_number(w) + " 0 cm /ZVKDst Do Q\n";
            ZVK_TRY(rebuild_translated_page(doc, translated_pages[i], *pages_id, wide, inherited,
                                            xobject_dictionary(doc, {{"ZVKSrc", *s}, {"ZVKDst", *d}}),
                                            std::move(content), w, shifted));
        }
        kids.push_back(doc.object(translated_pages[i]));
    }

    Object pages = doc.object(*pages_id);
    ZVK_TRY(pdf::set_entry(pages, "Kids", pdf::make_array(kids)));
    ZVK_TRY(pdf::set_entry(pages, "Count", pdf::make_integer(static_cast<std::int64_t>(kids.size()))));
    ZVK_TRY(doc.refresh_page_cache());
    if (alternating) relabel_alternating_pages(doc, source_pages.size());
    return {};
}

}  // namespace zvk::rewrite
