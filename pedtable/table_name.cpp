/*
 * Settles the table's file name by asking the file system. The folder is listed only when the
 * exact name is absent, and the number of matches then decides between keeping the name, replacing
 * it and returning rivals.
 */
#include "pedtable/table_name.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "support/ascii.h"
#include "support/file_names.h"

std::string table_file_name(const std::string& output_argument)
{
    return cut_at_first_stop(output_argument) + ".DBF";
}

table_file_choice choose_table_file(const std::string& output_argument)
{
    table_file_choice choice{table_file_name(output_argument), {}};
    std::error_code error;
    // When the name cannot even be examined, it is kept and no variant is sought.
    if (std::filesystem::exists(choice.name, error) || error)
        return choice;
    // Only '/' separates folders on this system; the folder is listed as given.
    std::size_t slash = choice.name.rfind('/');
    // "out/FAM.DBF" lists "out/" and puts it before each match; a bare "FAM.DBF" lists "." but
    // gets no prefix, so a match stays "FAM.dbf".
    std::string folder = slash == std::string::npos ? "." : choice.name.substr(0, slash + 1);
    std::string prefix = slash == std::string::npos ? "" : folder;
    std::string base = choice.name.substr(slash == std::string::npos ? 0 : slash + 1);
    // The name always ends in the four characters ".DBF", so this cannot wrap below zero.
    const std::size_t stem = base.size() - 4;
    std::vector<std::string> variants;
    // With an error code, a folder that cannot be listed yields no variants instead of an
    // exception.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string entry = it->path().filename().string();
        if (entry.size() == base.size() && entry.compare(0, stem, base, 0, stem) == 0 &&
            equal_ignoring_case(std::string_view(entry).substr(stem), ".DBF") && !it->is_directory(error))
            variants.push_back(prefix + entry);
    }
    std::sort(variants.begin(), variants.end());
    if (variants.size() == 1)
        choice.name = variants.front();
    else if (variants.size() > 1)
        choice.rivals = std::move(variants);
    return choice;
}
