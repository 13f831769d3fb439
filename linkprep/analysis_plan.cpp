/*
 * Turns a request, its loci and its families into numbered units of work, one for each pairing of
 * a run with a batch of families. The kind of analysis decides the runs, and the program's limits
 * then either refuse the plan with a message or shape the batches. Runs refer to loci, and batches
 * to families, by index from 0, so the caller's lists must keep their order while the plan is in
 * use.
 */
#include "linkprep/analysis_plan.h"

namespace {

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

std::vector<std::string> names_of(const std::vector<plan_locus>& loci)
{
    std::vector<std::string> names;
    for (const plan_locus& l : loci)
        names.push_back(l.name);
    return names;
}

// Pairs the first locus with each later one, so n names give n - 1 runs, and fewer than two names
// give none.
std::vector<planned_run> two_point_runs(const plan_request& request, const std::vector<std::string>& names)
{
    std::vector<planned_run> runs;
    for (std::size_t k = 1; k < names.size(); ++k) {
        planned_run run;
        run.loci = {names[0], names[k]};
        run.shown = joined(run.loci);
        run.keep = {0, static_cast<int>(k)};
        // The request's start, increment and stop carry over; the second field is left empty.
        run.mlink = {request.mlink.theta_start, {}, request.mlink.increment, request.mlink.stop};
        runs.push_back(std::move(run));
    }
    return runs;
}

std::vector<planned_run> linkmap_runs(const plan_request& request, const std::vector<std::string>& names)
{
    std::vector<planned_run> runs;
    const int n = static_cast<int>(names.size());
    for (const linkmap_place& place : linkmap_places(n, request.map_thetas, request.ratio)) {
        planned_run run;
        run.kind = unit_kind::linkmap;
        run.loci = names;
        for (int j = 0; j < n; ++j)
            run.keep.push_back(j);
        run.linkmap = place.trailer;
        run.varied = place.varied;
        run.position = place.position;
        // Spells the order on the map, with the first locus in brackets at its place. For names D
        // A B C, position 1 gives "A [D] B C" and position 0 gives "[D] A B C".
        for (int j = 0; j < n; ++j) {
            if (j != 0)
                run.shown += (run.shown.empty() ? "" : " ") + names[static_cast<std::size_t>(j)];
            if (j == place.position)
                run.shown += (run.shown.empty() ? "[" : " [") + names[0] + "]";
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

std::vector<planned_run> runs_of(const plan_request& request, const std::vector<std::string>& names)
{
    if (request.kind == plan_request::analysis::two_point)
        return two_point_runs(request, names);
    if (request.kind == plan_request::analysis::linkmap)
        return linkmap_runs(request, names);
    planned_run run;
    run.loci = names;
    run.shown = joined(names);
    for (std::size_t j = 0; j < names.size(); ++j)
        run.keep.push_back(static_cast<int>(j));
    run.mlink = request.mlink;
    return {run};
}

// Stops at the first breach and words the message for it. Alleles are checked before run sizes, so
// a plan that breaks both limits is refused for its alleles.
plan_refusal loci_fit(const plan_request& request, const std::vector<plan_locus>& loci,
                      const std::vector<planned_run>& runs, std::string& message)
{
    const plan_limits& limits = request.limits;
    for (const plan_locus& l : loci)
        if (!l.condensed && l.alleles > limits.max_alleles) {
            message = "locus " + l.name + " has " + std::to_string(l.alleles) +
                      " alleles, and fastlink takes at most " + std::to_string(limits.max_alleles) +
                      " at one locus; mark it CONDENSE in the locus library, so that its alleles are condensed "
                      "within each family";
            return plan_refusal::too_many_alleles;
        }
    for (const planned_run& run : runs)
        if (run.loci.size() > limits.max_loci) {
            message = "a run of " + std::to_string(run.loci.size()) + " loci (" + run.shown +
                      "), and fastlink takes at most " + std::to_string(limits.max_loci) +
                      " loci in one run; name fewer loci, or scan them one by one with --two-point";
            return plan_refusal::too_many_loci;
        }
    return plan_refusal::none;
}

} // namespace

// Packs families greedily in their given order, so a batch is a contiguous stretch described by
// its first index and its count. With at most 100 persons, families of 60, 30 and 20 give batches
// of 90 and 20. On failure, the batches made so far remain.
bool batch_families(const std::vector<plan_family>& families, const plan_limits& limits,
                    std::vector<family_batch>& batches, std::string& message)
{
    batches.clear();
    for (std::size_t f = 0; f < families.size(); ++f) {
        const plan_family& family = families[f];
        // Tested before packing, since a new batch takes its first family without a further check.
        if (family.persons > limits.max_persons) {
            message = "family " + family.word + " (pedigree " + std::to_string(family.pedigree) + ") has " +
                      std::to_string(family.persons) + " persons, and fastlink takes at most " +
                      std::to_string(limits.max_persons) +
                      " in one run; analyse it apart with a fastlink built for more persons, and give that "
                      "limit with --max-persons";
            return false;
        }
        // The empty test must come first, as back() needs an element.
        const bool fits = !batches.empty() && batches.back().count < limits.max_pedigrees &&
                          batches.back().persons + family.persons <= limits.max_persons;
        if (!fits)
            batches.push_back({f, 0, 0});
        batches.back().count += 1;
        batches.back().persons += family.persons;
    }
    return true;
}

// On refusal the plan is left partly filled, with its runs but no units.
plan_refusal plan_analysis(const plan_request& request, const std::vector<plan_locus>& loci,
                           const std::vector<plan_family>& families, analysis_plan& plan, std::string& message)
{
    plan = {};
    plan.runs = runs_of(request, names_of(loci));
    if (const plan_refusal refusal = loci_fit(request, loci, plan.runs, message); refusal != plan_refusal::none)
        return refusal;
    if (!batch_families(families, request.limits, plan.batches, message))
        return plan_refusal::family_too_large;
    // Unit numbers start at 1 and go through all batches of a run before the next run: with 3
    // batches, run index 1 and batch index 2 make unit 6. The unit stores those indices from 0,
    // unlike the run's own number.
    int number = 0;
    for (std::size_t r = 0; r < plan.runs.size(); ++r) {
        plan.runs[r].number = static_cast<int>(r + 1);
        for (std::size_t b = 0; b < plan.batches.size(); ++b)
            plan.units.push_back({++number, r, b});
    }
    return plan_refusal::none;
}
