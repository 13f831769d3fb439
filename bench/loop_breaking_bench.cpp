// Breaking and rejoining loops when every person is a loop breaker: trios
// of a father, a mother and their child, each with a loop number from 2 to
// 8, so that breaking doubles the pedigree and rejoining must pair every
// copy with its breaker again.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "pedigree/tarvik_pedigree.h"
#include "support/error_reporter.h"
#include "support/reporter_scope.h"

namespace {

std::unique_ptr<tarvik_pedigree> all_breakers(int32_t trios)
{
    auto p = std::make_unique<tarvik_pedigree>(1024, "BENCH");
    int32_t n = 0;
    auto add = [&](const std::string& id, char sex, const std::string& father, const std::string& mother) {
        auto q = std::make_unique<tarvik_person>();
        q->family = "       1";
        q->id = id;
        q->sex = sex;
        q->proband_status = std::string(1, static_cast<char>('2' + n++ % 7));
        if (!father.empty()) {
            q->father_id = father;
            q->mother_id = mother;
        }
        p->add(std::move(q));
    };
    for (int32_t t = 0; t < trios; ++t) {
        std::string f = "1F" + std::to_string(t), m = "1M" + std::to_string(t);
        add(f, 'M', "", "");
        add(m, 'F', "", "");
        add("1C" + std::to_string(t), t % 2 == 0 ? 'M' : 'F', f, m);
    }
    // A proband from the records, so that breaking never links to choose one.
    p->tarvik_at(2)->proband_status = "1";
    return p;
}

// Times breaking alone, or rejoining alone on a pedigree broken untimed.
void loops_of_all_breakers(benchmark::State& state, bool rejoin)
{
    reporter_scope quiet({.exit = false, .print = false});
    const auto trios = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto p = all_breakers(trios);
        reporter.clear_last_code();
        if (rejoin && p->break_loops() != 1)
            state.SkipWithError("breaking failed");
        state.ResumeTiming();
        if (!rejoin && (p->break_loops() != 1 || p->count() != 6 * trios - 1))
            state.SkipWithError("breaking failed");
        if (rejoin && (p->rejoin_loops() != 1 || p->count() != 3 * trios || reporter.last_code() != 0))
            state.SkipWithError("rejoining failed");
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 3 * trios);
}
// Doubling the trios doubles the time when breaking and rejoining are linear.
void trio_counts(benchmark::internal::Benchmark* b)
{
    for (int trios : {1000, 2000, 4000, 8000, 16000})
        b->Arg(trios);
}

BENCHMARK_CAPTURE(loops_of_all_breakers, break, false)->Apply(trio_counts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loops_of_all_breakers, rejoin, true)->Apply(trio_counts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
