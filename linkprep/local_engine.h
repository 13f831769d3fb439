#pragma once
// The local engine: the units of an analysis executed on up to `jobs`
// threads of this machine, each unit in its own folder.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "linkprep/analysis_unit.h"

// Called on the calling thread as each unit ends, in the order they end:
// its index in `folders`, its outcome, and whether its programs ran (false
// for a unit done before).
using unit_finished = std::function<void(std::size_t, const unit_outcome&, bool)>;

// False when a unit could not be executed at all (after a report); the
// others still run to their end.
bool execute_locally(const std::vector<std::string>& folders, unsigned jobs, const unit_finished& finished);
