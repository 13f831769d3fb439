#pragma once
// The persons of one block of whole lines, taken apart and put into
// records as the one pass does it, without a report: a block stops at its
// first failure, which the caller reports when it reaches that block in
// input order. Safe to run on several blocks at once, one per thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/dbf_record.h"
#include "pedigree/ped_line.h"
#include "pedtable/block_reader.h"
#include "pedtable/person_record.h"
#include "pedtable/run_warnings.h"
#include "pedtable/table_plan.h"

// What every block of one pass is converted with.
struct block_recipe {
    const ped_line_format* format = nullptr;
    const binary_flags* binary = nullptr;
    // The records' layout; none when the pass only checks the persons.
    const record_columns* columns = nullptr;
    const dbf_record* blank_record = nullptr;
    // The columns the records are laid out for. From the first person that
    // needs wider ones on, the persons are only checked, as the one pass
    // does once its guess of the columns fails.
    table_plan limit{255, ped_line::max_phenotypes};
};

struct converted_block {
    enum class failure : uint8_t { none, line, binary_code, read, memory };
    // A value of a person that the table has no field for.
    struct drop {
        int32_t person;
        std::size_t column;
    };

    // The records of the first `fitting` persons, one after another, and
    // whether a byte of them lies beyond ASCII.
    byte_buffer records;
    bool beyond_ascii = false;
    // Lines read, the failing one included.
    int64_t lines = 0;
    // Persons taken before the failure, and how many of them fit the limit
    // before the first that does not.
    int32_t persons = 0;
    int32_t fitting = 0;
    // The columns these persons need.
    table_plan plan;
    // What filling the records met: the first drop of each column in this
    // block, in the order met, and the sex codes.
    std::vector<drop> drops;
    sex_code_tally sexes;

    failure failed = failure::none;
    // For failure::line: the line's status and the line as taken apart
    // (its texts point into the block).
    ped_line_status status = ped_line_status::person;
    ped_line line;
    // For failure::binary_code.
    binary_code_result code;
    std::string person_id;
    // For failure::read: the system's error number.
    int read_error = 0;
};

// Converts the lines of `text`, which are changed in place as the one pass
// changes its lines. A `read_error` other than 0 failed the reading right
// after them.
void convert_block(std::span<char> text, int read_error, const block_recipe& recipe, dbf_record* record,
                   ped_line& person, converted_block& out);

// Reports the block's failure as the one pass would have when reaching it,
// naming the failing line as line `lines_before` + block.lines of
// `input_name`; a lack of memory is thrown as std::bad_alloc, as there.
void report_block_failure(const converted_block& block, const ped_line_format& format, std::string_view input_name,
                          int64_t lines_before);
