// Linking a deep and wide pedigree (30,000 persons over 12 generations),
// and reading PED lines, the inner loop of the table converter.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "pedigree/ped_person.h"
#include "pedigree/tarvik_pedigree.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/reporter_scope.h"

namespace {

constexpr int generations = 12;
// Must stay even: parents are drawn from per_generation / 2 pairs of one man and one woman.
constexpr int per_generation = 2500;

// Each person of a generation is a child of a random man and a random woman
// of the one before; the first generation are founders.
std::unique_ptr<tarvik_pedigree> generated_pedigree()
{
    auto p = std::make_unique<tarvik_pedigree>(1024, "BENCH");
    // The fixed seed gives the same pedigree on every call, so passes and runs measure the same
    // work.
    std::mt19937 random(12);
    auto id_of = [](int g, int i) { return "1G" + std::to_string(g) + "P" + std::to_string(i); };
    for (int g = 0; g < generations; ++g)
        for (int i = 0; i < per_generation; ++i) {
            auto q = std::make_unique<tarvik_person>();
            q->family = "       1";
            q->id = id_of(g, i);
            q->sex = i % 2 == 0 ? 'M' : 'F';
            if (g > 0) {
                // Even indexes are men and odd ones women, as set by the sex rule above. A draw of
                // 0 to 1249 becomes a father at 0 to 2498 and a mother at 1 to 2499, so both exist
                // and have the right sex.
                int father = static_cast<int>(random() % (per_generation / 2)) * 2;
                int mother = static_cast<int>(random() % (per_generation / 2)) * 2 + 1;
                q->father_id = id_of(g - 1, father);
                q->mother_id = id_of(g - 1, mother);
            }
            p->add(std::move(q));
        }
    return p;
}

void link_generated_pedigree(benchmark::State& state)
{
    reporter_scope quiet({.exit = false, .print = false});
    for (auto _ : state) {
        // Linking changes the pedigree, so each pass needs a new one; building it is kept out of
        // the time.
        state.PauseTiming();
        auto p = generated_pedigree();
        reporter.clear_last_code();
        state.ResumeTiming();
        if (p->do_pointers() != 1)
            state.SkipWithError("linking failed");
        benchmark::DoNotOptimize(p->tarvik_at(p->count() - 1)->sequence);
        state.PauseTiming();
        // Freed while the clock is stopped, or destroying 30,000 persons would count as linking.
        p.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * generations * per_generation);
}
BENCHMARK(link_generated_pedigree)->Unit(benchmark::kMillisecond);

// The same pedigree with one parent of every tenth person missing, so that
// linking adds 3,000 parents and must keep finding persons through the index.
void link_with_added_parents(benchmark::State& state)
{
    reporter_scope quiet({.exit = false, .print = false});
    for (auto _ : state) {
        state.PauseTiming();
        auto p = generated_pedigree();
        // Starts behind the founders, who have no father to replace, and so changes 27,500 / 10 =
        // 2,750 persons. The index within the id makes each missing father a different person.
        for (int32_t i = per_generation; i < p->count(); i += 10)
            p->tarvik_at(i)->father_id = "1MISSING" + std::to_string(i);
        reporter.clear_last_code();
        state.ResumeTiming();
        p->do_pointers();
        // Success is judged by the linked state here, not by a return value of 1 as in
        // link_generated_pedigree.
        if (!p->linked())
            state.SkipWithError("linking failed");
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * generations * per_generation);
}
BENCHMARK(link_with_added_parents)->Unit(benchmark::kMillisecond);

// The file is written once before the timed loop; each pass then opens it and reads it to the end.
void read_ped_lines(benchmark::State& state)
{
    const int lines = 100000;
    char name[] = "/tmp/ped_bench_XXXXXX";
    int fd = ::mkstemp(name);
    std::FILE* out = ::fdopen(fd, "w");
    for (int i = 0; i < lines; ++i) {
        // A family holds 1,000 lines: i = 1234 gives family 2, person 235, no parents and sex 1.
        std::fprintf(out, "%d %d %d %d %d", 1 + i / 1000, i % 1000 + 1, 0, 0, 1 + i % 2);
        for (int k = 0; k < 10; ++k)
            std::fprintf(out, "  %d %d", 1 + (i + k) % 4, 1 + (i * k) % 5);
        std::fputc('\n', out);
    }
    std::fclose(out);
    reporter_scope quiet({.exit = false, .print = false});
    for (auto _ : state) {
        file_handle f;
        f.open(name, "rb");
        // One person object takes all the lines, so the time holds no construction per line.
        ped_person p;
        int n = 0;
        while (p.input(f))
            ++n;
        if (n != lines)
            state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * lines);
    std::remove(name);
}
BENCHMARK(read_ped_lines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
