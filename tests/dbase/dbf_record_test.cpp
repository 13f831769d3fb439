/*
 * Checks how a record stores field values, against a table of three character fields laid out anew
 * for each test. Tests compare the whole record image, so a value that spills into a neighbouring
 * field shows up as well as a wrong one.
 */
#include "dbase/dbf_record.h"

#include <gtest/gtest.h>

#include "dbase/dbf_table.h"
#include "dbase_test_files.h"

namespace {

class DbfRecord : public dbase_files {
protected:
    void SetUp() override
    {
        dbase_files::SetUp();
        open(f, "t.dbf", true);
        table = std::make_unique<dbf_table>(f, 3, nullptr);
        table->add_field("ID", 'C', 6);
        table->add_field("SEX", 'C', 1);
        table->add_field("PHE0", 'C', 8);
    }
    // The deletion flag is kept apart from the field data, so it is put in front to give the
    // record as 1 + 6 + 1 + 8 = 16 characters.
    std::string image(const dbf_record& r) const
    {
        return std::string(1, static_cast<char>(r.deletion_flag())) +
               std::string(r.data().data(), r.data().size());
    }
    file_handle f;
    std::unique_ptr<dbf_table> table;
};

TEST_F(DbfRecord, StartsBlankAndStoresByNameIgnoringCase)
{
    dbf_record r(*table);
    EXPECT_EQ(image(r), std::string(16, ' '));
    EXPECT_EQ(r.set_field("id", "001003"), 1);
    EXPECT_EQ(r.set_field("Sex", "M"), 1);
    EXPECT_EQ(r.set_field("phe0", "12"), 1);
    EXPECT_EQ(image(r), " 001003M12      ");
}

TEST_F(DbfRecord, UnknownNameChangesNothing)
{
    dbf_record r(*table);
    r.set_field("ID", "abc");
    // The failed store comes after a good one, to show that earlier values survive it.
    EXPECT_EQ(r.set_field("PHE1", "x"), 0);
    EXPECT_EQ(image(r), " abc            ");
}

TEST_F(DbfRecord, ValuesAreCutToTheFieldAndLineFeedsBecomeSpaces)
{
    dbf_record r(*table);
    r.set_field("ID", "1234567890");
    r.set_field("PHE0", "a\nb");
    r.set_field("SEX", "");
    // ID keeps six of its ten characters, the empty value leaves SEX blank, and "a\nb" becomes "a
    // b".
    EXPECT_EQ(image(r), " 123456 a b     ");
    // A shorter value leaves the rest of the field as it was.
    r.set_field("ID", "xy");
    EXPECT_EQ(r.field_text(0), "xy3456");
    r.blank();
    EXPECT_EQ(image(r), std::string(16, ' '));
}

TEST_F(DbfRecord, BadIndexIsRefused)
{
    dbf_record r(*table);
    // Three fields have indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(r.set_field_at(3, "x"), 0);
    EXPECT_EQ(r.set_field_at(-1, "x"), 0);
    EXPECT_EQ(image(r), std::string(16, ' '));
}

} // namespace
