#pragma once
// A toolkit that plays a script of keystrokes and typed lines instead of
// reading a terminal, and keeps what it shows in memory. Tests drive the
// interactive operations with it. When the script runs out, every input
// ends as cancelled, so a short script can never hang a test.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "textui/toolkit.h"

enum class script_key { enter, escape, up, down, page_up, page_down, home, end, tab, back_tab, f10, f1 };

struct script_event {
    bool is_line = false;
    script_key key = script_key::enter;
    std::string text;
};

class script {
public:
    script& key(script_key k);
    // A typed line: at a line input it is typed and accepted; in a form it
    // replaces the current field's text; in an editor, the whole text.
    script& line(std::string text);
    std::optional<script_event> next();
    bool empty() const { return events_.empty(); }

private:
    std::deque<script_event> events_;
};

// A window whose inner area is a grid of cells held in memory.
class scripted_window : public list_window {
public:
    scripted_window(script& input, const window_frame& frame, uint8_t colour, std::string_view title);

    void clear() override;
    void write(std::string_view text) override;
    void set_title(std::string_view title) override { title_ = title; }
    const window_frame& frame() const override { return frame_; }
    uint8_t colour() const override { return colour_; }
    line_input read_line(std::size_t max_length, line_history* history) override;
    int32_t pick(const std::vector<std::string>& entries, int32_t selected) override;

    const std::string& title() const { return title_; }
    // Row `r` of the inner area, trailing blanks dropped.
    std::string row(int r) const;
    bool marked(int r, int c) const;
    // Everything written since the last clear, as given.
    const std::string& written() const { return written_; }
    // The selection the last list started with, 1-based.
    int32_t first_selected() const { return first_selected_; }
    int clear_count() const { return clears_; }
    void put(int r, int c, std::string_view text);

private:
    void new_line();

    script& input_;
    window_frame frame_;
    uint8_t colour_;
    std::string title_;
    std::vector<std::string> cells_;
    std::vector<std::vector<bool>> marks_;
    int cursor_row_ = 0;
    int cursor_column_ = 0;
    std::string written_;
    int32_t first_selected_ = 0;
    int clears_ = 0;
};

class scripted_editor : public text_editor {
public:
    scripted_editor(script& input, const window_frame& frame, uint8_t colour, uint8_t highlight)
        : input_(input), frame_(frame), colour_(colour), highlight_(highlight)
    {
    }
    editor_ending edit(std::string& text) override;
    const window_frame& frame() const { return frame_; }
    uint8_t colour() const { return colour_; }
    uint8_t highlight() const { return highlight_; }

private:
    script& input_;
    window_frame frame_;
    uint8_t colour_;
    uint8_t highlight_;
};

class scripted_toolkit;

// Tab, Down or Enter go to the next field, Up or Back-Tab to the previous
// one; Page Down and Page Up change page; Enter on a memo field opens its
// editor; a line replaces the current text field; F10 completes the form
// and Escape abandons it.
class scripted_form_runner : public form_runner {
public:
    explicit scripted_form_runner(scripted_toolkit& kit) : kit_(kit) {}
    form_ending run(text_window& window, form_screen& screen) override;
    // Each page as it was shown, one text per row.
    const std::vector<std::vector<std::string>>& pages_shown() const { return pages_shown_; }
    const std::vector<int>& page_numbers() const { return page_numbers_; }

private:
    void show_page(text_window& window, const form_screen& screen, int page);

    scripted_toolkit& kit_;
    std::vector<std::vector<std::string>> pages_shown_;
    std::vector<int> page_numbers_;
};

class scripted_toolkit : public toolkit {
public:
    scripted_toolkit() : forms_(*this) {}
    std::unique_ptr<text_window> open_window(const window_frame& frame, uint8_t colour,
                                             std::string_view title) override;
    std::unique_ptr<list_window> open_list_window(const window_frame& frame, uint8_t colour,
                                                  std::string_view title) override;
    std::unique_ptr<text_editor> open_editor(const window_frame& frame, uint8_t colour,
                                             uint8_t highlight) override;
    form_runner& forms() override { return forms_; }
    window_frame screen() const override { return {0, 0, 79, 24}; }

    script& input() { return script_; }
    scripted_form_runner& scripted_forms() { return forms_; }
    // The frames and colours of the editors opened so far.
    const std::vector<scripted_editor>& editors() const { return editors_; }
    void note_editor(const scripted_editor& e) { editors_.push_back(e); }

private:
    script script_;
    scripted_form_runner forms_;
    std::vector<scripted_editor> editors_;
};
