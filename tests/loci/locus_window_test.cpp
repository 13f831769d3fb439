/*
 * Drives the locus listing and the locus form through a scripted toolkit, so keys come from a
 * queue and the screen can be read back as text. The listing test compares the text sent to the
 * window with the cells it shows. The form test queues its keys first and then calls edit, which
 * returns 1 when the form is stored and 0 when it is refused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "loci/locus_form.h"
#include "loci/locus_table.h"
#include "support/dcarray.h"
#include "support/error_reporter.h"
#include "tests/reporter_capture.h"
#include "textui/scripted_toolkit.h"

namespace {

class LocusWindow : public ::testing::Test {
protected:
    test_reports::reporting quiet_;
    void SetUp() override
    {
        table.locus_count = 4;
        table.loci[0].locus_name = "D7S1";
        table.loci[0].description = "C7q31 marker";
        table.loci[0].allele_count = 12;
        table.loci[1].locus_name = "A1";
        table.loci[1].type = affection;
        table.loci[1].allele_count = 2;
        table.loci[1].description = "disease";
        table.loci[2].locus_name = "QT";
        table.loci[2].type = quantitative;
        table.loci[2].allele_count = 2;
        table.loci[2].description = "height";
        table.loci[3].locus_name = "ESC";
        table.loci[3].allele_count = 3;
        table.loci[3].description = "bad \x1b[2J text";
    }

    scripted_toolkit kit;
    locus_table table;
};

TEST_F(LocusWindow, ListsIntoAClearedWindow)
{
    scripted_window w(kit.input(), {0, 0, 40, 8}, 7, "Loci");
    // This text must be gone after the listing, which shows that list_loci clears the window
    // before it writes.
    w.print("left over");
    table.list_loci(w);
    EXPECT_EQ(w.written(),
              "12 D7S1 C7q31 marker\n"
              " A A1   disease\n"
              " Q QT   height\n"
              " 3 ESC  bad \x1b[2J text")
        << "no line feed after the last line";
    EXPECT_EQ(w.row(0), "12 D7S1 C7q31 marker");
    // An escape sequence from a file shows as a marked cell, never raw.
    EXPECT_EQ(w.row(3), " 3 ESC  bad [[2J text");
    // Column 12 holds the escape byte, drawn as a marked [, while the [ in column 13 is the real
    // character that followed it.
    EXPECT_TRUE(w.marked(3, 12));
    EXPECT_FALSE(w.marked(3, 13));

    table.locus_count = 0;
    table.list_loci(w);
    EXPECT_EQ(w.written(), "");
    EXPECT_EQ(w.row(0), "");
}

// The loci of a table kept in an array, so that edit can reach them.
class locus_array : public dcarray {
public:
    locus_array() : dcarray(4) {}
};

TEST_F(LocusWindow, EditChangesALocusThroughItsForm)
{
    locus_array loci;
    auto l = std::make_unique<locus>(2, 0);
    l->locus_name = "D7S1";
    l->description = "C7q31 marker";
    l->chromosome = 7;
    loci.add(std::move(l));
    scripted_window w(kit.input(), {0, 0, 60, 6}, 7, "");
    locus_form form(kit, w);
    auto& edited = static_cast<locus&>(*loci.element(0));

    kit.input()
        .line("CFTR")
        .key(script_key::tab)
        .line("C7q31.2 cystic fibrosis")
        .key(script_key::tab)
        .line("x")
        .key(script_key::f10);
    EXPECT_EQ(loci.edit(0, form), 1);
    EXPECT_EQ(edited.locus_name, "CFTR");
    EXPECT_EQ(edited.description, "C7q31.2 cystic fibrosis");
    // The x typed as chromosome is stored as -1, and the search below ignores case.
    EXPECT_EQ(edited.chromosome, -1);
    EXPECT_EQ(loci.find("cftr"), 0);
    EXPECT_EQ(kit.scripted_forms().pages_shown().front()[0], "Name         D7S1");

    // Two tabs skip the description. The chromosome 7q refuses the whole form, so the name typed
    // before it is dropped too.
    kit.input().line("LONGNAME").key(script_key::tab).key(script_key::tab).line("7q").key(script_key::f10);
    EXPECT_EQ(loci.edit(0, form), 0) << "a chromosome that is no number";
    EXPECT_EQ(reporter.last_code(), 2);
    EXPECT_EQ(edited.locus_name, "CFTR") << "nothing stored";

    // The form is filled from the locus again, so the refused 7q does not come back to block this
    // edit.
    kit.input().line("LONGNAME").key(script_key::f10);
    EXPECT_EQ(loci.edit(0, form), 1);
    EXPECT_EQ(edited.locus_name, "LONG") << "the field holds four characters";
}

} // namespace
