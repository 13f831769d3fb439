/*
 * Drives the choose and edit dialogues of dcarray with scripted key strokes instead of a terminal.
 * The prompt and the list window take their input from one script, so keys are used up in the
 * order queued, first by the prompt and then by the list if it opens. The capture callback records
 * each message with its code. A result is an index counted from 0, or -1 when nothing was chosen.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/dcarray.h"
#include "support/error_reporter.h"
#include "tests/reporter_capture.h"
#include "textui/scripted_toolkit.h"

namespace {

class word : public item {
public:
    explicit word(std::string w) : text(std::move(w)) {}
    // The view points into text and is good only until text changes or the word is destroyed.
    std::optional<std::string_view> name() const override { return text; }
    std::string text;
};

// An array whose find also knows each word by its number, so the test can
// tell that choose uses the array's own find.
class numbered_words : public dcarray {
public:
    numbered_words() : dcarray(4) {}
    int32_t find(std::string_view name) override
    {
        // "2" gives index 1. A digit beyond the number of words falls through to the ordinary
        // search by name.
        if (name.size() == 1 && name[0] >= '1' && name[0] <= '9' && name[0] - '1' < count())
            return name[0] - '1';
        return dcarray::find(name);
    }
};

// Both lists stand at namespace scope because the callback is a plain function and cannot reach
// the fixture. Entry i of one belongs to entry i of the other.
std::vector<std::string> messages;
std::vector<int> codes;

void capture(const char* format, va_list args)
{
    char text[256];
    // Formatting is bounded by the buffer, so a message of more than 255 characters is recorded
    // cut.
    std::vsnprintf(text, sizeof text, format, args);
    messages.emplace_back(text);
    // The code is read while the message is being delivered, so the tests also require that it is
    // set before the callback runs.
    codes.push_back(reporter.last_code());
}

class Choose : public ::testing::Test {
protected:
    test_reports::reporting reports_{capture};
    void SetUp() override
    {
        messages.clear();
        codes.clear();
        // The tests rely on this order: D1S80 is 0, APOB 1, HLA 2 and TF 3.
        for (const char* w : {"D1S80", "APOB", "HLA", "TF"})
            words.add(std::make_unique<word>(w));
        prompt = std::make_unique<scripted_window>(kit.input(), window_frame{0, 0, 79, 5}, 7, "");
        list = std::make_unique<scripted_window>(kit.input(), window_frame{0, 4, 30, 10}, 7, "Loci");
    }
    int32_t choose(int32_t current = 0, const char* empty_text = nullptr)
    {
        return words.choose(*prompt, "locus name", *list, empty_text, current);
    }

    // Declared before the windows, and so destroyed after them, since both were built on its
    // input.
    scripted_toolkit kit;
    numbered_words words;
    std::unique_ptr<scripted_window> prompt;
    std::unique_ptr<scripted_window> list;
};

TEST_F(Choose, TypedNameIsLookedUpWithTheArraysOwnFind)
{
    struct typed_case {
        const char* line;
        int32_t index;
    } cases[] = {
        {"hla", 2},             // letter case ignored
        {"  TF   trailing", 3}, // the first blank-delimited word counts
        {"2", 1},               // the override of find applies
        {"\tapob\t", 1},
    };
    for (const auto& c : cases) {
        kit.input().line(c.line);
        EXPECT_EQ(choose(), c.index) << c.line;
        EXPECT_EQ(prompt->row(0), "Enter locus name or leave blank to choose from list:");
        // 53 is the 52 characters of the prompt and its line end.
        EXPECT_EQ(prompt->written().substr(0, 53), "Enter locus name or leave blank to choose from list:\n");
    }
    EXPECT_TRUE(messages.empty());
    // The list numbers its entries from 1, so 0 means that no entry was ever selected.
    EXPECT_EQ(list->first_selected(), 0) << "the list never opened";
}

TEST_F(Choose, UnknownNameIsReportedAndAskedAgain)
{
    kit.input().line("NOPE").line("tf");
    // The count is taken before the call because only the difference matters: one clear for the
    // first prompt and one for the prompt after the report.
    int clears = prompt->clear_count();
    EXPECT_EQ(choose(), 3);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "NOPE not found");
    EXPECT_EQ(codes[0], 2);
    EXPECT_EQ(prompt->clear_count(), clears + 2) << "a fresh prompt after the report";
    EXPECT_EQ(prompt->row(0), "Enter locus name or leave blank to choose from list:");
}

TEST_F(Choose, BlankLineOpensTheListAtTheCurrentIndex)
{
    // Index 1 is shown as entry 2, which first_selected() records; one step down and Enter then
    // choose index 2.
    kit.input().line("   ").key(script_key::down).key(script_key::enter);
    EXPECT_EQ(choose(1), 2) << "APOB selected first, one down is HLA";
    EXPECT_EQ(list->first_selected(), 2) << "the list counts from 1";
    EXPECT_EQ(list->row(0), " D1S80");
    EXPECT_EQ(list->row(2), ">HLA");

    // End moves to the last of the four words, index 3.
    kit.input().key(script_key::enter).key(script_key::end).key(script_key::enter);
    EXPECT_EQ(choose(0), 3) << "an empty accepted line opens the list too";

    kit.input().line("").key(script_key::enter);
    EXPECT_EQ(choose(99), 0) << "an index out of range selects the first";
    EXPECT_EQ(list->first_selected(), 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Choose, CancellingEndsWithMinusOne)
{
    kit.input().key(script_key::escape);
    EXPECT_EQ(choose(), -1);
    kit.input().line("").key(script_key::escape);
    EXPECT_EQ(choose(), -1) << "cancelled in the list";
    // Depends on the calls above having used up the whole script.
    EXPECT_EQ(choose(), -1) << "a script that has run out cancels";
    EXPECT_TRUE(messages.empty());
    // Cancelling is not an error, so no code is set.
    EXPECT_EQ(reporter.last_code(), 0);
}

TEST_F(Choose, OtherEndingsReadTheLineAgain)
{
    // F1 and Tab end the input without accepting or cancelling it. The line is read again under
    // the same prompt, which explains the single clear.
    kit.input().key(script_key::f1).key(script_key::tab).line("HLA");
    int clears = prompt->clear_count();
    EXPECT_EQ(choose(), 2);
    EXPECT_EQ(prompt->clear_count(), clears + 1) << "no fresh prompt for another ending";
}

TEST_F(Choose, EmptyArrayReportsWithoutShowingAnything)
{
    numbered_words none;
    // Queued only to show that it is still there afterwards: an empty array must return before it
    // reads any input.
    kit.input().line("HLA");
    int clears = prompt->clear_count();
    EXPECT_EQ(none.choose(*prompt, "locus", *list, nullptr, 0), -1);
    EXPECT_EQ(none.choose(*prompt, "locus", *list, "No loci in the table", 0), -1);
    // Without a text of the caller's own, the report is "No items".
    EXPECT_EQ(messages, (std::vector<std::string>{"No items", "No loci in the table"}));
    EXPECT_EQ(codes, (std::vector<int>{2, 2}));
    EXPECT_EQ(prompt->clear_count(), clears);
    EXPECT_FALSE(kit.input().empty()) << "nothing was read";
}

// A form that edits a word's text through the scripted form runner.
class word_form : public element_form {
public:
    explicit word_form(scripted_toolkit& kit) : kit_(kit), window_(kit.input(), {0, 0, 40, 5}, 7, "Word")
    {
        // The field must exist before load or store is called, as both use fields[0].
        screen_.fields.push_back({field_kind::text, 0, 6, 10, 10, {}, {}});
    }
    int16_t load(const item& element) override
    {
        // An element that is not a word is refused with 0, and the screen keeps its text.
        auto* w = dynamic_cast<const word*>(&element);
        if (!w)
            return 0;
        screen_.fields[0].text = w->text;
        loaded = w->text;
        return 1;
    }
    // Any ending but completed becomes 0, which keeps edit from storing.
    int16_t run() override { return kit_.forms().run(window_, screen_) == form_ending::completed; }
    int16_t store(item& element) override
    {
        // The cast needs no check here because the fixture puts nothing but words into the array.
        static_cast<word&>(element).text = screen_.fields[0].text;
        return 1;
    }
    std::string loaded;

private:
    scripted_toolkit& kit_;
    scripted_window window_;
    form_screen screen_;
};

TEST_F(Choose, EditStoresOnlyACompletedForm)
{
    word_form form(kit);
    // F10 completes the form, so the typed text replaces "HLA" in the array.
    kit.input().line("VWF").key(script_key::f10);
    EXPECT_EQ(words.edit(2, form), 1);
    EXPECT_EQ(form.loaded, "HLA");
    EXPECT_EQ(static_cast<word*>(words.element(2))->text, "VWF");

    // The typed text reaches only the form's screen. Escape ends the form without completing it,
    // and the word stays as it was.
    kit.input().line("LOST").key(script_key::escape);
    EXPECT_EQ(words.edit(0, form), 0);
    EXPECT_EQ(static_cast<word*>(words.element(0))->text, "D1S80");

    // Four words have the indexes 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(words.edit(4, form), 0) << "an index out of range";
    EXPECT_EQ(words.edit(-1, form), 0);
}

} // namespace
