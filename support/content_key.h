#pragma once
// A key that names content: the SHA-256 of a list of texts, each taken with
// its length so that no two lists give the same bytes. Runs compare keys to
// know that a result kept on disk belongs to the same inputs.

#include <initializer_list>
#include <string>
#include <string_view>

// 64 lower-case hexadecimal digits.
std::string content_key(std::initializer_list<std::string_view> parts);
