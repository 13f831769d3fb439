#pragma once
// Which file a table argument names: the argument cut before the first full
// stop of its last path component, with ".DBF", or a file beside it whose
// extension differs only in letter case.

#include <string>
#include <vector>

// The table's file name: the output argument cut before the first full
// stop of its last path component, with ".DBF".
std::string table_file_name(const std::string& output_argument);

struct table_file_choice {
    // The file to fill or create.
    std::string name;
    // When the ".DBF" name does not exist and several files differ from it
    // only in the letter case of the extension: their names, sorted, and
    // `name` is not to be used.
    std::vector<std::string> rivals;
};

// The ".DBF" name when it exists or no case variant of it does; the one
// variant when there is exactly one (other programs write ".dbf").
table_file_choice choose_table_file(const std::string& output_argument);
