#include "rewrite/output/stream_sharing.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>

#include "base/keep_reasons.h"
#include "content/document_interpreter.h"
#include "pdf/edit.h"
#include "pdf/objects.h"
#include "rewrite/output/page_contents.h"
#include "rewrite/structure/glyph_predicates.h"

namespace zvk::rewrite {

namespace {

using pdf::Object;
using pdf::ObjectId;

// Forms in forms: real documents nest a few; a damaged one may loop. Deeper
// forms are not looked into (the interpreter reads none past 32 by default).
constexpr std::size_t kMaxFormDepth = 32;

// What one page does with one stream, by what the extraction holds.
struct PageUse {
    bool loses = false;  // a replaced glyph without a keep reason
};

// The pages whose glyphs come from the stream, by page index.
using StreamUses = std::map<ObjectId, std::map<std::uint32_t, PageUse>>;

bool is_form(const Object& object) {
    return object.is_stream() && object.get("Subtype").follow().name_bytes() == "Form";
}

// The forms a resources dictionary names, by name.
std::vector<std::pair<std::string, ObjectId>> named_forms(const pdf::Document& doc, const Object& resources) {
    std::vector<std::pair<std::string, ObjectId>> out;
    if (!resources.is_dictionary()) return out;
    const Object xobjects = resolve_object(doc, resources.get("XObject"));
    if (!xobjects.is_dictionary()) return out;
    for (const std::string& name : xobjects.dict_keys()) {
        if (const auto id = xobjects.get(name).object_id()) out.emplace_back(name, *id);
    }
    return out;
}

// Which streams among `wanted` each form reaches, itself included; each
// form looked into once.
class Reach {
public:
    Reach(const pdf::Document& doc, const std::set<ObjectId>& wanted) : doc_(doc), wanted_(wanted) {}

    void of_form(ObjectId id, std::set<ObjectId>& out, std::size_t depth = 0) {
        if (const auto known = memo_.find(id); known != memo_.end()) {
            out.insert(known->second.begin(), known->second.end());
            return;
        }
        // A form met again on its own way down adds nothing new.
        if (depth >= kMaxFormDepth || !open_.insert(id).second) return;
        std::set<ObjectId> found;
        if (wanted_.contains(id)) found.insert(id);
        const Object form = doc_.object(id);
        if (is_form(form)) {
            for (const auto& [name, child] : named_forms(doc_, resolve_object(doc_, form.get("Resources")))) {
                of_form(child, found, depth + 1);
            }
        }
        open_.erase(id);
        out.insert(found.begin(), found.end());
        memo_.emplace(id, std::move(found));
    }

    std::set<ObjectId> of_page(ObjectId page_id) {
        std::set<ObjectId> out;
        const Object page = doc_.object(page_id);
        if (!page.is_dictionary()) return out;
        for (const ObjectId id : content_stream_ids(doc_, page)) {
            if (wanted_.contains(id)) out.insert(id);
        }
        for (const auto& [name, form] : named_forms(doc_, resolve_page_resources(doc_, page_id))) of_form(form, out);
        return out;
    }

private:
    const pdf::Document& doc_;
    const std::set<ObjectId>& wanted_;
    std::map<ObjectId, std::set<ObjectId>> memo_;
    std::set<ObjectId> open_;
};

// Gives pages copies of the streams they must see untouched: the untouched
// copy of each such stream, and copies of the forms that lead to one.
class Redirect {
public:
    Redirect(pdf::Document& doc, const std::map<ObjectId, ObjectId>& untouched) : doc_(doc), untouched_(untouched) {}

