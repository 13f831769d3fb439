// Feeds the fuzz data as a lod table of batch mode. A table that reads must
// hold runs whose every family has the run's points, and their analysis and
// support regions must run to the end; no input may crash or hang.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "hetlod/analysis.h"
#include "hetlod/lod_table_reader.h"
#include "hetlod/support_region.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0)
        return 0;
    std::vector<char> text(bytes, bytes + size);
    std::FILE* in = fmemopen(text.data(), text.size(), "r");
    if (in == nullptr)
        std::abort();
    std::vector<run_lods> runs;
    const std::string message = read_lod_table(in, "fuzz", runs);
    std::fclose(in);
    if (!message.empty()) {
        if (message.rfind("fuzz", 0) != 0)
            std::abort();
        return 0;
    }
    for (const run_lods& run : runs) {
        if (run.theta.empty() || run.families.size() != run.lods.size())
            std::abort();
        for (const std::vector<double>& lods : run.lods)
            if (lods.size() != run.theta.size())
                std::abort();
        test_data data = test_of(run, false);
        const analysis_result result = analyse_test(data, nullptr);
        const support_region region = find_support(data, result, 3.0);
        if (region.alpha_low.value > region.alpha_high.value || region.theta_low.value > region.theta_high.value)
            std::abort();
    }
    return 0;
}
