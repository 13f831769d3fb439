#pragma once
// Gathering an analysis from its units: each run's batches read and put
// back in family order, so that the family lods are those of one run over
// all families, whatever the batching. Pure: the outcomes are given.

#include <functional>
#include <vector>

#include "linkprep/analysis_plan.h"
#include "linkprep/analysis_unit.h"
#include "linkprep/run_result.h"

// `outcomes` holds one entry per unit of the plan, in its order; an entry
// that is not ok is a unit that failed or never ran. `families` are the
// plan's families, in file order. A run fails with its first failed batch.
// The outfiles are read on up to `threads` threads.
std::vector<run_result> gather_runs(const analysis_plan& plan, const std::vector<unit_outcome>& outcomes,
                                    const std::vector<run_family>& families, unsigned threads = 1);

// The same with each unit's outcome (by its index in the plan) given by
// `load` when it is read, which may be on any of the threads.
using outcome_loader = std::function<unit_outcome(std::size_t unit)>;
std::vector<run_result> gather_runs(const analysis_plan& plan, const outcome_loader& load,
                                    const std::vector<run_family>& families, unsigned threads);