    // `hidden`: the streams the page must see untouched (keys of `untouched`).
    Result<void> page(ObjectId page_id, const std::set<ObjectId>& hidden) {
        Object page = doc_.object(page_id);
        if (!page.is_dictionary()) return {};
        const Object contents = page.get("Contents");
        const std::vector<ObjectId> ids = content_stream_ids(doc_, page);
        if (std::ranges::any_of(ids, [&](ObjectId id) { return hidden.contains(id); })) {
            std::vector<Object> items;
            for (const ObjectId id : ids) items.push_back(doc_.object(hidden.contains(id) ? untouched_.at(id) : id));
            const bool single = contents.is_reference() && !contents.follow().is_array();
            ZVK_TRY(pdf::set_entry(page, "Contents", single ? items.front() : pdf::make_array(items)));
        }
        auto resources = with_forms_replaced(resolve_page_resources(doc_, page_id), hidden, 0);
        if (!resources) return fail(resources.error());
        if (*resources) ZVK_TRY(pdf::set_entry(page, "Resources", **resources));
        return {};
    }

private:
    // A copy of `resources` whose XObject entries name the forms' copies,
    // or none when no form it names leads to a hidden stream.
    Result<std::optional<Object>> with_forms_replaced(const Object& resources, const std::set<ObjectId>& hidden,
                                                      std::size_t depth) {
        if (!resources.is_dictionary()) return std::optional<Object>();
        const Object xobjects = resolve_object(doc_, resources.get("XObject"));
        Object replaced;
        for (const auto& [name, id] : named_forms(doc_, resources)) {
            auto copy = form(id, hidden, depth);
            if (!copy) return fail(copy.error());
            if (!*copy) continue;
            if (replaced.is_null()) replaced = pdf::copy_container(xobjects);
            ZVK_TRY(pdf::set_entry(replaced, name, doc_.object(**copy)));
        }
        if (replaced.is_null()) return std::optional<Object>();
        Object out = pdf::copy_container(resources);
        ZVK_TRY(pdf::set_entry(out, "XObject", replaced));
        return std::optional<Object>(std::move(out));
    }

    // What a page that must see `hidden` untouched draws instead of the
    // stream: its untouched copy, or a copy of the form naming such copies;
    // none when the stream may stay.
    Result<std::optional<ObjectId>> form(ObjectId id, const std::set<ObjectId>& hidden, std::size_t depth) {
        const auto key = std::make_pair(id, hidden);
        if (const auto known = memo_.find(key); known != memo_.end()) return known->second;
        std::optional<ObjectId> out;
        // A loop of forms draws nothing the interpreter read past its depth.
        if (depth < kMaxFormDepth && open_.insert(id).second) {
            const Object stream = doc_.object(id);
            std::optional<Object> resources;
            if (is_form(stream)) {
                auto inner = with_forms_replaced(resolve_object(doc_, stream.get("Resources")), hidden, depth + 1);
                if (!inner) return fail(inner.error());
                resources = std::move(*inner);
            }
            open_.erase(id);
            if (resources) {
                // Nothing is edited yet: a copy now is the form as it was.
                auto copy = pdf::copy_stream(doc_, stream);
                if (!copy) return fail(copy.error());
                Object copied = doc_.object(*copy);
                ZVK_TRY(pdf::set_entry(copied, "Resources", *resources));
                out = *copy;
            } else if (hidden.contains(id)) {
                out = untouched_.at(id);
            }
        }
        memo_.emplace(key, out);
        return out;
    }

