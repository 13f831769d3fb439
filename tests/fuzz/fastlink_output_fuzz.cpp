// Fuzzes the readers of what fastlink's programs leave in a run's folder:
// any bytes as mlink's and linkmap's outfile.dat, as unknown's screen
// output, and as the pedigree file that a run's loci are cut from.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "linkprep/fastlink_output.h"
#include "linkprep/run_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<int32_t> pedigrees{1, 2, 3};
    std::vector<likelihood_point> points;
    std::string message;
    for (bool with_lods : {true, false}) {
        if (read_outfile(text, "outfile.dat", pedigrees, with_lods, points, message)) {
            for (const likelihood_point& p : points)
                if (p.pedigrees.size() != pedigrees.size() || p.thetas.empty() ||
                    (with_lods && p.lods.size() != pedigrees.size()))
                    __builtin_trap();
        }
    }
    (void)unknown_errors(text);
    const std::vector<int> widths{1, 2, 2};
    const int keep[] = {0, 2};
    std::string out;
    (void)select_loci(text, "fam.PPD", widths, keep, out, message);
    return 0;
}
