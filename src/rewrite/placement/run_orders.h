// The fixed orders of placed text runs that the structure passes walk: top
// down and left to right, or by baseline alone. Stable; float keys in the
// total order, so runs whose baselines are merely close never tie.
#pragma once

#include <vector>

#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// Baseline descending, then x ascending.
void order_runs_by_position(std::vector<const TextRun*>& runs);

// Baseline descending only: runs on one baseline keep their order.
void order_runs_by_baseline(std::vector<const TextRun*>& runs);

}  // namespace zvk::rewrite
