// Feeds the fuzz data as the answer stream of hetlod: the dialogue of one
// test after another, each analysed, until the run would end. Reports of
// sane tests (fractions in 0..1, lods of ordinary size) must hold only
// finite figures, and no test may crash or hang the run.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hetlod/analysis.h"
#include "hetlod/dialogue.h"

namespace {

bool sane(const test_data& d)
{
    for (int i = 0; i < d.lod_count; ++i) {
        if (!(d.theta[i] >= 0.0 && d.theta[i] <= 1.0))
            return false;
        for (int f = 0; f < d.family_count; ++f) {
            const double lod = d.lod[f][i];
            if (!(lod == -INFINITY || std::fabs(lod) <= 1e6))
                return false;
        }
    }
    return true;
}

// An error ends with a message that ends its line; only the family limit's
// message has a line break of its own before it.
bool well_formed(const read_outcome& outcome)
{
    const std::string& m = outcome.message;
    if (outcome.exit_code < 1 || outcome.exit_code > 3 || m.empty() || m.back() != '\n')
        return false;
    return m.find('\n') == m.size() - 1 || outcome.exit_code == 2;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0)
        return 0;
    std::vector<char> text(bytes, bytes + size);
    std::FILE* in = fmemopen(text.data(), text.size(), "r");
    std::FILE* screen = std::fopen("/dev/null", "w");
    if (in == nullptr || screen == nullptr)
        std::abort();
    answer_reader answers(in, "fuzz");
    static test_data data;
    for (;;) {
        const read_outcome outcome = read_test(answers, screen, data);
        if (outcome.what == read_outcome::kind::end_of_run) {
            if (outcome.exit_code != 0 || !outcome.message.empty())
                std::abort();
            break;
        }
        if (outcome.what == read_outcome::kind::error) {
            if (!well_formed(outcome))
                std::abort();
            break;
        }
        const bool check = sane(data);
        char* report = nullptr;
        std::size_t report_size = 0;
        std::FILE* out = open_memstream(&report, &report_size);
        const analysis_result result = analyse_test(data, out);
        std::fclose(out);
        const std::string text_out(report, report_size);
        std::free(report);
        if (check) {
            if (text_out.find("inf") != std::string::npos || text_out.find("nan") != std::string::npos)
                std::abort();
            for (int f = 0; f < data.family_count; ++f)
                if (!(result.posterior[f] >= 0.0 && result.posterior[f] <= 1.0))
                    std::abort();
        }
    }
    std::fclose(screen);
    std::fclose(in);
    return 0;
}
