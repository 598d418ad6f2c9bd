/*
 * Sorts pointers to placed runs in place with a stable merge sort, keyed on baseline and x through
 * total_order_key, so runs with equal keys keep their incoming order.
 */
#include "rewrite/placement/run_orders.h"

#include "base/stable_sort.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

void order_runs_by_position(std::vector<const TextRun*>& runs) {
    stable_merge_sort(runs, [](const TextRun* a, const TextRun* b) {
        const std::int32_t ya = total_order_key(a->baseline), yb = total_order_key(b->baseline);
        // The larger baseline sorts first, which puts the top line first.
        if (ya != yb) return ya > yb;
        // Runs with equal baseline and x keep their given order.
        return total_order_key(a->x) < total_order_key(b->x);
    });
}

void order_runs_by_baseline(std::vector<const TextRun*>& runs) {
    stable_merge_sort(runs, [](const TextRun* a, const TextRun* b) {
        return total_order_key(a->baseline) > total_order_key(b->baseline);
    });
}

}  // namespace zvk::rewrite
