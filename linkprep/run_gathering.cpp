/*
 * Turns the units' outcomes into one result per planned run, with a row for each family and a
 * column for each point. All outfiles are read first, in parallel, into `read`; the runs are then
 * put together one after another, each adding its batches in unit order. The two passes must stay
 * apart, because a LINKMAP batch may take its reference from a unit of another run. The first unit
 * that fails makes its run a failed result with a message, and gathering goes on with the next
 * run.
 */
#include "linkprep/run_gathering.h"

#include <cstdlib>

#include "linkprep/fastlink_output.h"
#include "linkprep/lod_table.h"
#include "support/parallel_for.h"

namespace {

// A lod score as the files write it, so that every file and the summary's
// analysis work from the same numbers.
double as_written(double lod)
{
    return std::strtod(lod_text(lod).c_str(), nullptr);
}

// unknown numbers the loci of the run's files; the name is added.
std::string with_locus_name(std::string text, const std::vector<std::string>& names)
{
    // Numbers count from 1: with names A and B, "for locus 2" becomes "for locus 2 (B)". Only the
    // first mention is completed, and a missing, zero or too large number leaves the text as it
    // was.
    const std::string marker = "for locus ";
    const std::size_t at = text.find(marker);
    if (at == std::string::npos)
        return text;
    std::size_t end = at + marker.size();
    std::size_t number = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        number = number * 10 + static_cast<std::size_t>(text[end++] - '0');
    if (number >= 1 && number <= names.size())
        text.insert(end, " (" + names[number - 1] + ")");
    return text;
}

std::string unit_failure(const unit_outcome& outcome, const planned_run& run,
                         const std::vector<run_family>& families)
{
    // Gives, for instance, "mlink: pedigree 3 (family F7): " and then the message. Pedigree 0
    // means that no family is named.
    std::string text = outcome.program.empty() ? std::string() : outcome.program + ": ";
    if (outcome.pedigree != 0) {
        text += "pedigree " + std::to_string(outcome.pedigree);
        for (const run_family& f : families)
            if (f.number == outcome.pedigree)
                text += " (family " + f.word + ")";
        text += ": ";
    }
    // A LINKMAP run passes no names, so its locus numbers stay bare.
    return text + with_locus_name(outcome.message,
                                  run.kind == unit_kind::linkmap ? std::vector<std::string>{} : run.loci);
}

std::string batch_head(const analysis_plan& plan, std::size_t batch, const std::vector<run_family>& families)
{
    if (plan.batches.size() == 1)
        return {};
    // With batch 1 of three, first 4 and count 4, the text is "batch 2 of 3" and the families are
    // those at positions 4 and 7. The batch must hold at least one family.
    const family_batch& b = plan.batches[batch];
    return "batch " + std::to_string(batch + 1) + " of " + std::to_string(plan.batches.size()) + " (families " +
           families[b.first].word + " to " + families[b.first + b.count - 1].word + "): ";
}

// What is left of one unit once its outfile has been read: the points when `ok`, otherwise the
// reason in `failure`.
struct batch_points {
    bool ok = false;
    std::string failure;
    std::vector<likelihood_point> points;
};

batch_points read_batch(const analysis_plan& plan, const planned_unit& unit, const unit_outcome& outcome,
                        const std::vector<run_family>& families)
{
    const planned_run& run = plan.runs[unit.run];
    batch_points read;
    if (!outcome.ok) {
        // An outcome with neither program nor message is taken as a unit that has no result yet,
        // as opposed to one that failed.
        read.failure = outcome.message.empty() && outcome.program.empty() ? "it was not executed"
                                                                          : unit_failure(outcome, run, families);
        return read;
    }
    const family_batch& b = plan.batches[unit.batch];
    std::vector<int32_t> pedigrees;
    for (std::size_t f = b.first; f < b.first + b.count; ++f)
        pedigrees.push_back(families[f].number);
    read.ok = read_outfile(outcome.outfile, "outfile.dat", pedigrees, run.kind == unit_kind::mlink, read.points,
                           read.failure);
    if (!read.ok)
        read.failure = (run.kind == unit_kind::mlink ? "mlink: " : "linkmap: ") + read.failure;
    // Past the reference point, a point needs only the lods (MLINK) or the
    // likelihoods (LINKMAP): a scan holds every unit's points at once.
    for (std::size_t p = 1; p < read.points.size(); ++p) {
        // Swapping with an empty vector gives the memory back, which clear() need not do. Point 0
        // keeps everything, since its pedigrees and, for MLINK, its likelihoods are needed for the
        // reference checks.
        std::vector<int32_t>().swap(read.points[p].pedigrees);
        if (run.kind == unit_kind::mlink)
            std::vector<double>().swap(read.points[p].log10_likes);
    }
    return read;
}

// MLINK's first point is its reference at θ 0.5 of the varied fraction;
// the others are the grid, the same in every batch.
bool add_mlink_batch(const std::vector<likelihood_point>& points, run_result& result, std::string& failure)
{
    // Needs at least one point. The comparison can be exact because 0.5 has an exact binary form.
    if (points.front().thetas.front() != 0.5) {
        failure = "outfile.dat:" + std::to_string(points.front().line) + ": the first THETAS is " +
                  theta_text(points.front().thetas.front()) + ", not mlink's reference 0.500";
        return false;
    }
    if (std::string zero = zero_reference_failure(points.front().pedigrees, points.front().log10_likes);
        !zero.empty()) {
        failure = "mlink: " + zero;
        return false;
    }
    // Read before any row is added, as rows make the list non-empty. The first batch sets the grid
    // without the reference: thetas 0.5, 0, 0.1, 0.2 leave three points, and a later batch must
    // again bring four.
    const bool first = result.lods.empty();
    if (!first && result.points.size() + 1 != points.size()) {
        failure = "the batches of the run were evaluated at different points";
        return false;
    }
    for (std::size_t p = 1; p < points.size(); ++p)
        if (first)
            result.points.push_back(points[p].thetas.front());
    // Families are the outer loop, so that each batch appends whole rows below those of the
    // batches before it.
    for (std::size_t f = 0; f < points.front().pedigrees.size(); ++f) {
        std::vector<double> lods;
        for (std::size_t p = 1; p < points.size(); ++p)
            lods.push_back(as_written(points[p].lods[f]));
        result.lods.push_back(std::move(lods));
    }
    return true;
}

// Location scores: each family's log10 likelihood against its likelihood
// with locus 1 off the map (θ 0.5 beside it), which the run before the map
// and the run after it both evaluate, batch by batch.
const std::vector<double>* linkmap_reference(const analysis_plan& plan, std::size_t batch,
                                             const std::vector<batch_points>& read)
{
    // All runs are searched, not only the one being put together. Failed units are passed over, so
    // if the run before the map failed, the one after it can still serve; null means that neither
    // did. The pointer leads into `read`, which must stay unchanged while it is in use.
    for (std::size_t u = 0; u < plan.units.size(); ++u) {
        if (plan.units[u].batch != batch || !read[u].ok)
            continue;
        const std::size_t varied = static_cast<std::size_t>(plan.runs[plan.units[u].run].varied);
        for (const likelihood_point& p : read[u].points)
            if (varied < p.thetas.size() && p.thetas[varied] == 0.5)
                return &p.log10_likes;
    }
    return nullptr;
}

bool add_linkmap_batch(const std::vector<likelihood_point>& points, int varied_index,
                       const std::vector<double>& reference, run_result& result, std::string& failure)
{
    // The pedigree numbers are taken from the first point because read_batch has emptied those of
    // the later ones.
    if (!points.empty())
        if (std::string zero = zero_reference_failure(points.front().pedigrees, reference); !zero.empty()) {
            failure = "linkmap: " + zero;
            return false;
        }
    // Must be settled before the resize below, which makes the list non-empty even for the first
    // batch. If that batch had 4 families, the next one has `start` 4 and fills rows from there.
    const bool first = result.lods.empty();
    const std::size_t varied = static_cast<std::size_t>(varied_index);
    const std::size_t start = result.lods.size();
    result.lods.resize(start + reference.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const likelihood_point& p = points[i];
        // `varied` counts from 0: with varied 2, a point of two values is refused and the message
        // says that 3 are needed.
        if (varied >= p.thetas.size()) {
            failure = "outfile.dat:" + std::to_string(p.line) + ": " + std::to_string(p.thetas.size()) +
                      " recombination values, and the run needs " + std::to_string(varied + 1);
            return false;
        }
        if (first)
            result.points.push_back(p.thetas[varied]);
        else if (i >= result.points.size() || result.points[i] != p.thetas[varied]) {
            failure = "the batches of the run were evaluated at different points";
            return false;
        }
        // A log10 likelihood of -12.4 against a reference of -14.9 gives a location score of 2.5.
        for (std::size_t f = 0; f < reference.size(); ++f)
            result.lods[start + f].push_back(as_written(p.log10_likes[f] - reference[f]));
    }
    return true;
}

} // namespace

