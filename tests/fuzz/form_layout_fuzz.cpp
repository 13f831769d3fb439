// Feeds arbitrary form-layout files to the record form, then runs the form
// through the scripted toolkit so that the copy back and the memo saving
// see whatever fields the layout made.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dbase/dbf_record.h"
#include "dbase/dbf_table.h"
#include "dbase/dbt_memo.h"
#include "dbase/record_form.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "tests/reporter_capture.h"
#include "textui/scripted_toolkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    test_reports::reporting quiet;
    if (size < 1)
        return 0;
    // The first byte shapes the window, so narrow and short ones are met.
    int16_t right = static_cast<int16_t>(2 + data[0] % 80);
    int16_t bottom = static_cast<int16_t>(2 + (data[0] / 80) % 24);
    ++data;
    --size;

    file_handle memo_file, data_file, layout;
    memo_file.attach(std::tmpfile(), "fuzz.dbt");
    data_file.attach(std::tmpfile(), "fuzz.dbf");
    std::FILE* text = std::tmpfile();
    if (!memo_file.is_open() || !data_file.is_open() || !text)
        return 0;
    std::fwrite(data, 1, size, text);
    std::rewind(text);
    layout.attach(text, "fuzz.lay");

    dbt_memo memo(memo_file);
    memo.append_text("earlier text");
    dbf_table table(data_file, 3, &memo);
    table.add_field("name", 'C', 8);
    table.add_field("age", 'C', 3);
    table.add_field("note", 'M', 10);
    dbf_record record(table);
    record.set_field("note", "0000000001");

    scripted_toolkit kit;
    scripted_window window(kit.input(), {0, 0, right, bottom}, 7, "");
    record_form form(record, kit, window);
    if (!form.read_layout(layout))
        return 0;
    kit.input()
        .line("typed text longer than any field")
        .key(script_key::tab)
        .key(script_key::enter)
        .line(std::string(700, 'm'))
        .key(script_key::f10)
        .key(script_key::page_down)
        .key(script_key::enter)
        .line("")
        .key(script_key::f10)
        .key(script_key::page_up)
        .key(script_key::f10);
    form.run();
    return 0;
}
