#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "translator/request_budget.h"

namespace zvk {
namespace {

// Only failures in a row count; an answer starts the count afresh, and a
// new limit starts a spent budget afresh.
TEST(RequestBudget, SpentByFailuresInARowOnly) {
    struct Case {
        std::size_t limit;
        std::string events;  // f: a failure, t: a request out of time, a: an answer
        bool spent;
    };
    const std::vector<Case> cases{
        {3, "ffaffaff", false}, {3, "ffafff", true}, {3, "fffa", true},  // an answer after does not refill it
        {0, "ffffffffff", false},                                         // no limit
        {1, "f", true},
        {4, "tf", false}, {4, "tff", true}, {4, "tatf", false},  // out of time counts twice
    };
    for (const Case& c : cases) {
        RequestBudget budget;
        budget.set_limit(c.limit);
        int n = 0;
        for (const char e : c.events) {
            if (e == 'f') budget.record_failure("failure " + std::to_string(++n));
            else if (e == 't') budget.record_failure("timeout: global", 2);
            else budget.record_answer();
        }
        EXPECT_EQ(budget.spent(), c.spent) << c.events;
        EXPECT_EQ(budget.last_failure().has_value(), c.spent) << c.events;
    }
    RequestBudget budget;
    budget.set_limit(2);
    budget.record_failure("io: connection refused");
    budget.record_failure("HTTP status 503");
    budget.record_failure("later");
    EXPECT_EQ(budget.last_failure(), "HTTP status 503");
    budget.set_limit(2);
    EXPECT_FALSE(budget.spent());
    EXPECT_FALSE(budget.last_failure().has_value());
}

}  // namespace
}  // namespace zvk
