/*
 * Draws windows, pick lists, forms and a memo editor on a terminal with curses, and turns keys
 * into edits. open_ncurses_toolkit() starts curses and returns the toolkit that opens everything
 * else; its destructor ends curses, so windows must be closed before it goes. Open windows are
 * kept in a shared list, and closing a window or an editor repaints that list from oldest to
 * newest to show what was covered. The form runner draws a page, lets a text field consume keys
 * until one it does not handle, and acts on that key.
 */
#include "textui/ncurses_toolkit.h"

#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "textui/visible_text.h"

namespace {

// Escape has no KEY_ name in curses; it arrives as the plain byte.
constexpr int key_escape = 27;
// How many failed reads in a row mean the terminal is gone.
constexpr int dead_terminal_reads = 64;

// Because of nonl() the Enter key arrives as CR; LF and the keypad's Enter count as well.
bool is_enter(int k)
{
    return k == '\n' || k == '\r' || k == KEY_ENTER;
}

// Terminals differ in what Backspace sends: the curses key code, DEL (127) or BS (8).
bool is_backspace(int k)
{
    return k == KEY_BACKSPACE || k == 127 || k == 8;
}

// Colour byte to an attribute: a light background shows inverse.
attr_t attribute_of(uint8_t colour)
{
    // Any background bit is enough: 7 gives normal text, 0x70 and 0x17 give inverse.
    return (colour & 0x70) != 0 ? A_REVERSE : A_NORMAL;
}

// Reads a key; ERR only once the terminal has stopped answering.
int read_key(WINDOW* w)
{
    // The reads block, so ERR does not mean that no key was pressed. A passing failure is retried;
    // 64 in a row are taken as a lost terminal, which keeps callers from looping forever.
    for (int failures = 0; failures < dead_terminal_reads; ++failures) {
        int k = wgetch(w);
        if (k != ERR)
            return k;
    }
    return ERR;
}

// Writes exactly one cell per byte, which the cursor arithmetic of all the editors relies on. The
// casts through unsigned char keep a high byte from being sign-extended into the attribute bits.
void put_cell(WINDOW* w, char ch, attr_t extra)
{
    visible_cell cell = visible_byte(static_cast<unsigned char>(ch));
    waddch(w, static_cast<chtype>(static_cast<unsigned char>(cell.shown)) | extra | (cell.marked ? A_REVERSE : 0));
}

// Writes at the current cursor, so callers move first. `limit` counts bytes, which are also cells.
void put_text(WINDOW* w, std::string_view text, std::size_t limit, attr_t extra = A_NORMAL)
{
    for (std::size_t i = 0; i < text.size() && i < limit; ++i)
        put_cell(w, text[i], extra);
}

class curses_window;
// The windows open now, oldest first, so that closing one can show again
// what it covered.
std::vector<curses_window*> open_windows;
// Declared ahead because the window's destructor calls it; its body needs the complete class.
void redraw_open_windows();

// Serves as both text window and list window. `border_` covers the whole frame and `inner_` is the
// area inside it; either may be null when curses could not create it, and the methods then do
// nothing or return early.
class curses_window : public list_window {
public:
    curses_window(const window_frame& frame, uint8_t colour, std::string_view title)
        : frame_(frame), colour_(colour), title_(title)
    {
        // Frame edges are inclusive, so rows 0 to 3 give 4 rows, 2 of them inside. The minimum of
        // 3 leaves one cell within the border.
        int h = std::max(frame.bottom - frame.top + 1, 3);
        int w = std::max(frame.right - frame.left + 1, 3);
        border_ = newwin(h, w, frame.top, frame.left);
        // A derived window shares its parent's cells and is placed relative to it, here one cell
        // in from the corner.
        if (border_)
            inner_ = derwin(border_, h - 2, w - 2, 1, 1);
        if (inner_) {
            // Without keypad() the arrow and function keys would arrive as raw escape sequences,
            // whose first byte reads as Escape.
            keypad(inner_, TRUE);
            scrollok(inner_, TRUE);
            // Set before the first clear(), since erasing fills the window with this background.
            wbkgdset(inner_, ' ' | attribute_of(colour));
            wbkgdset(border_, ' ' | attribute_of(colour));
        }
        draw_border();
        clear();
        open_windows.push_back(this);
    }
    ~curses_window() override
    {
        // Taken off the list first, so that the repaint below cannot reach the deleted windows.
        std::erase(open_windows, this);
        // curses requires a derived window to be deleted before its parent.
        if (inner_)
            delwin(inner_);
        if (border_) {
            // Blanks the area in the pending screen only; the doupdate() in redraw_open_windows()
            // sends this and the uncovered windows together.
            werase(border_);
            wnoutrefresh(border_);
            delwin(border_);
        }
        redraw_open_windows();
    }
    // Puts the window back on the screen after something covered it.
    void redraw()
    {
        if (border_) {
            // wnoutrefresh() copies only lines marked as changed. Nothing in this window changed
            // while it was covered, so every line has to be marked.
            touchwin(border_);
            wnoutrefresh(border_);
        }
        if (inner_) {
            touchwin(inner_);
            wnoutrefresh(inner_);
        }
    }

