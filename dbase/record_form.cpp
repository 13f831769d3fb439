/*
 * Turns a layout of keyed lines into a screen of labels and entry fields, then moves one record's
 * bytes to that screen and back. read_layout has to succeed before run does anything: it checks
 * each field against the record and the window and notes its byte range in places_. run then loads
 * the entries, lets the toolkit edit them and stores them only when the form was completed.
 * places_, memo_blocks_ and memo_lengths_ share one index, while screen_field leads from a place
 * to its entry on the screen.
 */
#include "dbase/record_form.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "dbase/dbf_record.h"
#include "dbase/dbf_table.h"
#include "dbase/dbt_memo.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "textui/toolkit.h"

namespace {

// Ten digits hold the largest 32-bit block number, 2147483647.
constexpr std::size_t memo_digits = 10;
constexpr std::size_t title_length = 80;
// Rows beyond this cannot be counted in pages of 16 bits.
constexpr int64_t largest_row = 32000;

// The decimal number after a line's key, as a formatted read takes it
// (0 when none), held to a range that cannot overflow.
int64_t number_after_key(const std::string& line)
{
    // Skips the key character, so the line must not be empty; read_fields passes over empty lines
    // first.
    const char* text = line.c_str() + 1;
    char* end = nullptr;
    long long n = std::strtoll(text, &end, 10);
    if (end == text)
        return 0;
    // The limits leave room for the small offsets that read_fields and end_field add or subtract,
    // and for summing lengths.
    return std::clamp<long long>(n, -1000000000LL, 1000000000LL);
}

std::string without_line_end(std::string_view line)
{
    return std::string(line.substr(0, line.find('\n')));
}

std::string trimmed_right(std::string_view text)
{
    // A text of blanks alone finds no such character and comes back empty.
    std::size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

// A memo field's block number: its decimal digits, 0 when there are none.
int32_t memo_block(std::string_view digits)
{
    int64_t block = 0;
    std::size_t i = 0;
    while (i < digits.size() && digits[i] == ' ')
        ++i;
    bool any = false;
    for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i) {
        block = block * 10 + (digits[i] - '0');
        any = true;
        // Tested after each digit, so the 64-bit value cannot overflow however long the digits
        // run; a number too large counts as no block.
        if (block > INT32_MAX)
            return 0;
    }
    return any ? static_cast<int32_t>(block) : 0;
}

} // namespace

record_form::record_form(dbf_record& record, toolkit& kit, text_window& window)
    : record_(record), kit_(kit), window_(window)
{
}

int16_t record_form::read_layout(file_handle& layout)
{
    // Cleared first, so that a layout refused further down leaves run with nothing to show, even
    // if an earlier layout was ready.
    ready_ = false;
    screen_ = form_screen{};
    places_.clear();
    title_.clear();
    const char* file_name = layout.name_text();
    if (!layout.is_open()) {
        reporter.report(report_code::file_error, "%s is not correctly opened in record_form::read_layout()\n",
                        file_name);
        return 0;
    }
    // read_fields divides by the inner height to count pages, so zero must be ruled out here.
    if (window_.inner_width() < 1 || window_.inner_height() < 1) {
        reporter.report(report_code::bad_input, "%s: the window is too small for a form\n", file_name);
        return 0;
    }
    std::vector<std::string> lines;
    try {
        std::string line;
        while (layout.read_line(line))
            lines.push_back(line);
        if (layout.read_failed())
            return 0;
    } catch (const std::bad_alloc&) {
        reporter.report(report_code::out_of_memory, "Out of memory in record_form::read_layout()");
        return 0;
    }
    // A first line that starts with '0' means no title.
    if (!lines.empty() && !lines[0].empty() && lines[0][0] != '0')
        title_ = without_line_end(lines[0]).substr(0, title_length);
    read_labels(lines);
    if (!read_fields(lines, file_name)) {
        screen_ = form_screen{};
        places_.clear();
        return 0;
    }
    screen_.memo_frame = window_.frame().inset();
    screen_.memo_colour = window_.colour();
    // Either choice differs from the window's own colour, so the highlight stays visible.
    screen_.memo_highlight = window_.colour() == 7 ? 0x70 : 7;
    ready_ = true;
    return 1;
}

