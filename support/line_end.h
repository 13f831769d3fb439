#pragma once
// Lines of LINKAGE files end in carriage return and line feed on every
// platform; the writers put this through a "%s" at the end of the line.
inline constexpr const char* line_end = "\r\n";