    void clear() override
    {
        if (!inner_)
            return;
        werase(inner_);
        wmove(inner_, 0, 0);
        wrefresh(inner_);
    }
    void write(std::string_view text) override
    {
        if (!inner_)
            return;
        // A newline goes to curses unconverted, to move down and scroll on the last row;
        // put_cell() would show it as a visible character.
        for (char ch : text) {
            if (ch == '\n')
                waddch(inner_, '\n');
            else
                put_cell(inner_, ch, A_NORMAL);
        }
        wrefresh(inner_);
    }
    void set_title(std::string_view title) override
    {
        title_ = title;
        draw_border();
    }
    const window_frame& frame() const override { return frame_; }
    uint8_t colour() const override { return colour_; }
    line_input read_line(std::size_t max_length, line_history* history) override;
    int32_t pick(const std::vector<std::string>& entries, int32_t selected) override;

    WINDOW* inner() const { return inner_; }

private:
    void draw_border()
    {
        if (!border_)
            return;
        // Redrawing the whole edge also wipes a longer earlier title.
        box(border_, 0, 0);
        int w = getmaxx(border_);
        // Two corners and a space on either side of the title take 4 columns.
        std::size_t room = w > 4 ? static_cast<std::size_t>(w - 4) : 0;
        std::string shown = title_.substr(0, room);
        if (!shown.empty()) {
            // Centres the title with its two spaces: "Locus" in 80 columns starts at (80 - 5 - 2)
            // / 2 = 36, with the text itself from 37.
            wmove(border_, 0, (w - static_cast<int>(shown.size()) - 2) / 2);
            waddch(border_, ' ');
            put_text(border_, shown, room);
            waddch(border_, ' ');
        }
        wrefresh(border_);
    }

