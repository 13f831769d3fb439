/*
 * A form layout is read over one record of a small table, the form is driven by scripted keys, and
 * the record bytes, memo file, shown pages and reported messages are compared with exact values.
 * The fixture opens a fresh memo file and table for each test; a test then fills the record, calls
 * read() to build window and form, queues its keys and calls run(). Keys must be queued before
 * run(), which takes its input from the toolkit's script.
 */
#include "dbase/record_form.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbase/dbf_record.h"
#include "dbase/dbf_table.h"
#include "dbase/dbt_memo.h"
#include "dbase_test_files.h"
#include "tests/reporter_capture.h"
#include "textui/scripted_toolkit.h"

namespace {

// NAME (8) and AGE (3) as text fields, then a memo field: 1 + 21 bytes.
const std::string good_layout =
    "Person record\n"
    "N\nTC\nL8\nC12\nR3\nV6\n"
    "N\nTC\nL3\nC12\nR4\n"
    "N\nTM\nC12\nR6\n"
    "|Name|the rest is no label\n"
    "|Age\r\n"
    "|\n"
    "|Notes\n"
    "Z\n"
    "|after the end\n";

// Its address is a template argument of push_to, so it needs static storage and cannot be a
// fixture member. All tests share it, which is why SetUp clears it.
std::vector<std::string> captured;

class RecordForm : public dbase_files {
protected:
    test_reports::reporting reports_{test_reports::push_to<&captured>};
    void SetUp() override
    {
        dbase_files::SetUp();
        captured.clear();
        open(memo_file, "t.dbt", true);
        memo = std::make_unique<dbt_memo>(memo_file);
        open(data_file, "t.dbf", true);
        make_table(memo.get());
    }
    void TearDown() override { dbase_files::TearDown(); }
    void make_table(dbt_memo* m)
    {
        // The record is built on the table, so it has to go before the next line destroys the old
        // table.
        record.reset();
        table = std::make_unique<dbf_table>(data_file, 3, m);
        table->add_field("name", 'C', 8);
        table->add_field("age", 'C', 3);
        table->add_field("note", 'M', 10);
        table->write_header();
        record = std::make_unique<dbf_record>(*table);
    }
    std::string data() const { return {record->data().data(), record->data().size()}; }
    // There is no length check: bytes must not be longer than the record's data, which is 8 + 3 +
    // 10 = 21 bytes here.
    void set_data(const std::string& bytes) { std::copy(bytes.begin(), bytes.end(), record->data().begin()); }

    // Reads `layout` into a form over `window`; the form's result.
    int16_t read(const std::string& layout, window_frame frame = {0, 0, 40, 4}, uint8_t colour = 7)
    {
        window = std::make_unique<scripted_window>(kit.input(), frame, colour, "");
        form = std::make_unique<record_form>(*record, kit, *window);
        file_handle f;
        EXPECT_EQ(f.open(write("form.lay", layout), "rb"), 1);
        return form->read_layout(f);
    }

