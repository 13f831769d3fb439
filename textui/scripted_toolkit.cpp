/*
 * Feeds queued keystrokes and typed lines to windows, editors and forms, and records what they
 * display in plain memory. The toolkit owns one script, and everything it opens takes events from
 * the front of that same queue. Events must therefore be queued in the order the nested inputs
 * consume them: keys meant for a memo editor, say, come between the Enter that opens it and the
 * keys for the form around it. Output ends up in a window's cell grid, where it can be read back
 * row by row.
 */
#include "textui/scripted_toolkit.h"

#include <algorithm>

#include "textui/visible_text.h"

script& script::key(script_key k)
{
    events_.push_back({false, k, {}});
    return *this;
}

script& script::line(std::string text)
{
    // The key is only a filler here; readers of the queue test is_line before they look at it.
    events_.push_back({true, script_key::enter, std::move(text)});
    return *this;
}

std::optional<script_event> script::next()
{
    if (events_.empty())
        return std::nullopt;
    // The event is moved out before the pop, which destroys the front element.
    script_event e = std::move(events_.front());
    events_.pop_front();
    return e;
}

scripted_window::scripted_window(script& input, const window_frame& frame, uint8_t colour, std::string_view title)
    : input_(input), frame_(frame), colour_(colour), title_(title)
{
    // clear() gives the grid its size, so it has to run before anything is written. The count then
    // goes back to 0 so that clear_count() covers only later clears.
    clear();
    clears_ = 0;
}

void scripted_window::clear()
{
    // A frame too small for an inner area gives a negative size, for example left 5 and right 5
    // give width -1. Cast to std::size_t that would be enormous, so it is raised to 0.
    int h = std::max<int>(inner_height(), 0);
    int w = std::max<int>(inner_width(), 0);
    cells_.assign(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), ' '));
    marks_.assign(static_cast<std::size_t>(h), std::vector<bool>(static_cast<std::size_t>(w), false));
    cursor_row_ = 0;
    cursor_column_ = 0;
    written_.clear();
    ++clears_;
}

void scripted_window::new_line()
{
    cursor_column_ = 0;
    if (++cursor_row_ < static_cast<int>(cells_.size()))
        return;
    // Past the bottom the inner area scrolls up by one line.
    cursor_row_ = static_cast<int>(cells_.size()) - 1;
    // With no rows at all the cursor row stays at -1, which put() ignores, and there is no first
    // row to erase.
    if (cells_.empty())
        return;
    cells_.erase(cells_.begin());
    marks_.erase(marks_.begin());
    cells_.emplace_back(static_cast<std::size_t>(inner_width()), ' ');
    marks_.emplace_back(static_cast<std::size_t>(inner_width()), false);
}

// Draws straight into the grid without moving the cursor or adding to written_. Cells outside the
// grid are skipped one by one, and the column still advances, so "abcd" put at column -2 shows
// "cd" from column 0.
void scripted_window::put(int r, int c, std::string_view text)
{
    if (r < 0 || r >= static_cast<int>(cells_.size()))
        return;
    for (char ch : text) {
        if (c >= 0 && c < inner_width()) {
            visible_cell cell = visible_byte(static_cast<unsigned char>(ch));
            cells_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = cell.shown;
            marks_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = cell.marked;
        }
        ++c;
    }
}

void scripted_window::write(std::string_view text)
{
    // The raw text is kept whole, including line feeds, control bytes and whatever is cut at the
    // right edge.
    written_ += text;
    for (char ch : text) {
        if (ch == '\n') {
            new_line();
            continue;
        }
        // Text past the right edge is cut, not wrapped.
        put(cursor_row_, cursor_column_, std::string_view(&ch, 1));
        ++cursor_column_;
    }
}