std::vector<run_result> gather_runs(const analysis_plan& plan, const std::vector<unit_outcome>& outcomes,
                                    const std::vector<run_family>& families, unsigned threads)
{
    // `outcomes` is indexed by unit, so it must hold one entry for every unit of the plan, in plan
    // order.
    return gather_runs(
        plan, [&](std::size_t u) { return outcomes[u]; }, families, threads);
}

std::vector<run_result> gather_runs(const analysis_plan& plan, const outcome_loader& load,
                                    const std::vector<run_family>& families, unsigned threads)
{
    // Each outfile is read into its points and let go, so that a scan of
    // many thousand units never holds their texts at once.
    std::vector<batch_points> read(plan.units.size());
    std::vector<double> seconds(plan.units.size(), 0.0);
    // Each call writes only its own elements of `read` and `seconds`, so no lock is needed;
    // `load`, however, may be called from several threads at once.
    parallel_for(plan.units.size(), threads, [&](std::size_t u) {
        const unit_outcome outcome = load(u);
        seconds[u] = outcome.seconds;
        read[u] = read_batch(plan, plan.units[u], outcome, families);
    });
    std::vector<run_result> results;
    for (const planned_run& run : plan.runs) {
        run_result result;
        result.number = run.number;
        result.loci = run.shown;
        result.linkmap = run.kind == unit_kind::linkmap;
        result.ok = true;
        // Stops at the first unit that fails, so the message is that of the earliest failing
        // batch, and the seconds of later units are not added. Unit order also decides the order
        // of the family rows.
        for (std::size_t u = 0; u < plan.units.size() && result.ok; ++u) {
            const planned_unit& unit = plan.units[u];
            if (plan.runs[unit.run].number != run.number)
                continue;
            result.seconds += seconds[u];
            std::string failure = read[u].failure;
            bool ok = read[u].ok;
            if (ok && run.kind == unit_kind::mlink)
                ok = add_mlink_batch(read[u].points, result, failure);
            else if (ok) {
                const std::vector<double>* reference = linkmap_reference(plan, unit.batch, read);
                if (reference == nullptr)
                    failure =
                        "no run placed locus 1 off the map (theta 0.5), so there is no reference for the "
                        "location scores";
                ok = reference != nullptr &&
                     add_linkmap_batch(read[u].points, run.varied, *reference, result, failure);
            }
            if (!ok) {
                // Rows and points already added from earlier batches are dropped, so a failed run
                // never shows part of its families. The number, the loci, the kind and the seconds
                // so far are kept.
                result = {result.number,
                          result.loci,
                          result.linkmap,
                          false,
                          batch_head(plan, unit.batch, families) + failure,
                          {},
                          {},
                          result.seconds,
                          {},
                          {}};
            }
        }
        // Set after the loop, where the reset of a failed run can no longer clear them, so that a
        // failed run keeps its place on the map.
        result.chromosome = run.chromosome;
        result.position = run.map_position;
        results.push_back(std::move(result));
    }
    return results;
}
