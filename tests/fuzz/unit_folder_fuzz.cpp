// Fuzzes the readers of a unit folder, which may come back from another
// machine: any bytes as a unit's description, its result and its failure,
// and as a pedigree file cut into families, checked for Mendelian errors
// and wiped. A description that reads must read back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "linkprep/analysis_unit.h"
#include "linkprep/mendel_findings.h"
#include "linkprep/run_inputs.h"
#include "linkprep/unit_execution.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    unit_description d;
    std::string message;
    if (read_description(text, "unit.txt", d, message)) {
        unit_description again;
        if (!read_description(description_text(d), "unit.txt", again, message) ||
            description_text(again) != description_text(d))
            __builtin_trap();
        analysis_plan plan;
        std::vector<run_family> families;
        (void)plan_of_units({d}, plan, families, message);
    }
    unit_outcome outcome;
    (void)read_outcome(text, "k", true, outcome);
    (void)read_outcome(text, "k", false, outcome);
    (void)explaining_lines(text);
    const std::vector<pedigree_block> blocks = family_blocks(text);
    const std::vector<int> widths{1, 2};
    const std::vector<mendel_family> families = mendel_families(blocks, widths, {false, true});
    const std::vector<mendel_finding> findings = check_mendel(families, {0, 6});
    (void)wiped_pedigree(blocks, widths, findings);
    return 0;
}
