// Fuzzes the dBASE header reader and record access: any bytes as a table
// file, then records read, filled and written, and the same bytes as a
// memo file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "dbase/dbf_record.h"
#include "dbase/dbf_table.h"
#include "dbase/dbt_memo.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "tests/reporter_capture.h"

namespace {

// Returns null if no temporary file can be made, which callers notice through is_open() after
// attaching it. The position is left behind the last byte written.
std::FILE* file_of(const uint8_t* data, std::size_t size)
{
    std::FILE* f = std::tmpfile();
    if (f != nullptr && size > 0)
        std::fwrite(data, 1, size, f);
    return f;
}

void exercise_table(const uint8_t* data, std::size_t size)
{
    file_handle file;
    file.attach(file_of(data, size), "fuzz.dbf");
    if (!file.is_open())
        return;
    dbf_table table(file, 3, nullptr);
    // Nothing here stops on a bad header, so the calls below run on whatever fields it left.
    table.read_header();
    (void)table.layout_problem();
    dbf_record record(table);
    std::string_view value(reinterpret_cast<const char*>(data), size < 300 ? size : 300);
    for (int32_t n = 1; n <= 3; ++n)
        table.read_record(record, n);
    // Runs one index past each end: with three fields, from -1 to 3.
    for (int32_t i = -1; i <= table.field_count(); ++i) {
        record.set_field_at(i, value);
        (void)record.field_text(i);
    }
    record.set_field("id", value);
    // The input now serves as the field name, to exercise the lookup.
    record.set_field(value, "x");
    table.go_to_record(1);
    // Records count from 1 in the loop above, so 0 tries the number just below the range.
    table.write_record(record, 0);
    table.read_record(record, 0);
    table.write_record(record, 2);
    table.go_to_record(INT32_MAX);
    table.go_to_record(INT32_MIN);
    table.write_record_count(table.record_count());
    table.write_header();
    file.close();
}

void exercise_memo(const uint8_t* data, std::size_t size)
{
    file_handle file;
    file.attach(file_of(data, size < 4096 ? size : 4096), "fuzz.dbt");
    if (!file.is_open())
        return;
    dbt_memo memo(file);
    (void)memo.read_text(1);
    std::string_view text(reinterpret_cast<const char*>(data), size < 700 ? size : 700);
    int32_t block = memo.append_text(text);
    (void)memo.read_text(block);
    // Half the text always fits in the blocks of the whole: 700 bytes take two blocks, 350 need
    // one.
    memo.save_text(block, text.size(), text.substr(0, text.size() / 2));
    file.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    test_reports::reporting quiet;
    exercise_table(data, size);
    exercise_memo(data, size);
    // The reporter outlives this call, so its code is cleared before the next input.
    reporter.clear_last_code();
    return 0;
}
