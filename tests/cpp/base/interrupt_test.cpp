// The interrupt flag: installed per thread, put back when its scope ends, and
// taken by every worker that base/workers starts for the thread's work.
#include "base/interrupt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "base/workers.h"

namespace zvk {
namespace {

TEST(Interrupt, ScopesNestAndPutBackTheFlagBefore) {
    InterruptFlag outer{false}, inner{true};
    EXPECT_FALSE(interrupted());
    EXPECT_TRUE(check_interrupt());
    {
        const InterruptScope a(&outer);
        EXPECT_FALSE(interrupted());
        {
            const InterruptScope b(&inner);
            EXPECT_TRUE(interrupted());
            const Result<void> checked = check_interrupt();
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error().display(), "interrupted");
            {
                const InterruptScope none(nullptr);
                EXPECT_FALSE(interrupted());
            }
            EXPECT_TRUE(interrupted());
        }
        EXPECT_EQ(current_interrupt_flag(), &outer);
        outer.store(true);
        EXPECT_TRUE(interrupted());
    }
    EXPECT_EQ(current_interrupt_flag(), nullptr);
    EXPECT_FALSE(interrupted());
}

// Each way of running workers, on as many bodies as the machine may give
// threads to: every body must see the flag of the thread that ran the task.
struct Runner {
    const char* name;
    std::function<Result<void>(unsigned, const std::function<Result<void>(unsigned)>&)> run;
};

std::vector<Runner> runners() {
    return {
        {"run_workers", [](unsigned n, const auto& body) { return run_workers(n, body); }},
        {"run_workers_watched",
         [](unsigned n, const auto& body) {
             return run_workers_watched(n, body, [] { return true; }, [] {});
         }},
        {"standby workers",
         [](unsigned n, const auto& body) {
             StandbyWorkers workers(n);
             return workers.run(body);
         }},
    };
}

TEST(Interrupt, WorkersTakeTheFlagOfTheCaller) {
    constexpr unsigned kBodies = 6;
    for (const Runner& runner : runners()) {
        for (const bool installed : {false, true}) {
            SCOPED_TRACE(std::string(runner.name) + (installed ? ", flag installed" : ", no flag"));
            InterruptFlag flag{true};
            const InterruptScope scope(installed ? &flag : nullptr);
            std::vector<const InterruptFlag*> seen(kBodies, reinterpret_cast<const InterruptFlag*>(1));
            std::vector<int> raised(kBodies, -1);
            const Result<void> ran = runner.run(kBodies, [&](unsigned i) -> Result<void> {
                seen[i] = current_interrupt_flag();
                raised[i] = interrupted() ? 1 : 0;
                return {};
            });
            ASSERT_TRUE(ran);
            for (unsigned i = 0; i < kBodies; ++i) {
                EXPECT_EQ(seen[i], installed ? &flag : nullptr) << "body " << i;
                EXPECT_EQ(raised[i], installed ? 1 : 0) << "body " << i;
            }
        }
    }
}

// Standby workers are started before the task is known: a later task run
// under another flag sees that flag, not the one of their start.
TEST(Interrupt, StandbyWorkersTakeTheFlagOfEachTask) {
    StandbyWorkers workers(4);
    InterruptFlag first{false}, second{true};
    const std::vector<const InterruptFlag*> flags = {&first, &second, nullptr};
    for (const InterruptFlag* flag : flags) {
        const InterruptScope scope(flag);
        std::vector<const InterruptFlag*> seen(4, reinterpret_cast<const InterruptFlag*>(1));
        ASSERT_TRUE(workers.run([&](unsigned i) -> Result<void> {
            seen[i] = current_interrupt_flag();
            return {};
        }));
        for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(seen[i], flag) << "body " << i;
    }
}

}  // namespace
}  // namespace zvk
