#pragma once
// One linkprep run: the records read into families, linked with their loops
// broken, their locus tables loaded, and the LINKAGE files, the keys and the
// analysis scripts written.

#include <functional>
#include <memory>

class toolkit;

// Opens the terminal for the interactive pick, or gives none.
using toolkit_opener = std::function<std::unique_ptr<toolkit>()>;

// The exit status: 0, 1 for a bad command line, or the code of the first
// error reported.
int linkprep_main(int argc, char** argv, const toolkit_opener& open_toolkit);
