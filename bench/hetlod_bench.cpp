// Speed of one hetlod test at full capacity: 20 fractions, 50 families.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hetlod/analysis.h"
#include "hetlod/dialogue.h"

namespace {

// The twenty fractions run from 0 to 0.475, and the changing counts keep the families from being
// copies of one another.
test_data full_test(bool tables)
{
    test_data d;
    d.want_tables = tables;
    std::vector<double> theta;
    for (int i = 0; i < 20; ++i)
        theta.push_back(0.025 * i);
    start_test(d, theta);
    double lods[max_lod_count];
    for (int f = 0; f < max_family_count; ++f) {
        lods_from_counts(f % 7, 20 + f, d, lods);
        enter_family(d, lods);
    }
    return d;
}

void analyse_full_test(benchmark::State& state)
{
    const test_data filled = full_test(state.range(0) != 0);
    std::FILE* sink = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        // Each pass analyses a fresh copy, so changes made by analyse_test cannot pile up; the
        // copying is part of the measured time.
        test_data d = filled;
        benchmark::DoNotOptimize(analyse_test(d, sink));
    }
    std::fclose(sink);
}
BENCHMARK(analyse_full_test)->Arg(0)->Arg(1);

void read_full_test(benchmark::State& state)
{
    std::string text = "20 0";
    for (int i = 0; i < 20; ++i)
        text += " 0.0" + std::to_string(i);
    for (int f = 0; f < 50; ++f) {
        // Values climb by 0.1 with the fraction: family 3 gives -0.3 up to 1.6.
        text += " 1";
        for (int i = 0; i < 20; ++i)
            text += " " + std::to_string(0.1 * (i - f % 10));
    }
    text += " 0";
    std::FILE* screen = std::fopen("/dev/null", "w");
    // One static object is filled again on each pass, which also keeps it off the stack.
    static test_data d;
    for (auto _ : state) {
        // A new stream per pass starts again at the first byte.
        std::FILE* in = fmemopen(text.data(), text.size(), "r");
        answer_reader answers(in, "bench");
        benchmark::DoNotOptimize(read_test(answers, screen, d));
        std::fclose(in);
    }
    std::fclose(screen);
}
BENCHMARK(read_full_test);

} // namespace

BENCHMARK_MAIN();