    window_frame frame_;
    uint8_t colour_;
    std::string title_;
    WINDOW* border_ = nullptr;
    WINDOW* inner_ = nullptr;
};

// The bare screen goes first to blank what a closed window left, then the windows in opening
// order, so later ones lie on top. Only doupdate() writes to the terminal, once for all of them.
void redraw_open_windows()
{
    touchwin(stdscr);
    wnoutrefresh(stdscr);
    for (curses_window* w : open_windows)
        w->redraw();
    doupdate();
}

// Edits one line in place, starting where the cursor stands, so text printed before it stays as a
// prompt. A cancelled line still carries what was typed; callers must look at the ending.
line_input curses_window::read_line(std::size_t max_length, line_history* history)
{
    line_input result;
    if (!inner_)
        return result;
    int y0 = getcury(inner_);
    int x0 = getcurx(inner_);
    // One column is held back so that a full line does not wrap to the next row or scroll the
    // window.
    int room = std::max(getmaxx(inner_) - x0 - 1, 1);
    std::string& line = result.line;
    std::size_t at = 0;
    // Position in the history, from 0 for the oldest entry to size() for the new line below the
    // newest.
    std::size_t recalled = history ? history->size() : 0;
    curs_set(1);
    for (;;) {
        // Show the part of the line around the cursor that fits.
        std::size_t first = at >= static_cast<std::size_t>(room) ? at - static_cast<std::size_t>(room) + 1 : 0;
        wmove(inner_, y0, x0);
        // Clears what a longer line left behind after a deletion or a recall.
        wclrtoeol(inner_);
        put_text(inner_, std::string_view(line).substr(first), static_cast<std::size_t>(room));
        // With room for 8 and the cursor at 10, the text is shown from 3 and the cursor stands at
        // column x0 + 7.
        wmove(inner_, y0, x0 + static_cast<int>(at - first));
        wrefresh(inner_);
        int k = read_key(inner_);
        if (k == ERR || k == key_escape) {
            result.ending = line_ending::cancelled;
            break;
        }
        if (is_enter(k)) {
            result.ending = line_ending::accepted;
            if (history)
                history->add(line);
            break;
        }
        if (is_backspace(k)) {
            if (at > 0)
                line.erase(--at, 1);
        } else if (k == KEY_DC) {
            if (at < line.size())
                line.erase(at, 1);
        } else if (k == KEY_LEFT) {
            at -= at > 0 ? 1 : 0;
        } else if (k == KEY_RIGHT) {
            at += at < line.size() ? 1 : 0;
        } else if (k == KEY_HOME) {
            at = 0;
        } else if (k == KEY_END) {
            at = line.size();
        } else if (history && k == KEY_UP && recalled > 0) {
            // Copies the entry, so editing the recalled line leaves the history as it was.
            line = history->at(--recalled);
            at = line.size();
        } else if (history && k == KEY_DOWN && recalled < history->size()) {
            ++recalled;
            // Stepping down past the newest entry gives an empty line, not the text typed before
            // the recall.
            line = recalled < history->size() ? history->at(recalled) : std::string();
            at = line.size();
        } else if (k >= 0x20 && k < 0x7F) {
            if (line.size() < max_length)
                line.insert(at++, 1, static_cast<char>(k));
        } else if (k >= KEY_MIN) {
            // Function keys and other special keys hand control back to the caller. So do Up and
            // Down when there is no history or no further entry in that direction.
            result.ending = line_ending::other;
            break;
        }
    }
    wmove(inner_, y0, 0);
    waddch(inner_, '\n');
    curs_set(0);
    return result;
}

// Counts entries from 1 on the way in and out, so 0 is free to mean cancelled, nothing to pick or
// no window. `selected` is clamped into range.
int32_t curses_window::pick(const std::vector<std::string>& entries, int32_t selected)
{
    if (!inner_ || entries.empty())
        return 0;
    int32_t n = static_cast<int32_t>(entries.size());
    int32_t at = std::clamp<int32_t>(selected, 1, n) - 1;
    int32_t page = std::max(getmaxy(inner_), 1);
    int32_t width = getmaxx(inner_);
    int32_t top = 0;
    for (;;) {
        if (at < top)
            top = at;
        // Scrolls just far enough: with 9 rows and entry 12 chosen, `top` becomes 4 and the choice
        // sits on the last row.
        if (at >= top + page)
            top = at - page + 1;
        werase(inner_);
        for (int32_t r = 0; r < page && top + r < n; ++r) {
            wmove(inner_, r, 0);
            attr_t a = top + r == at ? A_REVERSE : A_NORMAL;
            if (a)
                wattron(inner_, a);
            const std::string& e = entries[static_cast<std::size_t>(top + r)];
            put_text(inner_, e, static_cast<std::size_t>(width));
            for (int32_t c =
                     static_cast<int32_t>(std::min<std::size_t>(e.size(), static_cast<std::size_t>(width)));
                 c < width; ++c)
                waddch(inner_, ' ');
            if (a)
                wattroff(inner_, a);
        }
        wrefresh(inner_);
        int k = read_key(inner_);
        if (k == ERR || k == key_escape)
            return 0;
        if (is_enter(k))
            return at + 1;
        if (k == KEY_UP)
            at = std::max(at - 1, 0);
        else if (k == KEY_DOWN)
            at = std::min(at + 1, n - 1);
        else if (k == KEY_PPAGE)
            at = std::max(at - page, 0);
        else if (k == KEY_NPAGE)
            at = std::min(at + page, n - 1);
        else if (k == KEY_HOME)
            at = 0;
        else if (k == KEY_END)
            at = n - 1;
    }
}

// Holds only the frame and colours; the curses window exists just for the length of one edit()
// call.
class curses_editor : public text_editor {
public:
    curses_editor(const window_frame& frame, uint8_t colour, uint8_t highlight)
        : frame_(frame), colour_(colour), highlight_(highlight)
    {
    }
    editor_ending edit(std::string& text) override;

private:
    window_frame frame_;
    uint8_t colour_;
    uint8_t highlight_;
};

// Gives one line more than there are LFs, so empty text yields one empty line and "a\n" yields "a"
// and "". The editor relies on the result never being empty.
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (;;) {
        std::size_t lf = text.find('\n', from);
        lines.push_back(text.substr(from, lf == std::string::npos ? std::string::npos : lf - from));
        if (lf == std::string::npos)
            return lines;
        from = lf + 1;
    }
}

// The exact inverse of split_lines(): an LF goes between lines only, so unedited text comes back
// byte for byte.
std::string join_lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    return text;
}

