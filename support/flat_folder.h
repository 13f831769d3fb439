#pragma once
// Removing a folder of plain files from a signal handler: system calls
// alone, no allocation, so it may interrupt anything.

// Unlinks every entry of the folder `leaf` in the open folder `parent`,
// one level deep, then the folder itself. Errors are passed over.
void remove_flat_folder_at(int parent, const char* leaf);
