#pragma once
// The interactive pick: the locus table in a window, and one chooser per
// locus, in analysis order, until the user cancels or every locus is taken.

#include <string>
#include <vector>

class toolkit;
class locus_table;

// The names picked, in order; empty when the user cancelled at once.
// Reports made while picking (a typed name that is not found) are shown in
// a message line and do not count as errors; the last code is cleared.
std::vector<std::string> pick_loci(toolkit& kit, const locus_table& table);