// Works on a split copy of the text. Only F10 writes it back; Escape or a lost terminal leaves the
// caller's text as it was.
editor_ending curses_editor::edit(std::string& text)
{
    int h = std::max(frame_.bottom - frame_.top + 1, 1);
    int w = std::max(frame_.right - frame_.left + 1, 1);
    WINDOW* win = newwin(h, w, frame_.top, frame_.left);
    if (!win)
        return editor_ending::cancelled;
    // Scrolling stays off for this window, so a line that fills the bottom right cell does not
    // shift the page.
    keypad(win, TRUE);
    wbkgdset(win, ' ' | attribute_of(colour_));
    std::vector<std::string> lines = split_lines(text);
    // `row` and `col` are the cursor in the text, `top` and `left` the first line and column
    // shown. At the start of each round `row` is a valid line and `col` is at most that line's
    // length.
    std::size_t row = 0, col = 0, top = 0, left = 0;
    editor_ending ending = editor_ending::cancelled;
    curs_set(1);
    for (;;) {
        if (row < top)
            top = row;
        if (row >= top + static_cast<std::size_t>(h))
            top = row - static_cast<std::size_t>(h) + 1;
        // All lines shift sideways together with the cursor's: at width 60 and column 70, `left`
        // is 11 and the cursor stands at screen column 59. Lines shorter than `left` show as
        // empty.
        left = col >= static_cast<std::size_t>(w) ? col - static_cast<std::size_t>(w) + 1 : 0;
        werase(win);
        for (int r = 0; r < h && top + static_cast<std::size_t>(r) < lines.size(); ++r) {
            std::size_t i = top + static_cast<std::size_t>(r);
            attr_t mark = i == row ? attribute_of(highlight_) : A_NORMAL;
            wmove(win, r, 0);
            std::string_view l = lines[i];
            put_text(win, l.size() > left ? l.substr(left) : std::string_view(), static_cast<std::size_t>(w),
                     mark);
        }
        wmove(win, static_cast<int>(row - top), static_cast<int>(col - left));
        wrefresh(win);
        int k = read_key(win);
        std::string& line = lines[row];
        if (k == ERR || k == key_escape)
            break;
        if (k == KEY_F(10)) {
            text = join_lines(lines);
            ending = editor_ending::kept;
            break;
        }
        if (is_enter(k)) {
            // The tail is copied before the cut. The insert may move the whole vector, so `line`
            // must not be used after it.
            std::string tail = line.substr(col);
            line.erase(col);
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(row) + 1, tail);
            ++row;
            col = 0;
        } else if (is_backspace(k)) {
            if (col > 0) {
                line.erase(--col, 1);
            } else if (row > 0) {
                // The join point is noted before appending: Backspace at the start of "cd" below
                // "ab" gives "abcd" with the cursor at 2.
                col = lines[row - 1].size();
                lines[row - 1] += line;
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(row));
                --row;
            }
        } else if (k == KEY_DC) {
            if (col < line.size()) {
                line.erase(col, 1);
            } else if (row + 1 < lines.size()) {
                // The next line is appended before it is erased, while its text still exists.
                line += lines[row + 1];
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(row) + 1);
            }
        } else if (k == KEY_LEFT) {
            col -= col > 0 ? 1 : 0;
        } else if (k == KEY_RIGHT) {
            col += col < line.size() ? 1 : 0;
        } else if (k == KEY_UP || k == KEY_PPAGE) {
            std::size_t step = k == KEY_UP ? 1 : static_cast<std::size_t>(h);
            // Compares before subtracting because `row` is unsigned and would wrap around below 0.
            row = row > step ? row - step : 0;
        } else if (k == KEY_DOWN || k == KEY_NPAGE) {
            std::size_t step = k == KEY_DOWN ? 1 : static_cast<std::size_t>(h);
            row = std::min(row + step, lines.size() - 1);
        } else if (k == KEY_HOME) {
            col = 0;
        } else if (k == KEY_END) {
            col = line.size();
        } else if (k == '\t' || (k >= 0x20 && k < 0x7F)) {
            // A tab is stored as it is but drawn as one cell, which keeps text columns and screen
            // columns in step.
            lines[row].insert(col++, 1, static_cast<char>(k));
        }
        // Moving up or down can land on a shorter line; this brings the cursor back to its end, so
        // the next substr(), erase() or insert() stays in range.
        col = std::min(col, lines[row].size());
    }
    curs_set(0);
    werase(win);
    wnoutrefresh(win);
    delwin(win);
    // The editor is not in the list of open windows, so this repaint puts back what it covered.
    redraw_open_windows();
    return ending;
}

