/*
 * Splits a path at the first full stop of its last component: "a.b/c.d.e" gives "a.b/c" and
 * ".d.e".
 */
#include "support/file_names.h"

std::size_t last_component_start(std::string_view path)
{
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string cut_at_first_stop(std::string_view path)
{
    std::size_t start = last_component_start(path);
    std::size_t stop = path.find('.', start);
    // Without a stop, npos as the length makes substr() take the whole path.
    return std::string(path.substr(0, stop));
}

std::string_view extension_from_first_stop(std::string_view path)
{
    std::size_t start = last_component_start(path);
    std::size_t stop = path.find('.', start);
    return stop == std::string_view::npos ? std::string_view{} : path.substr(stop);
}
