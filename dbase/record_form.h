#pragma once
// An interactive form for one record of a table, laid out by a
// form-layout file: labels, entry fields for text fields and text editors
// for memo fields, spread over pages of a toolkit window.

#include <cstdint>
#include <string>
#include <vector>

#include "textui/form.h"

class dbf_record;
class file_handle;
class text_window;
class toolkit;

class record_form {
public:
    record_form(dbf_record& record, toolkit& kit, text_window& window);

    // Reads the form layout. A layout whose fields do not fit the record
    // or the window is refused (code 2) before anything is shown; 1 when
    // the form is ready.
    int16_t read_layout(file_handle& layout);
    // Shows the record and lets the user edit it. When the user completes
    // the form the texts are copied back into the record and the memo
    // texts are saved: 1. Abandoned, or a memo that could not be saved: 0.
    int16_t run();

    // A field of the layout: where its bytes lie in the record data (after
    // the deletion flag) and which entry of the screen shows it.
    struct field_place {
        field_kind kind = field_kind::text;
        std::size_t position = 0;
        std::size_t length = 0;
        int32_t screen_field = -1;
    };

    const std::string& title() const { return title_; }
    int16_t pages() const { return screen_.pages; }
    const form_screen& screen() const { return screen_; }
    const std::vector<field_place>& places() const { return places_; }

private:
    struct attributes {
        char type = 'C';
        int64_t length = 0;
        int64_t row = 0;
        int64_t column = 0;
        int64_t visible = -1;
    };

    void read_labels(const std::vector<std::string>& lines);
    int16_t read_fields(const std::vector<std::string>& lines, const char* file_name);
    int16_t end_field(const attributes& a, std::size_t& position, int line_number, const char* file_name);
    void load_from_record();
    int16_t store_into_record();

    dbf_record& record_;
    toolkit& kit_;
    text_window& window_;
    std::string title_;
    form_screen screen_;
    std::vector<field_place> places_;
    // The block and length of each memo field's text when it was loaded.
    std::vector<int32_t> memo_blocks_;
    std::vector<std::size_t> memo_lengths_;
    bool ready_ = false;
};