class curses_toolkit;

// Keeps the toolkit by reference to open an editor for memo fields; the toolkit owns this runner
// and so outlives it.
class curses_form_runner : public form_runner {
public:
    explicit curses_form_runner(toolkit& kit) : kit_(kit) {}
    form_ending run(text_window& window, form_screen& screen) override;

private:
    toolkit& kit_;
};

// Draws one page without refreshing, which is left to the caller's next step. Form rows run across
// pages: with 5 rows to a page, row 13 is row 3 of page 2, counting pages from 0.
void draw_page(WINDOW* w, const form_screen& screen, int page, int h, int current)
{
    werase(w);
    for (const form_label& l : screen.labels) {
        if (l.row / h != page)
            continue;
        wmove(w, l.row % h, l.column);
        put_text(w, l.text, static_cast<std::size_t>(std::max(getmaxx(w) - l.column, 0)));
    }
    for (std::size_t i = 0; i < screen.fields.size(); ++i) {
        const entry_field& f = screen.fields[i];
        if (f.row / h != page)
            continue;
        wmove(w, f.row % h, f.column);
        attr_t a = static_cast<int>(i) == current ? A_REVERSE : A_UNDERLINE;
        std::size_t width = static_cast<std::size_t>(std::max<int>(f.width, 0));
        std::string shown = f.text.substr(0, width);
        // Padded to the full width so that the underline or inverse marks the whole field, even an
        // empty one.
        shown.resize(width, ' ');
        put_text(w, shown, width, a);
    }
}

// Edits a text field in place; the key that ended the editing.
int edit_field(WINDOW* w, entry_field& f, int h)
{
    // Editing starts at the end of the text. Changes go straight into `f.text` and stay there even
    // if the form is then abandoned, so the caller has to check the form's ending.
    std::size_t at = f.text.size();
    std::size_t width = static_cast<std::size_t>(std::max<int>(f.width, 1));
    std::size_t length = static_cast<std::size_t>(std::max<int>(f.length, 0));
    for (;;) {
        // In a field 8 wide with the cursor at 8, the text is shown from 1 and the cursor stands
        // in the last column.
        std::size_t first = at >= width ? at - width + 1 : 0;
        wmove(w, f.row % h, f.column);
        std::string shown = f.text.substr(first, width);
        shown.resize(width, ' ');
        put_text(w, shown, width, A_REVERSE);
        wmove(w, f.row % h, f.column + static_cast<int>(at - first));
        wrefresh(w);
        int k = read_key(w);
        if (is_backspace(k)) {
            if (at > 0)
                f.text.erase(--at, 1);
        } else if (k == KEY_DC) {
            if (at < f.text.size())
                f.text.erase(at, 1);
        } else if (k == KEY_LEFT) {
            at -= at > 0 ? 1 : 0;
        } else if (k == KEY_RIGHT) {
            at += at < f.text.size() ? 1 : 0;
        } else if (k == KEY_HOME) {
            at = 0;
        } else if (k == KEY_END) {
            at = f.text.size();
        } else if (k >= 0x20 && k < 0x7F) {
            // Text already longer than `length` is kept and can be shortened, but takes no more
            // characters.
            if (f.text.size() < length)
                f.text.insert(at++, 1, static_cast<char>(k));
        } else {
            // Whatever is not an edit ends the field, ERR and Escape included; the form decides
            // what it means.
            return k;
        }
    }
}

