#pragma once
// The terminal implementation of the toolkit. Nothing of the terminal
// library shows through this header.

#include <memory>

#include "textui/toolkit.h"

// Takes over the terminal until the toolkit is destroyed; none when
// standard input or output is not a terminal or the terminal cannot be set
// up. Only one may exist at a time.
std::unique_ptr<toolkit> open_ncurses_toolkit();
