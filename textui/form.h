#pragma once
// A form of labelled entry fields spread over pages, and the interface
// through which a form takes its values from an element and stores them
// back.

#include <cstdint>
#include <string>
#include <vector>

#include "textui/window.h"

class item;

// A text at a row and column of the form.
struct form_label {
    int16_t row = 0;
    int16_t column = 0;
    std::string text;
};

enum class field_kind { text, memo };

// An entry field: a text of at most `length` characters shown in `width`
// columns at a row and column of the form. Rows count over all pages; a
// page shows the window's inner height of them. A memo field shows `text`
// and edits `memo_text` in a text editor.
struct entry_field {
    field_kind kind = field_kind::text;
    int16_t row = 0;
    int16_t column = 0;
    int16_t width = 0;
    int16_t length = 0;
    std::string text;
    std::string memo_text;
};

struct form_screen {
    std::vector<form_label> labels;
    std::vector<entry_field> fields;
    int16_t pages = 1;
    // Where memo texts are edited, and in which colours.
    window_frame memo_frame;
    uint8_t memo_colour = 7;
    uint8_t memo_highlight = 0x70;
};

enum class form_ending { completed, abandoned };

// Shows a form in a window and lets the user fill it.
class form_runner {
public:
    virtual ~form_runner() = default;
    virtual form_ending run(text_window& window, form_screen& screen) = 0;
};

// What `dcarray::edit` hands an element to.
class element_form {
public:
    virtual ~element_form() = default;
    // Shows the element's values in the fields; 0 when the element is not
    // of the form's kind.
    virtual int16_t load(const item& element) = 0;
    // Lets the user change the fields: 1 completed, 0 abandoned.
    virtual int16_t run() = 0;
    // Stores the fields into the element; 0 when they do not fit it.
    virtual int16_t store(item& element) = 0;
};
