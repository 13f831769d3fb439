// load_loci against a generated locus library of 10,000 entries of mixed
// types: the time of one call (which builds the name index, reading the
// file once) and the time per looked-up locus. "library_reads" is the
// number of bytes the process read per call divided by the library's size;
// it stays near 1, as the file is scanned once and each wanted entry is
// then read with one seek. bm_lookup times one lookup once the index is
// built: a seek and one entry read.
//
//   load_loci_bench [--benchmark_...]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "loci/load_loci.h"
#include "support/error_reporter.h"
#include "support/hasher.h"

namespace {

constexpr int entries = 10000;

std::string entry_name(int i)
{
    char name[8];
    std::snprintf(name, sizeof name, "%04d", i);
    return name;
}

// Numbered, affection, binary-factor and quantitative entries in turn.
std::string write_library()
{
    std::string path = (std::filesystem::temp_directory_path() / "load_loci_bench.lib").string();
    std::FILE* f = std::fopen(path.c_str(), "w");
    for (int i = 0; i < entries; ++i) {
        std::string name = entry_name(i);
        switch (i % 4) {
        case 0:
            std::fprintf(f, "%s C%dq%d marker\n", name.c_str(), 1 + i % 22, i % 40);
            for (int a = 1; a <= 12; ++a)
                std::fprintf(f, "%g %d allele %d\n", a < 12 ? 0.05 : 0.45, a, a);
            break;
        case 1:
            std::fprintf(f, "%s C%dp%d disease\n0.99\n0.01\n0 0.1 0.9\n0 0.5 1\n0.01 0.02 0.99\n", name.c_str(),
                         1 + i % 22, i % 30);
            break;
        case 2:
            std::fprintf(f, "%s CXp21 blood group\n0.3 A 100\n0.1 B 010\n0.6 O 001\n", name.c_str());
            break;
        default:
            std::fprintf(f, "%s Q C3q12 height\n0.4\n0.6\n10.5 12.25 14\n2.5 1.5\n", name.c_str());
            break;
        }
        std::fprintf(f, "\n");
    }
    std::fclose(f);
    return path;
}

// Bytes this process has read from files so far (Linux /proc).
long long bytes_read()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

void bm_load_loci(benchmark::State& state)
{
    static const std::string path = write_library();
    const double size = static_cast<double>(std::filesystem::file_size(path));
    // Twenty names spread over the whole file, the last entry among them.
    std::vector<std::string> names;
    for (int k = 0; k < 20; ++k)
        names.push_back(entry_name(k == 19 ? entries - 1 : k * (entries / 20) + 7));
    reporter.exit_off();

    locus_table table;
    long long before = bytes_read();
    for (auto _ : state) {
        int16_t count = load_loci(table, names, path);
        benchmark::DoNotOptimize(count);
        if (count != 20)
            state.SkipWithError("a locus was not found");
    }
    long long after = bytes_read();
    double calls = static_cast<double>(state.iterations());
    state.counters["per_name"] =
        benchmark::Counter(calls * 20, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (before >= 0)
        state.counters["library_reads"] = static_cast<double>(after - before) / calls / size;
}
BENCHMARK(bm_load_loci)->Unit(benchmark::kMillisecond);

void bm_lookup(benchmark::State& state)
{
    static const std::string path = write_library();
    hasher library;
    library.open(path, "r");
    locus found(20, 20);
    library.lookup(entry_name(0), found); // builds the index
    std::vector<std::string> names;
    for (int k = 0; k < 20; ++k)
        names.push_back(entry_name(k * (entries / 20) + 7));
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(library.lookup(names[k], found));
        k = (k + 1) % names.size();
    }
}
BENCHMARK(bm_lookup)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(std::filesystem::temp_directory_path() / "load_loci_bench.lib");
    return 0;
}
