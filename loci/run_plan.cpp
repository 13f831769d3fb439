/*
 * Works out which runs an analysis needs and prepares their text fragments, leaving the commands
 * around them to the script writers. Two loci or an MLINK request give one run in the order of the
 * names; otherwise locus 1 moves through the map of the others, one run per position. Names and
 * fractions are indexed without a check, so their lengths must be settled beforehand.
 */
#include "loci/run_plan.h"

#include "loci/script_text.h"

namespace {

script_run mlink_run(int n, std::span<const std::string> names, std::span<const float> thetas)
{
    script_run run;
    for (int j = 0; j < n; ++j) {
        append_format(run.shown_order, "%s ", names[j].c_str());
        append_format(run.locus_order, "%d ", j + 1);
    }
    for (int k = 0; k < n - 2; ++k)
        append_format(run.fractions, "%6.4f ", static_cast<double>(thetas[k]));
    return run;
}

script_run linkmap_run(int i, int n, std::span<const std::string> names, std::span<const float> thetas)
{
    script_run run;
    run.number = i + 1;
    run.position = i;
    if (i == 0)
        run.interval = 0.0;
    else if (i == n - 1)
        run.interval = 0.5;
    else
        run.interval = static_cast<double>(thetas[i - 1]);
    for (int j = 0; j < n; ++j) {
        if (j != 0) {
            append_format(run.shown_order, "%s ", names[j].c_str());
            append_format(run.locus_order, "%d ", j + 1);
        }
        // With n = 3, a fraction of 0.1 and i = 1, the order becomes "2 1 3 " and the fractions "0
        // 0.100 ".
        if (j > 1)
            append_format(run.fractions, "%5.3f ", static_cast<double>(thetas[j - 2]));
        if (j == i) {
            append_format(run.shown_order, "[%s] ", names[0].c_str());
            run.locus_order += "1 ";
            run.fractions += i == 0 ? "0.5 " : "0 ";
        }
    }
    return run;
}

} // namespace

run_plan plan_runs(int16_t n, std::span<const std::string> names, std::span<const float> thetas, bool mlink_only)
{
    run_plan plan;
    if (n == 2 || mlink_only) {
        plan.mlink = true;
        plan.runs.push_back(mlink_run(n, names, thetas));
        return plan;
    }
    int32_t label = 0;
    for (int i = 0; i < n; ++i) {
        bool inner = i > 0 && i < n - 1;
        // A dropped position uses up its number but no labels: with four loci and a first fraction
        // of 0.001, runs 1, 3 and 4 get labels 0, 2 and 4.
        if (inner && static_cast<double>(thetas[i - 1]) < closest_map_interval)
            continue;
        plan.runs.push_back(linkmap_run(i, n, names, thetas));
        plan.runs.back().label = label;
        label += 2;
    }
    return plan;
}
