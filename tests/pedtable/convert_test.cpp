/*
 * Converts small pedigree text files into a table and examines what was written. Each test works
 * in a directory of its own: it writes an input, calls convert() with the output name, and then
 * reads out.DBF back through dbf_table or compares its raw bytes. Reports return instead of ending
 * the program, so a failed conversion is seen as a result of 0 with a last code of 2.
 */
#include "pedtable/convert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "dbase/dbf_record.h"
#include "dbase/dbf_table.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "tests/reporter_capture.h"

namespace {

class Convert : public ::testing::Test {
protected:
    test_reports::reporting quiet_;
    void SetUp() override
    {
        // Process number and test name together keep tests that run at the same time out of each
        // other's files.
        dir = std::filesystem::temp_directory_path() /
              ("convert-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::string bytes(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string write(const std::string& name, const std::string& text) const
    {
        // The stream is a temporary that is destroyed at the end of this statement, so the text is
        // flushed and the file closed before a caller converts it.
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    // The converted table, opened for reading its header and records.
    void open_table(file_handle& f, dbf_table*& table)
    {
        // ASSERT needs a function returning void, so the table goes back through the reference.
        // The caller owns it and declares f before the owner, so that the file handle outlives the
        // table built on it.
        ASSERT_EQ(f.open(path("out.DBF"), "rb"), 1);
        table = new dbf_table(f, 3, nullptr);
        table->read_header();
    }
    std::array<uint8_t, max_loci> no_flags{};
    std::filesystem::path dir;
};

TEST_F(Convert, CountsBeyond16Bits)
{
    std::string lines;
    // 40000 records exceed 32767, the largest value of a signed 16-bit count.
    for (int i = 1; i <= 40000; ++i)
        lines += "1 " + std::to_string(i) + " 0 0 1  7\n";
    write("big.ped", lines);
    ASSERT_EQ(convert(path("big.ped"), path("out"), layout_ped, no_flags), 1);
    file_handle f;
    dbf_table* table = nullptr;
    open_table(f, table);
    std::unique_ptr<dbf_table> owner(table);
    EXPECT_EQ(table->record_count(), 40000);
    dbf_record r(*table);
    ASSERT_EQ(table->read_record(r, 40000), 1);
    // The family "1" is filled with zeros to three digits and "40000" is already longer, which
    // gives "001" + "40000".
    EXPECT_EQ(r.field_text(0), "00140000");
    // Record 40001 would start right where the file ends, so nothing follows the last record, not
    // even a single byte.
    EXPECT_EQ(std::filesystem::file_size(path("out.DBF")),
              static_cast<std::uintmax_t>(table->record_position(40001)));
}

TEST_F(Convert, CreatedColumnsFitTheLongestIdentifierAndMostPhenotypes)
{
    std::string many;
    for (int i = 0; i < 100; ++i)
        many += "  " + std::to_string(i);
    // The second line sets the widths and the number of columns, though the table's first record
    // needs far less. Its identifier takes 6 + 7 = 13 characters, and its 100 phenotypes follow
    // the 4 leading columns, so the last one is field 4 + 99 = 103.
    write("fam.ped", "1 1 0 0 1  a\n123456 1234567 1 0 2" + many + "\n");
    ASSERT_EQ(convert(path("fam.ped"), path("out.txt"), layout_ped, no_flags), 1);
    file_handle f;
    dbf_table* table = nullptr;
    open_table(f, table);
    std::unique_ptr<dbf_table> owner(table);
    ASSERT_EQ(table->field_count(), 4 + 100);
    EXPECT_EQ(table->fields().field(0).length(), 13);
    EXPECT_EQ(table->fields().field(2).length(), 13);
    EXPECT_EQ(table->fields().field(3).length(), 1);
    EXPECT_EQ(table->fields().field(103).name_text(), "PHE99");
    EXPECT_EQ(table->fields().field(103).length(), 8);
    EXPECT_EQ(table->layout_problem(), std::nullopt);
    dbf_record r(*table);
    ASSERT_EQ(table->read_record(r, 2), 1);
    EXPECT_EQ(r.field_text(0), "1234561234567");
    // The father "1" is filled to "001" behind the family, and blanks fill the rest of the 13
    // columns.
    EXPECT_EQ(r.field_text(1), "123456001    ");
    EXPECT_EQ(r.field_text(103), "99      ");
}

TEST_F(Convert, FailureWithTheReporterReturningLeavesTheTableAsItWas)
{
    for (auto creation : {table_creation_kind::speculative, table_creation_kind::check_first}) {
        // The first pass of the loop leaves a table behind. It must go, or the second pass would
        // not start by creating one.
        std::filesystem::remove(path("out.DBF"));
        // The second line stops after three words, so the run fails after a good first line.
        write("fam.ped", "1 1 0 0 1  1\n1 2 0\n");
        reporter.clear_last_code();
        ASSERT_EQ(convert(path("fam.ped"), path("out"), layout_ped, no_flags, creation), 0);
        EXPECT_EQ(reporter.last_code(), 2);
        EXPECT_FALSE(std::filesystem::exists(path("out.DBF"))) << "the run created it";

        // Into a table that has its columns, nothing of the failed run stays.
        write("good.ped", "1 1 0 0 1  1\n1 2 0 0 2  2\n");
        ASSERT_EQ(convert(path("good.ped"), path("out"), layout_ped, no_flags, creation), 1);
        const std::string before = bytes("out.DBF");
        // Individual 7 stands on a good line before the bad one. Had its record been written and
        // left there, the bytes would differ.
        write("fam.ped", "1 7 0 0 1  1\n1 2 0\n");
        reporter.clear_last_code();
        ASSERT_EQ(convert(path("fam.ped"), path("out"), layout_ped, no_flags, creation), 0);
        EXPECT_EQ(bytes("out.DBF"), before);
        // The three entries are fam.ped, good.ped and out.DBF.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
                  3)
            << "no temporary table is left";
    }
}

} // namespace
