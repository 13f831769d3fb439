#pragma once
// Command scripts that run a linkage analysis with the LINKAGE programs on
// base.PPD and base.PAR: a DOS batch file, a Unix script for the lsp front
// end, and a Unix script that drives the setup program.
//
// `script_name` is the file to create; once it is created the caller's
// string is cut at the first full stop of its last path component, which
// leaves the base name of the data files. `names` holds the n locus names:
// the first is the locus whose place LINKMAP varies, the others are the map
// in map order. `thetas` holds the n - 2 recombination fractions between
// neighbouring map loci. With n = 2 or `mlink_only` the script holds one
// MLINK run, otherwise LINKMAP runs. `program_dir` (may be empty) goes in
// front of each program name, with the separator appended. The file is
// created at `file_path` when one is given (a work folder whose files are
// renamed into place later), at `script_name` otherwise; the base name is
// always cut from `script_name`, so the script names the data files with
// the directory the caller gave.
//
// Each returns 1 when the script is written, 0 after a report: a name that
// the shell or batch processor would interpret, or too few names or
// fractions (code 1, nothing created), or a file that cannot be created or
// written (code 2).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Lines end in CR LF on every platform.
int16_t write_dos_script(std::string& script_name, int16_t n, std::span<const std::string> names,
                         std::span<const float> thetas, float ratio, std::string_view program_dir, bool mlink_only,
                         std::string_view file_path = {});

// Lines end in LF. Hands each run's parameters to lsp on its command line;
// uses neither `program_dir` nor `linkmap_option`.
int16_t write_lsp_script(std::string& script_name, int16_t n, std::span<const std::string> names,
                         std::span<const float> thetas, float ratio, std::string_view program_dir, bool mlink_only,
                         int16_t linkmap_option, std::string_view file_path = {});

// Lines end in LF. `linkmap_option` is the second number of each linkmap
// answer line.
int16_t write_setup_script(std::string& script_name, int16_t n, std::span<const std::string> names,
                           std::span<const float> thetas, float ratio, std::string_view program_dir,
                           bool mlink_only, int16_t linkmap_option, std::string_view file_path = {});
