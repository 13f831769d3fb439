/*
 * These tests pin down the on-disk layout of a memo file as well as what reads back from it. A
 * memo file is a row of 512-byte blocks: block 0 holds the number of the next free block, and each
 * text starts on a block of its own and is followed by two 0x1A bytes. Expected numbers therefore
 * come from rounding the length plus 2 up to whole blocks.
 */
#include "dbase/dbt_memo.h"

#include <gtest/gtest.h>

#include "dbase_test_files.h"

namespace {

using DbtMemo = dbase_files;

TEST_F(DbtMemo, NewFileGetsBlockZero)
{
    {
        file_handle f;
        open(f, "m.dbt", true);
        dbt_memo m(f);
        EXPECT_EQ(m.next_free_block(), 1);
    }
    std::string b = bytes_of("m.dbt");
    ASSERT_EQ(b.size(), 512u);
    EXPECT_EQ(b.substr(0, 4), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(b.substr(4), std::string(508, ' '));
}

TEST_F(DbtMemo, TextsTakeWholeBlocksAndReadBack)
{
    std::string fits(510, 'a');
    std::string longer(600, 'b');
    {
        file_handle f;
        open(f, "m.dbt", true);
        dbt_memo m(f);
        EXPECT_EQ(m.append_text(fits), 1);
        EXPECT_EQ(m.next_free_block(), 2) << "510 + 2 bytes fill one block";
        // 600 + 2 bytes need two blocks, 2 and 3, so the next free block becomes 4.
        EXPECT_EQ(m.append_text(longer), 2);
        EXPECT_EQ(m.next_free_block(), 4);
    }
    std::string b = bytes_of("m.dbt");
    ASSERT_EQ(b.size(), 4u * 512);
    EXPECT_EQ(b.substr(0, 4), std::string("\x04\0\0\0", 4));
    EXPECT_EQ(b.substr(512 + 510, 2), "\x1a\x1a");
    EXPECT_EQ(b.substr(1024 + 600, 2), "\x1a\x1a");

    file_handle f;
    // Reopening without creating makes the next free block come from the header on disk.
    open(f, "m.dbt", false);
    dbt_memo m(f);
    EXPECT_EQ(m.next_free_block(), 4);
    EXPECT_EQ(m.read_text(1), fits);
    EXPECT_EQ(m.read_text(2), longer);
    EXPECT_EQ(m.read_text(-1), std::nullopt);
}

TEST_F(DbtMemo, EditedTextsStayInPlaceWhenTheyFit)
{
    file_handle f;
    open(f, "m.dbt", true);
    dbt_memo m(f);
    int32_t block = m.append_text(std::string(600, 'x'));
    ASSERT_EQ(block, 1);
    EXPECT_EQ(m.save_text(block, 600, "line one\nline two"), 1);
    EXPECT_EQ(m.read_text(1), "line one\nline two");
    // 1100 + 2 bytes need three blocks but the old text holds two, so the new text goes to blocks
    // 3 to 5.
    EXPECT_EQ(m.save_text(block, 600, std::string(1100, 'y')), 3);
    EXPECT_EQ(m.next_free_block(), 6);
    // An empty text is given block number 0, which stands for no memo.
    EXPECT_EQ(m.save_text(3, 1100, ""), 0);
}

} // namespace
