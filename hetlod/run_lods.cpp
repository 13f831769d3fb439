/*
 * Titles a run and rebuilds it as a homogeneity test.
 */
#include "hetlod/run_lods.h"

std::string run_title(const run_lods& run)
{
    return run.loci.empty() ? run.name : run.name + " (" + run.loci + ")";
}

test_data test_of(const run_lods& run, bool want_tables)
{
    test_data data;
    data.want_tables = want_tables;
    // Must come first: it sizes the sums that enter_family adds to.
    start_test(data, run.theta);
    for (const std::vector<double>& lods : run.lods)
        enter_family(data, lods.data());
    data.names = run.families;
    return data;
}
