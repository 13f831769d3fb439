#pragma once
// A linked pedigree in which a person is among its own ancestors cannot be
// analysed, and loop breaking would climb it for ever.

class pedigree;

// Reports "%s is among its own ancestors\n" (code 2) with a person of the
// first cycle found; false then.
bool check_ancestry(pedigree& persons);
