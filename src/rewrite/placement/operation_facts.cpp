/*
 * Indexes the glyphs of each drawing operation so that the records sharing an operation can be
 * judged together. The constructor numbers every operation in the operator map, tallies per
 * operation how many glyphs hold it unchanged, how many carry changed text and how many are
 * missing, and lists its contents-entry and unchanged glyph ids. It also records, per glyph
 * position, the operation and the glyph's own share, which lookups by id then read through the
 * glyph index.
 */
#include "rewrite/placement/operation_facts.h"

#include "base/keep_reasons.h"
#include "base/text.h"

namespace zvk::rewrite {

namespace {

// How one glyph of an operation stands for judging the records that share
// the operation.
struct GlyphStanding {
    bool blank = false;
    bool changed = false;
    bool contents_entry = false;
};

// A contents entry is a glyph kept original for the Toc keep reason; blank means nothing is left
// after trimming white space.
GlyphStanding standing_of(const Glyph& g, const GlyphIdSet& changed_glyph_ids) {
    return GlyphStanding{
        .blank = trim_white_space(g.unicode).empty(),
        .changed = changed_glyph_ids.contains(g.id),
        .contents_entry = g.disposition.state == DispositionState::KeptOriginal &&
                          is_keep_word(g.disposition.payload, KeepReason::Toc),
    };
}

// A blank glyph counts toward neither tally, changed or not; a contents entry never counts as
// held.
OwnShare share_of_standing(const GlyphStanding& s) {
    return OwnShare{
        .held = !s.contents_entry && !s.blank && !s.changed ? std::size_t{1} : 0,
        .changed_text = !s.blank && s.changed ? std::size_t{1} : 0,
    };
}

}  // namespace

OperationFactsIndex::OperationFactsIndex(const geometry::OperatorGlyphs& operator_map, std::span<const Glyph> glyphs,
                                         const geometry::GlyphIdIndex& glyph_index,
                                         const GlyphIdSet& changed_glyph_ids)
    : glyph_index_(glyph_index),
      operation_of_position_(glyphs.size(), kNoOperation),
      share_of_position_(glyphs.size()) {
    numbers_.reserve(operator_map.size());
    operations_.reserve(operator_map.size());
    // Operations are numbered 0, 1, 2… in the map's iteration order, and that number indexes
    // operations_.
    for (const auto& [key, ids] : operator_map) {
        const auto number = static_cast<std::uint32_t>(operations_.size());
        numbers_.emplace(key, number);
        OperationFacts& facts = operations_.emplace_back();
        facts.drawn_once = drawn_once(ids, glyphs, glyph_index);
        for (const std::uint32_t id : ids) {
            const std::optional<std::size_t> pos = glyph_index.position(id);
            // An id with no position among the glyphs counts as both missing and held, and leaves
            // no per-position entry.
            if (!pos || *pos >= glyphs.size()) {
                ++facts.missing;
                ++facts.held;
                continue;
            }
            const GlyphStanding standing = standing_of(glyphs[*pos], changed_glyph_ids);
            const OwnShare share = share_of_standing(standing);
            facts.held += share.held;
            facts.changed_text += share.changed_text;
            if (standing.contents_entry) facts.contents_entries.push_back(id);
            if (!standing.blank && !standing.changed) facts.unchanged_text.push_back(id);
            // A glyph listed under two operations keeps the later operation's number and share.
            operation_of_position_[*pos] = number;
            share_of_position_[*pos] = share;
        }
    }
}

std::optional<std::size_t> OperationFactsIndex::operation(const geometry::OperatorKey& key) const {
    const auto it = numbers_.find(key);
    if (it == numbers_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::size_t> OperationFactsIndex::operation_of(std::uint32_t id) const {
    const std::optional<std::size_t> pos = glyph_index_.position(id);
    // Positions that no operation listed still hold kNoOperation and give none.
    if (!pos || *pos >= operation_of_position_.size() || operation_of_position_[*pos] == kNoOperation) {
        return std::nullopt;
    }
    return operation_of_position_[*pos];
}

OwnShare OperationFactsIndex::share_of(std::uint32_t id) const {
    const std::optional<std::size_t> pos = glyph_index_.position(id);
    if (!pos || *pos >= share_of_position_.size()) return {};
    return share_of_position_[*pos];
}

}  // namespace zvk::rewrite
