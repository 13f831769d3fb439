#pragma once
// Rules for cutting file names. Only the last path component is looked at;
// both '/' and '\' separate components, and the directory is kept.

#include <string>
#include <string_view>

// Position where the last path component starts.
std::size_t last_component_start(std::string_view path);
// The path cut before the first full stop of its last component.
std::string cut_at_first_stop(std::string_view path);
// The last component's text from its first full stop on; empty when none.
std::string_view extension_from_first_stop(std::string_view path);