    pdf::Document& doc_;
    const std::map<ObjectId, ObjectId>& untouched_;
    std::map<std::pair<ObjectId, std::set<ObjectId>>, std::optional<ObjectId>> memo_;
    std::set<ObjectId> open_;
};

// The pages each stream must be hidden from, and the drawings (stream,
// page) that no longer count for its edit.
struct Separation {
    std::map<ObjectId, std::set<std::uint32_t>> hidden_from;
    std::set<std::pair<ObjectId, std::uint32_t>> set_aside;
};

// Takes the set-aside drawings out of the operator map; each replaced glyph
// of one that `keep` names a reason for keeps its drawing with it, and so
// does every glyph replaced by a run that stands for such a glyph (a run
// stands for all its source glyphs): those runs go.
template <typename Keep>
void set_drawings_aside(std::span<const Glyph> glyphs, const Separation& separation,
                        geometry::OperatorGlyphs& operator_map, const GlyphIdSet& replaced_glyph_ids,
                        GlyphReasons& keep_reasons, std::vector<TextRun>& page_runs, const Keep& keep) {
    if (separation.set_aside.empty()) return;
    std::unordered_set<std::uint32_t> aside;
    GlyphIdSet kept_here;
    for (const Glyph& g : glyphs) {
        if (!g.source.object_id || !separation.set_aside.contains({*g.source.object_id, g.page_index})) continue;
        aside.insert(g.id);
        if (!is_in_set_not_excluded(replaced_glyph_ids, keep_reasons, g.id)) continue;
        if (const std::optional<std::string> word = keep(g)) {
            keep_reasons[g.id] = *word;
            kept_here.insert(g.id);
        }
    }
    for (auto it = operator_map.begin(); it != operator_map.end();) {
        std::erase_if(it->second, [&](std::uint32_t id) { return aside.contains(id); });
        it = it->second.empty() ? operator_map.erase(it) : std::next(it);
    }
    std::vector<bool> dropped(page_runs.size(), false);
    for (bool changed = !kept_here.empty(); changed;) {
        changed = false;
        for (std::size_t r = 0; r < page_runs.size(); ++r) {
            if (dropped[r]) continue;
            const std::vector<std::uint32_t>& ids = page_runs[r].source_glyph_ids;
            if (std::none_of(ids.begin(), ids.end(), [&](std::uint32_t id) { return kept_here.contains(id); })) continue;
            dropped[r] = true;
            for (const std::uint32_t id : ids) {
                if (!is_in_set_not_excluded(replaced_glyph_ids, keep_reasons, id)) continue;
                keep_reasons[id] = std::string(keep_word(KeepReason::SharedStream));
                kept_here.insert(id);
                changed = true;
            }
        }
    }
    erase_marked_runs(page_runs, dropped);
}

}  // namespace

Result<void> separate_shared_streams(pdf::Document& doc, std::span<const Glyph> glyphs,
                                     std::span<const PageInfo> pages, geometry::OperatorGlyphs& operator_map,
                                     const GlyphIdSet& replaced_glyph_ids, GlyphReasons& keep_reasons,
                                     std::vector<TextRun>& page_runs, const TrialKeepReasons& trial) {
    if (replaced_glyph_ids.empty()) return {};
    const std::vector<ObjectId> page_ids = doc.page_ids();
    // Pages the extraction lists and read whole; the others (not listed,
    // or read in part) hold drawings the edit knows nothing of.
    std::vector<bool> whole(page_ids.size(), false);
    for (const PageInfo& info : pages) {
        if (info.index < whole.size()) whole[info.index] = info.read_whole;
    }
    auto read_whole = [&](std::uint32_t page) { return page < whole.size() && whole[page]; };
    // Which pages draw glyphs from each stream; which of them lose one.
    auto uses_under = [&](const GlyphReasons& reasons) {
        StreamUses uses;
        // A stream's glyphs on a page come one after another: the entry is
        // looked up again only where the stream or the page changes.
        std::optional<std::pair<ObjectId, std::uint32_t>> last;
        PageUse* use = nullptr;
        for (const Glyph& g : glyphs) {
            if (!g.source.object_id) continue;
            const std::pair<ObjectId, std::uint32_t> key{*g.source.object_id, g.page_index};
            if (last != key) {
                use = &uses[key.first][key.second];
                last = key;
            }
            use->loses = use->loses || is_in_set_not_excluded(replaced_glyph_ids, reasons, g.id);
        }
        return uses;
    };
    StreamUses uses = uses_under(keep_reasons);
    // The common case: every page read whole and no stream drawn on two.
    const bool all_whole = std::ranges::all_of(whole, [](bool w) { return w; });
    if (all_whole && std::ranges::all_of(uses, [](const auto& u) { return u.second.size() < 2; })) return {};

    // Which of those streams each page not read whole reaches.
    std::map<ObjectId, std::set<std::uint32_t>> drawers;
    if (!all_whole) {
        std::set<ObjectId> wanted;
        for (const auto& [id, by_page] : uses) wanted.insert(id);
        Reach reach(doc, wanted);
        for (std::uint32_t p = 0; p < page_ids.size(); ++p) {
            if (whole[p]) continue;
            for (const ObjectId id : reach.of_page(page_ids[p])) drawers[id].insert(p);
        }
    }
    for (const auto& [id, by_page] : uses) {
        for (const auto& [page, use] : by_page) drawers[id].insert(page);
    }

    // First the pages whose drawings the edit cannot know, or that lose
    // nothing from the stream: hidden from it where a page read whole loses
    // from it. A page read in part loses nothing from a stream another page
    // draws, edited or not.
    Separation separation;
    for (const auto& [id, by_page] : uses) {
        const std::set<std::uint32_t>& all = drawers[id];
        if (all.size() < 2) continue;
        bool edited = false;
        std::set<std::uint32_t> untouched;
        for (const std::uint32_t page : all) {
            const auto use = by_page.find(page);
            if (read_whole(page) && use != by_page.end() && use->second.loses) {
                edited = true;
            } else {
                untouched.insert(page);
            }
        }
        for (const auto& [page, use] : by_page) {
            if (!read_whole(page) || (edited && untouched.contains(page))) separation.set_aside.emplace(id, page);
        }
        if (edited && !untouched.empty()) separation.hidden_from[id] = std::move(untouched);
    }
    set_drawings_aside(glyphs, separation, operator_map, replaced_glyph_ids, keep_reasons, page_runs,
                       [&](const Glyph& g) -> std::optional<std::string> {
                           if (read_whole(g.page_index)) return std::nullopt;
                           return std::string(keep_word(KeepReason::SharedStream));
                       });

    // Then the pages read whole that, were the stream theirs alone, would
    // keep some of the text they lose from it now (the translation set there
    // did not stay: it lay over ink, say), where another page would lose all
    // of it. Drawn together, what one keeps the other keeps too, and its
    // translation goes; hidden from the stream, the page keeps its text and
    // the others lose theirs.
    uses = uses_under(keep_reasons);
    const bool shared_loss = std::ranges::any_of(uses, [&](const auto& u) {
        return std::ranges::count_if(u.second, [&](const auto& p) { return read_whole(p.first) && p.second.loses; }) > 1;
    });
    if (shared_loss && trial) {
        const GlyphReasons alone = trial();
        // Per stream and page read whole: whether it loses something now,
        // and whether alone it would keep some of that.
        std::map<std::pair<ObjectId, std::uint32_t>, bool> keeps_some;
        for (const Glyph& g : glyphs) {
            if (!g.source.object_id || !read_whole(g.page_index)) continue;
            if (!is_in_set_not_excluded(replaced_glyph_ids, keep_reasons, g.id)) continue;
            bool& some = keeps_some[{*g.source.object_id, g.page_index}];
            some = some || alone.contains(g.id);
        }
        Separation later;
        for (const auto& [id, by_page] : uses) {
            std::set<std::uint32_t> mixed;
            bool clean = false;
            for (const auto& [page, use] : by_page) {
                const auto found = keeps_some.find({id, page});
                if (found == keeps_some.end()) continue;
                if (found->second) {
                    mixed.insert(page);
                } else {
                    clean = true;
                }
            }
            if (!clean || mixed.empty()) continue;
            for (const std::uint32_t page : mixed) later.set_aside.emplace(id, page);
            separation.hidden_from[id].insert(mixed.begin(), mixed.end());
        }
        set_drawings_aside(glyphs, later, operator_map, replaced_glyph_ids, keep_reasons, page_runs,
                           [&](const Glyph& g) -> std::optional<std::string> {
                               const auto word = alone.find(g.id);
                               return word != alone.end() ? word->second
                                                          : std::string(keep_word(KeepReason::SharedStream));
                           });
    }
    if (separation.hidden_from.empty()) return {};

    // The untouched copies, taken before anything is edited, and the pages
    // that draw them.
    std::map<ObjectId, ObjectId> untouched;
    std::map<std::uint32_t, std::set<ObjectId>> hidden_of_page;
    for (const auto& [id, hidden_pages] : separation.hidden_from) {
        auto copy = pdf::copy_stream(doc, doc.object(id));
        if (!copy) return fail(copy.error());
        untouched.emplace(id, *copy);
        for (const std::uint32_t page : hidden_pages) hidden_of_page[page].insert(id);
    }
    Redirect redirect(doc, untouched);
    for (const auto& [page, hidden] : hidden_of_page) {
        if (page < page_ids.size()) ZVK_TRY(redirect.page(page_ids[page], hidden));
    }
    return {};
}

}  // namespace zvk::rewrite
