#pragma once
// Loops that are left in a linked pedigree: a cycle through persons and the
// marriages that join them (as spouses, or as children), which the LINKAGE
// programs cannot evaluate. After break_loops the copies of the breakers cut
// every marked loop, so a loop found then has no breaker, or one that does
// not cut it.

#include <string>
#include <string_view>
#include <vector>

class pedigree;

// The identifiers of the persons on one loop of the linked pedigree, in the
// order the loop passes them; empty when the pedigree holds none.
std::vector<std::string> unbroken_loop(const pedigree& persons);

// The message that names a loop of `family` and says how to mark a
// breaker; empty when the linked pedigree holds none.
// How fixed-column records mark a breaker.
inline constexpr std::string_view record_breaker_mark =
    "2 in column 13 of that person's record (3 to 8 for each further loop)";
std::string unbroken_loop_text(const pedigree& persons, std::string_view family,
                               std::string_view how_to_mark = record_breaker_mark);

// True when the linked pedigree of `family` holds no loop; otherwise
// reports the loop's persons and how to mark a breaker (code 2).
bool check_loops_broken(const pedigree& persons, std::string_view family,
                        std::string_view how_to_mark = record_breaker_mark);