void record_form::read_labels(const std::vector<std::string>& lines)
{
    // The label keeps what fits inside the window after its key.
    std::size_t keep = window_.inner_width() > 1 ? static_cast<std::size_t>(window_.inner_width() - 1) : 0;
    int16_t row = 0;
    // Starts at the second line because the first is the title's.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty())
            continue;
        if (line[0] == 'Z')
            break;
        if (line[0] != '|')
            continue;
        std::string cut = line.substr(0, keep);
        // The search begins after the key, so "|Name|" ends at its second bar and gives the label
        // "Name"; without that bar the text runs to the line end or the cut.
        std::size_t end = cut.find('|', 1);
        if (end == std::string::npos)
            end = cut.find('\n');
        std::string text = cut.substr(0, end);
        screen_.labels.push_back({row++, 0, text.size() > 1 ? text.substr(1) : std::string()});
    }
}

// Collects attributes line by line and hands them to end_field when the field is over, which shows
// only at the next 'N' or at the closing '|' or 'Z'. position runs through the record as fields
// are closed, so their order in the layout decides which bytes they get.
int16_t record_form::read_fields(const std::vector<std::string>& lines, const char* file_name)
{
    attributes a;
    std::size_t position = 0;
    int64_t largest = 0;
    bool first_n = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty())
            continue;
        int line_number = static_cast<int>(std::min<std::size_t>(i + 1, INT32_MAX));
        switch (line[0]) {
        case 'N':
            // The first 'N' only opens a field; there is none before it to close.
            if (first_n) {
                first_n = false;
                break;
            }
            if (!end_field(a, position, line_number, file_name))
                return 0;
            // Length, row and column carry over to the next field.
            a.type = 'C';
            // -1 stands for no 'V' line, and end_field then shows the full length.
            a.visible = -1;
            break;
        case 'T':
            a.type = line.size() > 1 ? line[1] : '\n';
            break;
        case 'L':
            a.length = number_after_key(line);
            break;
        case 'C':
            // Layout columns count from 2 and rows from 3: "C2" and "R3" give column 0 and row 0.
            a.column = number_after_key(line) - 2;
            break;
        case 'R':
            a.row = number_after_key(line) - 3;
            largest = std::max(largest, a.row);
            break;
        case 'V':
            a.visible = number_after_key(line);
            break;
        case '|':
        case 'Z':
            // Closes the last field, which has no 'N' after it.
            if (!end_field(a, position, line_number, file_name))
                return 0;
            // Rows count from 0, so with an inner height of 20 row 45 gives 45 / 20 + 1 = 3 pages.
            // The limit on the row keeps the result within 16 bits.
            screen_.pages =
                static_cast<int16_t>(std::min<int64_t>(largest, largest_row) / window_.inner_height() + 1);
            return 1;
        default:
            break;
        }
    }
    reporter.report(report_code::bad_input, "%s: no \"|\" or \"Z\" line ends the field definitions\n", file_name);
    return 0;
}

// Checks one finished field and adds its place and, if it has any length, its screen entry.
// Nothing is added before the checks are passed; position then moves past the field's bytes.
int16_t record_form::end_field(const attributes& a, std::size_t& position, int line_number, const char* file_name)
{
    int field_number = static_cast<int>(places_.size()) + 1;
    bool memo = a.type == 'M';
    std::size_t record_bytes = record_.data().size();
    // A memo field takes its ten digits in the record whatever its 'L' line says.
    int64_t length = memo ? static_cast<int64_t>(memo_digits) : a.length;
    if (a.row < 0 || a.column < 0 || a.row > largest_row) {
        // The offsets are added back so that the message shows the numbers as the layout has them.
        reporter.report(report_code::bad_input, "%s:%d: field %d has row %lld and column %lld, outside the form\n",
                        file_name, line_number, field_number, static_cast<long long>(a.row + 3),
                        static_cast<long long>(a.column + 2));
        return 0;
    }
    // The subtraction is unsigned and must not wrap, hence the min. With 40 record bytes and
    // position 35, a length of 5 fits and 6 is refused.
    if (length < 0 || static_cast<uint64_t>(length) > record_bytes - std::min(position, record_bytes)) {
        reporter.report(report_code::bad_input,
                        "%s:%d: field %d of %lld bytes at byte %zu runs past the record's %zu bytes\n", file_name,
                        line_number, field_number, static_cast<long long>(length), position + 1, record_bytes);
        return 0;
    }
    if (memo && record_.table().memo_file() == nullptr) {
        reporter.report(report_code::bad_input, "%s:%d: field %d is a memo field but the table has no memo file\n",
                        file_name, line_number, field_number);
        return 0;
    }
    // The visible width is held inside the window's right border.
    int64_t visible = a.visible == -1 ? length : a.visible;
    // With a frame from 0 to 79 and column 10, 66 characters remain.
    int64_t room = static_cast<int64_t>(window_.frame().right) - window_.frame().left - a.column - 3;
    visible = std::min(visible, room);
    if (memo)
        visible = std::min<int64_t>(visible, static_cast<int64_t>(memo_digits));
    // A field of length 0 is exempt: it gets a place but no entry, and load and store skip it by
    // its screen_field of -1.
    if (length > 0 && visible < 1) {
        reporter.report(report_code::bad_input, "%s:%d: field %d at column %lld does not fit the window\n",
                        file_name, line_number, field_number, static_cast<long long>(a.column + 2));
        return 0;
    }
    field_place place{memo ? field_kind::memo : field_kind::text, position, static_cast<std::size_t>(length), -1};
    if (length > 0) {
        entry_field f;
        f.kind = place.kind;
        f.row = static_cast<int16_t>(a.row);
        f.column = static_cast<int16_t>(a.column);
        f.width = static_cast<int16_t>(visible);
        f.length = static_cast<int16_t>(std::min<int64_t>(length, INT16_MAX));
        // Taken before the push, when the size is the index the new entry will have.
        place.screen_field = static_cast<int32_t>(screen_.fields.size());
        screen_.fields.push_back(std::move(f));
    }
    places_.push_back(place);
    position += static_cast<std::size_t>(length);
    return 1;
}

