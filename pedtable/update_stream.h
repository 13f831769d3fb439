#pragma once
// Opening a file for update. Kept apart from file_handle users: the
// system's <fcntl.h> declares a struct of that same name.

#include <cstdio>
#include <string>

// Opens `name` for reading and writing without truncating it, creating it
// empty when it does not exist (`created` says so). None on failure.
std::FILE* open_for_update(const std::string& name, bool& created);
