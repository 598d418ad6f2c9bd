// Underscores drawn as rules. TeX sets "\_" as a short filled rule just under
// the baseline, with no glyph, so "sahand_n@eecs.berkeley.edu" reaches the
// page as "sahand", a rule and "n@eecs...". Read from glyph gaps alone the
// gap is a word space and the address falls apart; segmentation reads such a
// rule as "_", and a rewrite that removes the word's glyphs removes the rule.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/geometry.h"
#include "content/records.h"

namespace zvk {

// A rule at most a size wide and a tenth of it thick, from 0.25 sizes under
// `before`'s baseline to 0.15 over it, starting within 0.3 sizes after the
// glyph's end (overlapping it by 0.1 at most), all in `before`'s size.
bool underscore_rule_after(const Box& rule, const Glyph& before);

// `after` continues the word past such a rule: its baseline within 0.1 of
// `before`'s size of that glyph's, starting within 0.3 sizes after the rule's
// end (overlapping it by 0.1 at most).
bool underscore_rule_before(const Box& rule, const Glyph& before, const Glyph& after);

// Another rule that continues `rule` on its line (top and bottom within half
// a unit, meeting it within a unit): an underline drawn in pieces, word by
// word, not an underscore.
bool continues_rule(const Box& other, const Box& rule);

// A glyph over or under the rule (sharing more than a tenth of `before`'s
// size of its width, its baseline within half that size of `before`'s): the
// rule underlines it. The neighbours of an underscore may touch its ends.
bool stands_over_rule(const Glyph& glyph, const Box& rule, const Glyph& before);

// The rules among `regions` ("path" regions) that may be underscores, by the
// id of the glyph each follows: underscore_rule_after holds for that glyph,
// no other rule continues it and no glyph stands over it. Whether one is read
// as "_" waits for the glyph after it (underscore_rule_before).
using UnderscoreRules = std::unordered_map<std::uint32_t, std::vector<Box>>;
UnderscoreRules find_underscore_rules(std::span<const Glyph* const> glyphs, std::span<const Region> regions);

// While one of these lives on a thread, line texts built there read the
// rules it holds as "_" between the glyphs they join (none are read
// otherwise). Segmentation holds one over its passes; scopes nest.
class UnderscoreRulesScope {
public:
    explicit UnderscoreRulesScope(const UnderscoreRules& rules);
    ~UnderscoreRulesScope();
    UnderscoreRulesScope(const UnderscoreRulesScope&) = delete;
    UnderscoreRulesScope& operator=(const UnderscoreRulesScope&) = delete;

private:
    const UnderscoreRules* previous_;
};

// Whether a rule of the current scope stands between `prev` and `next`, two
// neighbours of a line.
bool underscore_rule_between(const Glyph& prev, const Glyph& next);

}  // namespace zvk