void record_form::load_from_record()
{
    std::string_view data(record_.data().data(), record_.data().size());
    dbt_memo* memo = record_.table().memo_file();
    // Reset on each run; a block left at 0 makes save_text put a new text into new blocks.
    memo_blocks_.assign(places_.size(), 0);
    memo_lengths_.assign(places_.size(), 0);
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const field_place& p = places_[i];
        if (p.screen_field < 0)
            continue;
        entry_field& f = screen_.fields[static_cast<std::size_t>(p.screen_field)];
        std::string_view bytes = data.substr(p.position, p.length);
        if (p.kind == field_kind::text) {
            f.text = trimmed_right(bytes);
            continue;
        }
        // The entry itself shows the raw digits; the text they lead to goes into memo_text.
        f.text = std::string(bytes);
        f.memo_text.clear();
        int32_t block = memo_block(bytes);
        if (block > 0 && memo) {
            if (std::optional<std::string> text = memo->read_text(block)) {
                memo_blocks_[i] = block;
                // save_text needs this length later to tell whether the edited text still fits its
                // blocks.
                memo_lengths_[i] = text->size();
                f.memo_text = std::move(*text);
            }
        }
    }
}

int16_t record_form::store_into_record()
{
    std::span<char> data = record_.data();
    dbt_memo* memo = record_.table().memo_file();
    int16_t result = 1;
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const field_place& p = places_[i];
        if (p.screen_field < 0)
            continue;
        const entry_field& f = screen_.fields[static_cast<std::size_t>(p.screen_field)];
        std::span<char> target = data.subspan(p.position, p.length);
        if (p.kind == field_kind::text) {
            // Blanked first, so that a shorter text leaves none of the old characters behind it.
            std::fill(target.begin(), target.end(), ' ');
            std::size_t n = std::min(f.text.size(), target.size());
            std::copy_n(f.text.begin(), n, target.begin());
            continue;
        }
        // Stays 0 for an emptied memo, which writes ten zeros into the field.
        int32_t block = 0;
        if (!f.memo_text.empty()) {
            block = memo ? memo->save_text(memo_blocks_[i], memo_lengths_[i], f.memo_text) : 0;
            if (block == 0) {
                // The field keeps its old block, so the record loses nothing.
                reporter.report(report_code::file_error, "Could not save the memo text of field %zu\n", i + 1);
                // The remaining fields are still stored; only the result tells of the failure.
                result = 0;
                continue;
            }
        }
        char digits[16];
        // Padded with zeros to ten digits, so block 12 becomes "0000000012"; the copy leaves out
        // the closing NUL and fills the field exactly.
        std::snprintf(digits, sizeof digits, "%010ld", static_cast<long>(block));
        std::copy_n(digits, memo_digits, target.begin());
    }
    return result;
}

int16_t record_form::run()
{
    if (!ready_)
        return 0;
    load_from_record();
    window_.set_title(title_);
    // An abandoned form returns here, before the record or the memo file has been changed.
    if (kit_.forms().run(window_, screen_) != form_ending::completed)
        return 0;
    return store_into_record();
}