    // Members are destroyed in reverse order, so the form goes before the window, record and
    // toolkit it was built on, and the table before the memo and files. Keep that order when
    // adding members.
    scripted_toolkit kit;
    file_handle memo_file;
    file_handle data_file;
    std::unique_ptr<dbt_memo> memo;
    std::unique_ptr<dbf_table> table;
    std::unique_ptr<dbf_record> record;
    std::unique_ptr<scripted_window> window;
    std::unique_ptr<record_form> form;
};

TEST_F(RecordForm, LayoutGivesTitleLabelsFieldsAndPages)
{
    ASSERT_EQ(read(good_layout), 1);
    EXPECT_EQ(form->title(), "Person record");
    const form_screen& s = form->screen();
    // Each label line takes the next row, even an empty one, so "Notes" lands on row 3.
    ASSERT_EQ(s.labels.size(), 4u) << "label lines after Z are not read";
    EXPECT_EQ(s.labels[0].text, "Name");
    EXPECT_EQ(s.labels[1].text, "Age") << "the carriage return before the line feed is dropped";
    EXPECT_EQ(s.labels[2].text, "");
    EXPECT_EQ(s.labels[3].text, "Notes");
    EXPECT_EQ(s.labels[3].row, 3);

    // The first cell inside the form is C2 and R3 in the layout, so C12 and R3 become column 10
    // and row 0, and R6 becomes row 3. The position is the field's offset in the record data
    // without the leading byte: 0, then 0 + 8, then 8 + 3 = 11.
    struct expected_field {
        field_kind kind;
        int row, column, width, length;
        std::size_t position;
    } expected[] = {
        {field_kind::text, 0, 10, 6, 8, 0},
        {field_kind::text, 1, 10, 3, 3, 8},    // no V line: the visible width is the length
        {field_kind::memo, 3, 10, 10, 10, 11}, // length and width of the block number
    };
    ASSERT_EQ(s.fields.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& e = expected[i];
        EXPECT_EQ(s.fields[i].kind, e.kind) << i;
        EXPECT_EQ(s.fields[i].row, e.row) << i;
        EXPECT_EQ(s.fields[i].column, e.column) << i;
        EXPECT_EQ(s.fields[i].width, e.width) << i;
        EXPECT_EQ(s.fields[i].length, e.length) << i;
        EXPECT_EQ(form->places()[i].position, e.position) << i;
    }
    // A frame from 0 to 4 leaves three rows between its borders: rows 0 to 2 make the first page
    // and row 3 starts the second.
    EXPECT_EQ(form->pages(), 2) << "largest row 3 over an inner height of 3";
    EXPECT_EQ(s.memo_frame.left, 1);
    EXPECT_EQ(s.memo_frame.top, 1);
    EXPECT_EQ(s.memo_frame.right, 39);
    EXPECT_EQ(s.memo_frame.bottom, 3);
    EXPECT_EQ(s.memo_colour, 7);
    EXPECT_EQ(s.memo_highlight, 0x70);
    // Colour 7 gave the highlight 0x70, its two hex digits exchanged; 0x1E gives plain 7, not
    // 0xE1.
    EXPECT_EQ(read(good_layout, {0, 0, 40, 4}, 0x1E), 1);
    EXPECT_EQ(form->screen().memo_highlight, 7);
    EXPECT_TRUE(captured.empty());
}

TEST_F(RecordForm, LabelsAreCutToTheWindowAndTitleZeroMeansNone)
{
    // The title line starts with "0", which leaves the title empty. C2 and R3 put the field in the
    // first cell, and with no V line its width stays 8.
    std::string layout = "0 no title\nN\nTC\nL8\nC2\nR3\n|" + std::string(50, 'x') + "\nZ\n";
    ASSERT_EQ(read(layout, {0, 0, 20, 10}), 1);
    EXPECT_EQ(form->title(), "");
    ASSERT_EQ(form->screen().labels.size(), 1u);
    EXPECT_EQ(form->screen().labels[0].text, std::string(17, 'x')) << "18 bytes of the line kept, the key dropped";
    EXPECT_EQ(form->screen().fields[0].width, 8);
    EXPECT_EQ(form->pages(), 1);
}

TEST_F(RecordForm, EditedTextsAndMemoAreCopiedBackOverTwoPages)
{
    int32_t block = memo->append_text("old note");
    ASSERT_EQ(block, 1);
    set_data("SMITH   42 0000000001");
    ASSERT_EQ(read(good_layout), 1);
    // The first two lines fill name and age, and page_down moves to the page that holds only the
    // memo field. There enter opens the editor, the next line becomes its whole text, the first
    // f10 leaves the editor and the second one accepts the form.
    kit.input()
        .line("JONES")
        .key(script_key::tab)
        .line("7")
        .key(script_key::page_down)
        .key(script_key::enter)
        .line("new note\nsecond line")
        .key(script_key::f10)
        .key(script_key::f10);
    ASSERT_EQ(form->run(), 1);
    EXPECT_EQ(window->title(), "Person record");
    // The block number is unchanged because the new memo fits where the old one was.
    EXPECT_EQ(data(), "JONES   7  0000000001") << "each field blanked, then filled from the left";

    const auto& pages = kit.scripted_forms().pages_shown();
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(pages.front()[0], "Name      SMITH") << "six visible characters";
    EXPECT_EQ(pages.front()[1], "Age       42");
    EXPECT_EQ(pages.back()[0], "Notes     0000000001");
    EXPECT_EQ(kit.scripted_forms().page_numbers().back(), 1);

    ASSERT_EQ(kit.editors().size(), 1u);
    EXPECT_EQ(kit.editors()[0].frame().left, 1);
    EXPECT_EQ(kit.editors()[0].frame().bottom, 3);
    EXPECT_EQ(kit.editors()[0].highlight(), 0x70);

    // The file is closed first so that buffered writes are on disk when it is read by name.
    memo_file.close();
    std::string bytes = bytes_of("t.dbt");
    ASSERT_EQ(bytes.size(), 1024u) << "rewritten in place, nothing appended";
    // The new text is 8 + 1 + 11 = 20 bytes, and its two end marks make 22.
    EXPECT_EQ(bytes.substr(512, 22), "new note\nsecond line\x1a\x1a");
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x02\0\0\0", 4));
}

TEST_F(RecordForm, MemoIsRewrittenInPlaceOnlyWhenItAndItsEndMarksFit)
{
    // An earlier length of 0 means that the record starts with block number 0. With 600 bytes the
    // memo owns two blocks, 1024 bytes: 1022 + 2 just fits, 1023 + 2 does not.
    struct memo_case {
        std::size_t earlier;
        std::size_t edited;
        bool in_place;
    } cases[] = {
        {10, 510, true},                   // 510 + 2 fills the one block
        {10, 511, false},                  // the marks would spill into the next block
        {600, 1022, true},                 // two blocks
        {600, 1023, false}, {0, 5, false}, // no text before: always appended
    };
    for (const auto& c : cases) {
        memo_file.close();
        open(memo_file, "t.dbt", true);
        memo = std::make_unique<dbt_memo>(memo_file);
        make_table(memo.get());
        int32_t block = c.earlier ? memo->append_text(std::string(c.earlier, 'e')) : 0;
        // This text sits directly behind the earlier one, so a rewrite that ran over its blocks
        // would damage it. It also marks the end of the file: an appended memo must get a higher
        // number.
        int32_t next = memo->append_text("the next text");
        char digits[11];
        std::snprintf(digits, sizeof digits, "%010d", block);
        set_data(std::string("ANN     30 ") + digits);
        ASSERT_EQ(read(good_layout), 1);
        kit.input()
            .key(script_key::page_down)
            .key(script_key::enter)
            .line(std::string(c.edited, 'n'))
            .key(script_key::f10)
            .key(script_key::f10);
        ASSERT_EQ(form->run(), 1) << c.edited;
        // The block number starts after the 8 + 3 bytes of name and age.
        int32_t stored = std::stoi(data().substr(11));
        if (c.in_place) {
            EXPECT_EQ(stored, block) << c.edited;
        } else {
            EXPECT_GT(stored, next) << c.edited;
        }
        EXPECT_EQ(memo->read_text(stored), std::string(c.edited, 'n')) << c.edited;
        EXPECT_EQ(memo->read_text(next), "the next text") << "the next text survives, " << c.edited;
    }
}

TEST_F(RecordForm, EmptyMemoStoresNoBlockAndAbandoningChangesNothing)
{
    memo->append_text("old");
    set_data("ANN     30 0000000001");
    ASSERT_EQ(read(good_layout), 1);
    // Typed text reaches the record only when the form is accepted, so escape leaves "BOB" out of
    // it.
    kit.input().line("BOB").key(script_key::escape);
    EXPECT_EQ(form->run(), 0);
    EXPECT_EQ(data(), "ANN     30 0000000001");

    // The same form runs again after being abandoned. Saving an empty memo yields block 0, stored
    // as ten zero digits.
    kit.input()
        .key(script_key::page_down)
        .key(script_key::enter)
        .line("")
        .key(script_key::f10)
        .key(script_key::f10);
    EXPECT_EQ(form->run(), 1);
    EXPECT_EQ(data(), "ANN     30 0000000000");
}

TEST_F(RecordForm, LayoutThatDoesNotFitIsRefusedBeforeAnythingIsShown)
{
    struct bad_case {
        std::string from, to, message;
    } cases[] = {
        {"L8\n", "L30\n", "form.lay:8: field 1 of 30 bytes at byte 1 runs past the record's 21 bytes\n"},
        {"L3\n", "L-1\n", "form.lay:13: field 2 of -1 bytes at byte 9 runs past the record's 21 bytes\n"},
        {"C12\nR3\n", "C1\nR3\n", "form.lay:8: field 1 has row 3 and column 1, outside the form\n"},
        {"R4\n", "R2\n", "form.lay:13: field 2 has row 2 and column 12, outside the form\n"},
        {"C12\nR3\nV6\n", "C40\nR3\nV6\n", "form.lay:8: field 1 at column 40 does not fit the window\n"},
        {"V6\n", "V-4\n", "form.lay:8: field 1 at column 12 does not fit the window\n"},
        {"|Name|the rest is no label\n|Age\r\n|\n|Notes\nZ\n|after the end\n", "",
         "form.lay: no \"|\" or \"Z\" line ends the field definitions\n"},
    };
    for (const auto& c : cases) {
        std::string layout = good_layout;
        // Only the first match is replaced, so each pattern must occur in good_layout and be found
        // first in the field it is meant for.
        layout.replace(layout.find(c.from), c.from.size(), c.to);
        captured.clear();
        // The reporter is shared, so without this a code left by the previous case could pass for
        // this one's.
        reporter.clear_last_code();
        EXPECT_EQ(read(layout), 0) << c.to;
        EXPECT_EQ(reporter.last_code(), 2) << c.to;
        ASSERT_EQ(captured.size(), 1u) << c.to;
        // The message begins with the file's full path; cutting after the last slash drops the
        // directory, which varies.
        EXPECT_EQ(captured[0].substr(captured[0].rfind('/') + 1), c.message);
        EXPECT_EQ(form->run(), 0);
        EXPECT_TRUE(kit.scripted_forms().pages_shown().empty()) << "nothing shown";
    }

    // The layout is the good one again, so the missing memo file is the one reason left to refuse
    // it.
    make_table(nullptr);
    captured.clear();
    EXPECT_EQ(read(good_layout), 0);
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_NE(captured[0].find("field 3 is a memo field but the table has no memo file"), std::string::npos);
}

} // namespace
