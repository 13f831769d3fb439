/*
 * Checks a table's header, field layout and record positions against exact file bytes. Some tests
 * build a table through its own calls and read the file back; others write a header by hand and
 * have the table read it. Files are closed before their bytes are compared where the table wrote
 * them, so that buffered output is included. The last test replaces the file with a stream in
 * memory that counts seeks.
 */
#include "dbase/dbf_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

#include "dbase/dbf_record.h"
#include "dbase_test_files.h"

namespace {

using DbfTable = dbase_files;

// Widens through an unsigned byte, so that values above 127 compare as positive numbers; a
// position past the end throws instead of reading outside the string.
uint8_t at(const std::string& s, std::size_t i)
{
    return static_cast<uint8_t>(s.at(i));
}

TEST_F(DbfTable, NewTableOfTwoFieldsHasTheExactHeaderAndRecordPlaces)
{
    file_handle f;
    open(f, "t.dbf", true);
    dbf_table t(f, 3, nullptr);
    EXPECT_EQ(t.add_field("id", 'C', 6), 1);
    EXPECT_EQ(t.add_field("sex", 'C', 1), 2);
    EXPECT_EQ(t.fields().field(0).name_text(), "ID");
    EXPECT_EQ(t.fields().field(1).name_text(), "SEX");
    EXPECT_EQ(t.fields().field(0).displacement(), 0u);
    EXPECT_EQ(t.fields().field(1).displacement(), 6u);
    // 32 bytes of header, two descriptors of 32 and one terminator make 97; a record is the
    // deletion flag plus 6 + 1 bytes, so 8.
    EXPECT_EQ(t.header_length(), 97);
    EXPECT_EQ(t.record_length(), 8);
    EXPECT_EQ(t.write_header(), 1);

    dbf_record r(t);
    ASSERT_EQ(t.go_to_record(1), 1);
    for (const char* id : {"A", "B", "C"}) {
        // A shorter value leaves the rest of its field as it was, so the record is blanked before
        // it is used again.
        r.blank();
        r.set_field("ID", id);
        r.set_field("SEX", "M");
        ASSERT_EQ(t.write_record(r, 0), 1);
    }
    EXPECT_EQ(t.current_record(), 4);
    // Records count from 1, so the third starts after two others: 97 + 2 * 8 = 113.
    EXPECT_EQ(t.record_position(3), 113);
    f.close();

    std::string b = bytes_of("t.dbf");
    ASSERT_EQ(b.size(), 97u + 3 * 8);
    EXPECT_EQ(at(b, 0), 3);
    EXPECT_EQ(b.substr(4, 4), std::string(4, '\0')) << "write_record leaves the count alone";
    EXPECT_EQ(at(b, 8), 97);
    EXPECT_EQ(at(b, 9), 0);
    EXPECT_EQ(at(b, 10), 8);
    for (std::size_t i = 12; i < 32; ++i)
        EXPECT_EQ(at(b, i), i == 29 ? 0x00 : 0x20) << "reserved byte " << i;
    // The length is given because a string made from the literal alone would end at the first null
    // byte.
    EXPECT_EQ(b.substr(32, 11), std::string("ID\0\0\0\0\0\0\0\0\0", 11));
    EXPECT_EQ(b[43], 'C');
    EXPECT_EQ(b.substr(44, 4), std::string(4, '\0'));
    EXPECT_EQ(at(b, 48), 6);
    EXPECT_EQ(b.substr(50, 14), std::string(14, '\0'));
    EXPECT_EQ(b.substr(64, 11), std::string("SEX\0\0\0\0\0\0\0\0", 11));
    // The second descriptor starts at 64; its displacement is at offset 12 and its length at
    // offset 16, hence bytes 76 and 80.
    EXPECT_EQ(at(b, 76), 6);
    EXPECT_EQ(at(b, 80), 1);
    EXPECT_EQ(at(b, 96), 0x0D);
    EXPECT_EQ(b.substr(97), " A     M B     M C     M");
    EXPECT_EQ(b.substr(113, 8), " C     M");
}

TEST_F(DbfTable, DateIsTodaysAndYearIsCountedFrom1900)
{
    file_handle f;
    open(f, "t.dbf", true);
    dbf_table t(f, 3, nullptr);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(t.header()[1], local.tm_year);
    EXPECT_EQ(t.header()[2], local.tm_mon + 1);
    EXPECT_EQ(t.header()[3], local.tm_mday);
    t.set_date(2024, 2, 29);
    // 2024 - 1900 = 124.
    EXPECT_EQ(t.header()[1], 124);
    EXPECT_EQ(t.header()[2], 2);
    EXPECT_EQ(t.header()[3], 29);
}

TEST_F(DbfTable, AddedNamesAreUpperCasedAndCutToTen)
{
    file_handle f;
    open(f, "t.dbf", true);
    dbf_table t(f, 3, nullptr);
    t.add_field("abcdefghijkl", 'C', 3);
    EXPECT_EQ(t.fields().field(0).name_text(), "ABCDEFGHIJ");
    t.write_header();
    f.close();
    // Ten letters leave the eleventh byte of the name for the null that ends it.
    EXPECT_EQ(bytes_of("t.dbf").substr(32, 11), std::string("ABCDEFGHIJ\0", 11));
}

TEST_F(DbfTable, ReadsNamesPaddedWithSpacesAndFillsZeroDisplacements)
{
    // The header length comes to 129 and the record length to 12. The descriptors leave their
    // displacements at zero, so the table has to work out 0, 4 and 9 from the field lengths.
    write("t.dbf", header(2, 32 + 3 * 32 + 1, 1 + 4 + 5 + 2) + descriptor("name   ", 'C', 4) +
                       descriptor("PHE0", 'C', 5) + descriptor("sex", 'C', 2) + "\x0d" +
                       " abcd12345M  wxyz67890F ");
    file_handle f;
    open(f, "t.dbf", false);
    dbf_table t(f, 3, nullptr);
    t.read_header();
    ASSERT_EQ(t.field_count(), 3);
    EXPECT_EQ(t.fields().field(0).name_text(), "NAME");
    EXPECT_EQ(t.fields().field(2).name_text(), "SEX");
    EXPECT_EQ(t.fields().field(1).displacement(), 4u);
    EXPECT_EQ(t.fields().field(2).displacement(), 9u);
    EXPECT_EQ(t.record_count(), 2);
    EXPECT_EQ(t.header()[1], 99) << "a header read keeps its bytes";
    EXPECT_EQ(t.layout_problem(), std::nullopt);

    dbf_record r(t);
    ASSERT_EQ(t.read_record(r, 2), 1);
    EXPECT_EQ(r.field_text(0), "wxyz");
    EXPECT_EQ(r.field_text(2), "F ");
    EXPECT_EQ(t.fields().find("phe0"), 1);
    EXPECT_EQ(t.fields().find("PHE1"), -1);
}

TEST_F(DbfTable, FieldsLieAtTheRunningSumsWhateverTheStoredDisplacements)
{
    // Counted from the record's start (as some programs store them), or junk.
    for (unsigned first : {1u, 200u}) {
        // With 1 the displacements are 1 and 5, which count the deletion flag; 200 and 204 lie
        // outside the 7-byte record. Both must read the same values.
        std::string bytes = header(1, 32 + 2 * 32 + 1, 1 + 4 + 2) + descriptor("ID", 'C', 4, first) +
                            descriptor("SEX", 'C', 2, first + 4) + "\x0d" + " abcdM ";
        write("t.dbf", bytes);
        file_handle f;
        open(f, "t.dbf", false);
        dbf_table t(f, 3, nullptr);
        t.read_header();
        ASSERT_EQ(t.field_count(), 2);
        EXPECT_EQ(t.layout_problem(), std::nullopt);
        dbf_record r(t);
        ASSERT_EQ(t.read_record(r, 1), 1);
        EXPECT_EQ(r.field_text(0), "abcd");
        EXPECT_EQ(r.field_text(1), "M ");
        EXPECT_EQ(bytes_of("t.dbf"), bytes) << "the stored bytes stay";
    }
}

TEST_F(DbfTable, OnlyTypesThatABlankKeepsValidAreFilled)
{
    for (char type : {'C', 'N', 'F', 'D', 'L', 'M', 'I', 'B', 'Y', 'T', '@', '+', '0'}) {
        write("t.dbf", header(0, 32 + 2 * 32 + 1, 1 + 4 + 4) + descriptor("ID", 'C', 4) +
                           descriptor("AGE", type, 4) + "\x0d");
        file_handle f;
        open(f, "t.dbf", false);
        dbf_table t(f, 3, nullptr);
        t.read_header();
        // These six letters are the types for which blanks are a valid value; for the others the
        // table has to name the field and its type.
        if (std::string_view("CNFDLM").find(type) != std::string_view::npos)
            EXPECT_EQ(t.unblankable_field(), std::nullopt) << type;
        else
            EXPECT_EQ(t.unblankable_field(), std::string("field AGE has type ") + type);
    }
}

TEST_F(DbfTable, EmptyFileGivesNoFieldsAndKeepsTheBuiltHeader)
{
    file_handle f;
    open(f, "t.dbf", true);
    dbf_table t(f, 3, nullptr);
    // Copied before the read, so that the comparison shows that an empty file replaced nothing.
    dbf_table::header_image before = t.header();
    t.read_header();
    EXPECT_EQ(t.field_count(), 0);
    EXPECT_EQ(t.header(), before);
}

TEST_F(DbfTable, InconsistentHeadersAreNamed)
{
    struct row {
        std::string bytes;
        const char* problem;
    };
    // In the first two rows a field runs too far: ID needs 1 + 6 = 7 bytes of 5, and B ends at 1 +
    // 4 + 4 = 9 of 7. In the last two the header is too short: two descriptors need 97 bytes and
    // one needs 65, which makes 64 just one too few.
    const row rows[] = {
        {header(0, 65, 1 + 4) + descriptor("ID", 'C', 6) + "\x0d", "field ID reaches past the record length of 5"},
        {header(0, 97, 1 + 6) + descriptor("A", 'C', 4) + descriptor("B", 'C', 4, 1) + "\x0d",
         "field B reaches past the record length of 7"},
        // Room for one of two descriptors, or none for the terminator:
        // records would be written over the descriptors.
        {header(0, 65, 1 + 4 + 2) + descriptor("ID", 'C', 4) + descriptor("SEX", 'C', 2) + "\x0d",
         "the header length 65 ends before the terminator of the field descriptors"},
        {header(0, 64, 1 + 4) + descriptor("ID", 'C', 4) + "\x0d",
         "the header length 64 ends before the terminator of the field descriptors"},
    };
    for (const row& r : rows) {
        write("t.dbf", r.bytes);
        file_handle f;
        open(f, "t.dbf", false);
        dbf_table t(f, 3, nullptr);
        t.read_header();
        ASSERT_TRUE(t.layout_problem().has_value());
        EXPECT_EQ(*t.layout_problem(), r.problem);
        // Even so a record never writes outside its own bytes.
        dbf_record rec(t);
        // Nine characters are more than the first field holds in any row, so the store has to be
        // cut.
        rec.set_field_at(0, "123456789");
        EXPECT_EQ(rec.data().size(), t.record_length() - 1u);
    }
}

TEST_F(DbfTable, ReadsAndWritesMayAlternate)
{
    file_handle f;
    open(f, "t.dbf", true);
    dbf_table t(f, 3, nullptr);
    t.add_field("ID", 'C', 3);
    t.write_header();
    dbf_record r(t);
    // No go_to_record comes first: after write_header the table stands at record 1.
    for (const char* v : {"one", "two", "six"}) {
        r.set_field("ID", v);
        ASSERT_EQ(t.write_record(r, 0), 1);
    }
    ASSERT_EQ(t.read_record(r, 2), 1);
    EXPECT_EQ(r.field_text(0), "two");
    r.set_field("ID", "ten");
    // Reading record 2 left the table at record 3, so this replaces "six".
    ASSERT_EQ(t.write_record(r, 0), 1) << "record 3, right after the one read";
    ASSERT_EQ(t.read_record(r, 1), 1);
    EXPECT_EQ(r.field_text(0), "one");
    // Record number 0 means the current record, which is 2 after record 1 was read.
    ASSERT_EQ(t.read_record(r, 0), 1);
    EXPECT_EQ(r.field_text(0), "two");
    ASSERT_EQ(t.read_record(r, 0), 1);
    EXPECT_EQ(r.field_text(0), "ten");
    EXPECT_EQ(t.read_record(r, 0), 0) << "past the last record";
    ASSERT_EQ(t.write_record_count(3), 1);
    // Truncating shortens the file but leaves the stored count alone: two records remain while
    // byte 4 still says 3.
    ASSERT_EQ(t.truncate_after_record(2), 1);
    f.close();
    std::string b = bytes_of("t.dbf");
    EXPECT_EQ(b.size(), 65u + 2 * 4);
    EXPECT_EQ(at(b, 4), 3);
}

TEST_F(DbfTable, RecordPositionsAreComputedIn64Bits)
{
    file_handle f;
    open(f, "t.dbf", true);
    dbf_table t(f, 3, nullptr);
    for (int i = 0; i < 4; ++i)
        t.add_field("F" + std::to_string(i), 'C', 250);
    // The header takes 32 + 4 * 32 + 1 = 161 bytes and a record 1 + 4 * 250 = 1001, so the
    // position is near 2.15 * 10^12, far beyond 32 bits.
    EXPECT_EQ(t.record_position(INT32_MAX), 161 + (int64_t{INT32_MAX} - 1) * 1001);
    // Records are numbered from 1, so 0 is refused here.
    EXPECT_EQ(t.go_to_record(0), 0);
}

// Counts the seeks a table makes on its stream.
struct counted_file {
    std::string bytes;
    off64_t position = 0;
    int seeks = 0;
};

// Write callback of the memory stream. It grows the string first, because the position may lie at
// or beyond its end, then overwrites in place and reports the full size as written.
ssize_t counted_write(void* cookie, const char* buf, size_t size)
{
    auto* c = static_cast<counted_file*>(cookie);
    auto at_pos = static_cast<std::size_t>(c->position);
    if (c->bytes.size() < at_pos + size)
        c->bytes.resize(at_pos + size);
    c->bytes.replace(at_pos, size, buf, size);
    c->position += static_cast<off64_t>(size);
    return static_cast<ssize_t>(size);
}

// Seek callback of the memory stream. It counts the call, moves the position by the rule that
// whence gives, and passes the new position back through offset, as fopencookie requires.
int counted_seek(void* cookie, off64_t* offset, int whence)
{
    auto* c = static_cast<counted_file*>(cookie);
    ++c->seeks;
    if (whence == SEEK_SET)
        c->position = *offset;
    else if (whence == SEEK_CUR)
        c->position += *offset;
    else
        c->position = static_cast<off64_t>(c->bytes.size()) + *offset;
    *offset = c->position;
    return 0;
}

TEST_F(DbfTable, SequentialWritesCostNoSeek)
{
    counted_file store;
    // Without a read callback a read gives end of file, and without a close callback closing
    // leaves the store alone, so the stream can only be written.
    cookie_io_functions_t io{nullptr, counted_write, counted_seek, nullptr};
    file_handle f;
    f.attach(fopencookie(&store, "w", io), "counted");
    ASSERT_NE(f.stream(), nullptr);
    {
        dbf_table t(f, 3, nullptr);
        t.add_field("ID", 'C', 6);
        t.write_header();
        // Taken after the header is written, so that seeks made for it do not count.
        int seeks_after_header = store.seeks;
        dbf_record r(t);
        ASSERT_EQ(t.go_to_record(1), 1);
        for (int i = 0; i < 1000; ++i) {
            // The numbers from 0 to 999 do not get shorter, so no digit of an earlier one is left
            // behind and blanking is not needed.
            r.set_field("ID", std::to_string(i));
            ASSERT_EQ(t.write_record(r, 0), 1);
        }
        // One seek is allowed for going to record 1; a seek for each record would give about a
        // thousand.
        EXPECT_LE(store.seeks - seeks_after_header, 1);
    }
    // The stream still holds buffered bytes, which reach the store only when flushed.
    std::fflush(f.stream());
    EXPECT_EQ(store.bytes.size(), 65u + 1000 * 7);
    // Record 1000 starts after 999 records of 1 + 6 = 7 bytes.
    EXPECT_EQ(store.bytes.substr(65 + 999 * 7, 7), " 999   ");
    f.close();
}

} // namespace
