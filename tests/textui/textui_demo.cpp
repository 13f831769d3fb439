// Drives the terminal toolkit as a person would meet it: pick a locus name
// with the list chooser, then fill one record of a new table, memo field
// included, with the record form. The tmux test plays the keys.
//
// textui_demo OUT TABLE MEMO LAYOUT

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "dbase/dbf_record.h"
#include "dbase/dbf_table.h"
#include "dbase/dbt_memo.h"
#include "dbase/record_form.h"
#include "support/dcarray.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "textui/ncurses_toolkit.h"

namespace {

class word : public item {
public:
    explicit word(std::string w) : text(std::move(w)) {}
    std::optional<std::string_view> name() const override { return text; }
    std::string text;
};

text_window* status = nullptr;

// Messages go to a status window, not over the screen.
void show_message(const char* format, va_list args)
{
    if (status) {
        status->clear();
        status->vprint(format, args);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: textui_demo OUT TABLE MEMO LAYOUT\n");
        return 2;
    }
    file_handle out, data, memo_file, layout;
    if (!out.open(argv[1], "w") || !data.open(argv[2], "w+b") || !memo_file.open(argv[3], "w+b") ||
        !layout.open(argv[4], "r"))
        return 2;

    std::unique_ptr<toolkit> kit = open_ncurses_toolkit();
    if (!kit) {
        std::fprintf(stderr, "textui_demo: no terminal\n");
        return 3;
    }
    reporter.exit_off();
    reporter.set_callback(show_message);

    class : public dcarray {
    public:
        using dcarray::dcarray;
    } loci(4);
    for (const char* n : {"D1S80", "APOB", "HLA", "TF"})
        loci.add(std::make_unique<word>(n));

    auto prompt = kit->open_window({0, 0, 79, 3}, 7, "Locus");
    auto list = kit->open_list_window({0, 4, 30, 11}, 7, "Loci");
    auto message = kit->open_window({0, 20, 79, 22}, 7, "Messages");
    status = message.get();
    int32_t chosen = loci.choose(*prompt, "locus name", *list, nullptr, 0);
    out.print("chosen %s\n", chosen >= 0 ? std::string(*loci.element(chosen)->name()).c_str() : "none");
    prompt.reset();
    list.reset();
    reporter.clear_last_code();

    dbt_memo memo(memo_file);
    dbf_table table(data, 3, &memo);
    table.add_field("name", 'C', 8);
    table.add_field("age", 'C', 3);
    table.add_field("note", 'M', 10);
    table.write_header();
    dbf_record record(table);
    record.set_field("note", "0000000000");

    auto window = kit->open_window({0, 5, 60, 11}, 7, "");
    record_form form(record, *kit, *window);
    int16_t completed = form.read_layout(layout) ? form.run() : 0;
    if (completed) {
        table.write_record(record, 1);
        table.write_record_count(1);
    }
    out.print("form %d\n", completed);
    window.reset();
    message.reset();
    status = nullptr;
    kit.reset();
    return 0;
}