form_ending curses_form_runner::run(text_window& window, form_screen& screen)
{
    // Drawing needs the curses window inside, so a window of another toolkit ends the form as
    // abandoned.
    auto* cw = dynamic_cast<curses_window*>(&window);
    if (!cw || !cw->inner())
        return form_ending::abandoned;
    WINDOW* w = cw->inner();
    // At least 1, because every page calculation divides by it.
    int h = std::max<int>(window.inner_height(), 1);
    int n = static_cast<int>(screen.fields.size());
    int pages = std::max<int>(screen.pages, 1);
    int current = 0;
    int page = n > 0 ? std::min(screen.fields[0].row / h, pages - 1) : 0;
    curs_set(1);
    form_ending ending = form_ending::abandoned;
    for (;;) {
        // Redrawn each round so that the field just left loses its highlight and shows its start
        // again.
        draw_page(w, screen, page, h, current);
        int k;
        entry_field* f = n > 0 ? &screen.fields[static_cast<std::size_t>(current)] : nullptr;
        // Only a text field on the shown page edits in place. On a memo field, or a page without
        // the current field, the key is read here instead.
        if (f && f->kind == field_kind::text && f->row / h == page) {
            k = edit_field(w, *f, h);
        } else {
            if (f && f->row / h == page)
                wmove(w, f->row % h, f->column);
            wrefresh(w);
            k = read_key(w);
        }
        if (k == ERR || k == key_escape)
            break;
        if (k == KEY_F(10)) {
            ending = form_ending::completed;
            break;
        }
        bool paged = false;
        if (is_enter(k) && f && f->kind == field_kind::memo) {
            auto editor = kit_.open_editor(screen.memo_frame, screen.memo_colour, screen.memo_highlight);
            // The editor's ending can be ignored because `memo_text` changes only when the user
            // keeps the text.
            editor->edit(f->memo_text);
            // The block number shown stays until the form stores the text.
        } else if (n > 0 && (is_enter(k) || k == '\t' || k == KEY_DOWN)) {
            current = (current + 1) % n;
        } else if (n > 0 && (k == KEY_UP || k == KEY_BTAB)) {
            // Adding `n` keeps the value from going negative: from field 0 of 3 this gives 2.
            current = (current + n - 1) % n;
        } else if (k == KEY_NPAGE || k == KEY_PPAGE) {
            page = k == KEY_NPAGE ? std::min(page + 1, pages - 1) : std::max(page - 1, 0);
            // The first field in list order on the new page becomes current; a page with labels
            // only leaves `current` where it was.
            for (int i = 0; i < n; ++i)
                if (screen.fields[static_cast<std::size_t>(i)].row / h == page) {
                    current = i;
                    break;
                }
            // Without this the step below would jump straight back from a page that holds no
            // fields to the current field's page.
            paged = true;
        }
        if (n > 0 && !paged)
            page = std::clamp(screen.fields[static_cast<std::size_t>(current)].row / h, 0, pages - 1);
    }
    curs_set(0);
    return ending;
}

class curses_toolkit : public toolkit {
public:
    // `forms_` only stores the reference, so passing the toolkit while it is still being built
    // does no harm.
    explicit curses_toolkit(SCREEN* screen) : forms_(*this), screen_(screen) {}
    ~curses_toolkit() override
    {
        // endwin() gives the terminal its normal modes back and has to come before the screen is
        // freed.
        endwin();
        delscreen(screen_);
    }

    std::unique_ptr<text_window> open_window(const window_frame& frame, uint8_t colour,
                                             std::string_view title) override
    {
        return std::make_unique<curses_window>(frame, colour, title);
    }
    std::unique_ptr<list_window> open_list_window(const window_frame& frame, uint8_t colour,
                                                  std::string_view title) override
    {
        return std::make_unique<curses_window>(frame, colour, title);
    }
    std::unique_ptr<text_editor> open_editor(const window_frame& frame, uint8_t colour, uint8_t highlight) override
    {
        return std::make_unique<curses_editor>(frame, colour, highlight);
    }
    form_runner& forms() override { return forms_; }
    window_frame screen() const override
    {
        // Edges are inclusive: a terminal of 80 by 24 gives {0, 0, 79, 23}.
        return {0, 0, static_cast<int16_t>(COLS - 1), static_cast<int16_t>(LINES - 1)};
    }

private:
    curses_form_runner forms_;
    SCREEN* screen_;
};

} // namespace

std::unique_ptr<toolkit> open_ncurses_toolkit()
{
    // With input or output redirected there is no terminal to draw on, and the caller gets null.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return nullptr;
    // newterm() returns null on failure, where initscr() would end the program.
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr)
        return nullptr;
    // Keys arrive one by one without waiting for Enter, and are not echoed, since the editors draw
    // the text themselves.
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    // Waits only 50 ms after an Escape byte to see whether it begins a function key, so the Escape
    // key answers quickly.
    set_escdelay(50);
    // Hidden by default; line input, the editor and forms turn the cursor on when they start.
    curs_set(0);
    refresh();
    try {
        return std::make_unique<curses_toolkit>(screen);
    } catch (const std::bad_alloc&) {
        // No toolkit exists whose destructor would do this. Ending curses first also lets the
        // handler's message appear on the normal screen.
        endwin();
        delscreen(screen);
        out_of_memory("open_ncurses_toolkit()");
        return nullptr;
    }
}
