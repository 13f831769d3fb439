#pragma once
// A one-page form for a locus's name, description and chromosome, through
// which `dcarray::edit` lets the user change a locus.

#include "textui/form.h"

class text_window;
class toolkit;

class locus_form : public element_form {
public:
    locus_form(toolkit& kit, text_window& window);

    int16_t load(const item& element) override;
    int16_t run() override;
    // Stores the fields; 0, leaving the locus as it was, when the element
    // is no locus or the chromosome is neither a number nor X.
    int16_t store(item& element) override;

    form_screen& screen() { return screen_; }

private:
    toolkit& kit_;
    text_window& window_;
    form_screen screen_;
};
