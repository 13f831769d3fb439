#pragma once
// The conversion spread over threads: the input is cut into blocks of whole
// lines, worker threads take the persons of each block apart and fill
// their records, and this thread writes the records in input order and
// reports the first failure in input order, exactly as the one pass does.
// A fixed number of blocks is in flight, so memory stays bounded.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "pedigree/ped_line.h"
#include "pedtable/person_record.h"
#include "pedtable/table_plan.h"

class dbf_table;
class missing_fields;
class sex_code_tally;
class table_records;

struct parallel_settings {
    // Threads that convert blocks; 1 means the one pass.
    int threads = 1;
    // Input bytes per block; 0 chooses by the record length.
    std::size_t block_bytes = 0;

    static constexpr int most_threads = 64;
    static constexpr int default_most_threads = 8;
    static constexpr std::size_t largest_block = std::size_t{1} << 19;

    // PEDTABLE_THREADS (a whole number from 1 to most_threads), else the
    // processors this process may run on, at most default_most_threads;
    // PEDTABLE_BLOCK_BYTES sets the block size, for tests.
    static parallel_settings from_environment();
    // Inputs smaller than this are read in one pass.
    std::size_t least_input() const { return 2 * (block_bytes != 0 ? block_bytes : largest_block); }
};

class parallel_conversion {
public:
    // None when the input is better read in one pass: one thread, an input
    // that cannot be read ahead (not a regular file), or a small one.
    // `input_name` names the input in the message of a read error.
    static std::unique_ptr<parallel_conversion> open(std::FILE* input, std::string input_name, int16_t layout,
                                                     const binary_flags& binary,
                                                     const parallel_settings& settings);

    struct outcome {
        // Persons converted; for fill and speculate, records written.
        int32_t count = 0;
        // A failure of the input was reported (the reporter returned).
        bool reported = false;
        // Writing a record failed, with errno set; nothing was reported.
        bool write_failed = false;
        // The columns that the persons read need.
        table_plan seen;
        // speculate: every person was written.
        bool written = false;
    };

    // Each pass reads the input from where its stream stands to its end,
    // and writes through `records`, which stands at record 1 of `table`.
    // `missing` hears of dropped values and `sexes` of sex codes as in the
    // one pass: for the persons written, in input order.

    // A record for every person.
    outcome fill(dbf_table& table, table_records& records, missing_fields& missing, sex_code_tally& sexes);
    // Every person checked and measured; nothing written.
    outcome check();
    // Records laid out for `guess` while every person so far fits it and
    // every write succeeds (`writing` says whether the first may be
    // written); every person checked and measured.
    outcome speculate(dbf_table& table, table_records& records, const table_plan& guess, bool writing,
                      missing_fields& missing, sex_code_tally& sexes);

    parallel_conversion(std::FILE* input, std::string input_name, const ped_line_format& format,
                        const binary_flags& binary, const parallel_settings& settings);

private:
    class pipeline;

    std::FILE* input_;
    std::string input_name_;
    const ped_line_format& format_;
    const binary_flags& binary_;
    parallel_settings settings_;
};