std::string scripted_window::row(int r) const
{
    if (r < 0 || r >= static_cast<int>(cells_.size()))
        return {};
    std::string s = cells_[static_cast<std::size_t>(r)];
    // A blank row makes find_last_not_of return npos; adding 1 wraps it to 0, so the whole string
    // is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

bool scripted_window::marked(int r, int c) const
{
    if (r < 0 || r >= static_cast<int>(marks_.size()) || c < 0 || c >= inner_width())
        return false;
    return marks_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
}

line_input scripted_window::read_line(std::size_t max_length, line_history* history)
{
    line_input result;
    // Recall starts one past the newest line. With three lines in the history the first Up reads
    // index 2, and a Down back to position 3 gives an empty line.
    std::size_t recalled = history ? history->size() : 0;
    for (;;) {
        std::optional<script_event> e = input_.next();
        if (!e) {
            result.ending = line_ending::cancelled;
            return result;
        }
        if (e->is_line) {
            // A typed line replaces any recalled one and is accepted at once, without an Enter
            // event after it.
            result.line = e->text.substr(0, max_length);
            break;
        }
        if (e->key == script_key::enter)
            break;
        if (e->key == script_key::escape) {
            result.line.clear();
            result.ending = line_ending::cancelled;
            return result;
        }
        if (history && e->key == script_key::up && recalled > 0) {
            result.line = history->at(--recalled);
            continue;
        }
        if (history && e->key == script_key::down && recalled < history->size()) {
            ++recalled;
            result.line = recalled < history->size() ? history->at(recalled) : std::string();
            continue;
        }
        // Reached by keys not handled above, and also by Up at the oldest line, Down past the
        // newest, or either one without a history. The line recalled so far is returned with this
        // ending.
        result.ending = line_ending::other;
        return result;
    }
    result.ending = line_ending::accepted;
    // The accepted line is echoed so that the grid and written_ show it as part of the dialogue.
    write(result.line);
    write("\n");
    if (history)
        history->add(result.line);
    return result;
}

int32_t scripted_window::pick(const std::vector<std::string>& entries, int32_t selected)
{
    if (entries.empty())
        return 0;
    int32_t n = static_cast<int32_t>(entries.size());
    // Recorded before clamping, so a test sees the caller's own value even when it is out of
    // range.
    first_selected_ = selected;
    // The clamp needs n to be at least 1, which the early return for an empty list ensures.
    int32_t at = std::clamp<int32_t>(selected, 1, n);
    int32_t page = std::max<int32_t>(inner_height(), 1);
    auto show = [&] {
        clear();
        // Scrolls just far enough to keep the selection on the last row. With 5 rows and entry 7
        // selected, top is 2 and entries 3 to 7 are shown.
        int32_t top = std::max<int32_t>(0, at - page);
        for (int32_t i = top; i < n && i - top < page; ++i)
            put(i - top, 0, (i + 1 == at ? ">" : " ") + entries[static_cast<std::size_t>(i)]);
    };
    show();
    for (;;) {
        std::optional<script_event> e = input_.next();
        if (!e)
            return 0;
        if (e->is_line)
            continue;
        switch (e->key) {
        case script_key::enter:
            return at;
        case script_key::escape:
            return 0;
        case script_key::up:
            at = std::max<int32_t>(1, at - 1);
            break;
        case script_key::down:
            at = std::min(n, at + 1);
            break;
        case script_key::page_up:
            at = std::max<int32_t>(1, at - page);
            break;
        case script_key::page_down:
            at = std::min(n, at + page);
            break;
        case script_key::home:
            at = 1;
            break;
        case script_key::end:
            at = n;
            break;
        default:
            break;
        }
        show();
    }
}

editor_ending scripted_editor::edit(std::string& text)
{
    // Typed lines overwrite the caller's string directly, so this copy is what a cancelled edit
    // puts back.
    std::string original = text;
    for (;;) {
        std::optional<script_event> e = input_.next();
        if (!e || (!e->is_line && e->key == script_key::escape)) {
            text = original;
            return editor_ending::cancelled;
        }
        if (e->is_line)
            text = e->text;
        else if (e->key == script_key::f10)
            return editor_ending::kept;
    }
}

void scripted_form_runner::show_page(text_window& window, const form_screen& screen, int page)
{
    window.clear();
    auto* grid = dynamic_cast<scripted_window*>(&window);
    // At least 1, because rows are divided by it to find their page. With 10 inner rows, form row
    // 23 falls on page 2, row 3, with pages counted from 0.
    int h = std::max<int>(window.inner_height(), 1);
    if (grid) {
        for (const form_label& l : screen.labels)
            if (l.row / h == page)
                grid->put(l.row % h, l.column, l.text);
        for (const entry_field& f : screen.fields)
            if (f.row / h == page)
                grid->put(f.row % h, f.column,
                          f.text.substr(0, static_cast<std::size_t>(std::max<int>(f.width, 0))));
        std::vector<std::string> rows;
        for (int r = 0; r < h; ++r)
            rows.push_back(grid->row(r));
        // Only a scripted window can be read back; for any other window just the page number is
        // recorded.
        pages_shown_.push_back(std::move(rows));
    }
    page_numbers_.push_back(page);
}

form_ending scripted_form_runner::run(text_window& window, form_screen& screen)
{
    int h = std::max<int>(window.inner_height(), 1);
    int n = static_cast<int>(screen.fields.size());
    int current = 0;
    int page = 0;
    auto page_of = [&](int i) { return screen.fields[static_cast<std::size_t>(i)].row / h; };
    // The first field on page p, or the current one when p has none.
    auto first_on = [&](int p) {
        for (int i = 0; i < n; ++i)
            if (page_of(i) == p)
                return i;
        return current;
    };
    show_page(window, screen, page);
    for (;;) {
        int was_page = page;
        // Set by the page keys so that the step after the switch leaves the page alone. Otherwise,
        // moving to a page without fields would jump straight back to the page of the current
        // field.
        bool paged = false;
        std::optional<script_event> e = kit_.input().next();
        if (!e)
            return form_ending::abandoned;
        entry_field* f = n > 0 ? &screen.fields[static_cast<std::size_t>(current)] : nullptr;
        if (e->is_line) {
            if (f && f->kind == field_kind::text)
                f->text = e->text.substr(0, static_cast<std::size_t>(std::max<int>(f->length, 0)));
            show_page(window, screen, page);
            continue;
        }
        switch (e->key) {
        case script_key::f10:
            return form_ending::completed;
        case script_key::escape:
            return form_ending::abandoned;
        case script_key::enter:
            if (f && f->kind == field_kind::memo) {
                auto editor = kit_.open_editor(screen.memo_frame, screen.memo_colour, screen.memo_highlight);
                // The result can be ignored, since a cancelled edit has already restored the memo
                // text. The editor reads from the same script until its F10 or Escape, and the
                // form resumes with the next event.
                editor->edit(f->memo_text);
                break;
            }
            [[fallthrough]];
        case script_key::tab:
        case script_key::down:
            if (n > 0)
                current = (current + 1) % n;
            break;
        case script_key::up:
        case script_key::back_tab:
            // Adding n first keeps the value from going negative: from field 0 of 3, (0 + 3 - 1) %
            // 3 gives 2.
            if (n > 0)
                current = (current + n - 1) % n;
            break;
        case script_key::page_down:
            if (page + 1 < screen.pages)
                ++page;
            current = first_on(page);
            paged = true;
            break;
        case script_key::page_up:
            if (page > 0)
                --page;
            current = first_on(page);
            paged = true;
            break;
        default:
            break;
        }
        // The page follows the current field, held within the pages the form declares.
        if (n > 0 && !paged)
            page = std::clamp<int>(page_of(current), 0, std::max<int>(screen.pages - 1, 0));
        if (page != was_page)
            show_page(window, screen, page);
    }
}

std::unique_ptr<text_window> scripted_toolkit::open_window(const window_frame& frame, uint8_t colour,
                                                           std::string_view title)
{
    // The window keeps a reference to the toolkit's script, so it must not be used after the
    // toolkit is gone.
    return std::make_unique<scripted_window>(script_, frame, colour, title);
}

std::unique_ptr<list_window> scripted_toolkit::open_list_window(const window_frame& frame, uint8_t colour,
                                                                std::string_view title)
{
    return std::make_unique<scripted_window>(script_, frame, colour, title);
}

std::unique_ptr<text_editor> scripted_toolkit::open_editor(const window_frame& frame, uint8_t colour,
                                                           uint8_t highlight)
{
    // The caller owns the returned editor and may destroy it early, so a separate copy is noted
    // for tests to inspect its frame and colours.
    note_editor(scripted_editor(script_, frame, colour, highlight));
    return std::make_unique<scripted_editor>(script_, frame, colour, highlight);
}
