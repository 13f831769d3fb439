/*
 * Checks an array that finds its elements by name through a hash index. The index is built by a
 * search, not by adding, and maps a name to a position. The owner must invalidate it after
 * reordering, or add a new element to it by hand. When two names give the same key the index
 * cannot be used, and searching goes through the elements in order.
 */
#include "support/hashed_dcarray.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class named : public item {
public:
    explicit named(std::string n) : text(std::move(n)) {}
    std::optional<std::string_view> name() const override { return text; }
    std::string text;
};

void fill(hashed_dcarray& a, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        ASSERT_EQ(a.add(std::make_unique<named>(n)), 1);
}

TEST(HashedDcArray, BucketIsTheShiftXorOfSignedBytes)
{
    EXPECT_EQ(hashed_dcarray::bucket_of(""), 0);
    EXPECT_EQ(hashed_dcarray::bucket_of("A"), 'A');
    // 'A' is 65 and 'B' is 66, so this is 130 xor 66 = 192.
    EXPECT_EQ(hashed_dcarray::bucket_of("AB"), (('A' << 1) ^ 'B') & 255);
    // A byte above 127 is negative and sets the high bits.
    EXPECT_EQ(hashed_dcarray::bucket_of("\xff"), 0xffff & 255);
    EXPECT_EQ(hashed_dcarray::bucket_of("\x80"
                                        "A"),
              ((0xff80 << 1) ^ 'A') & 255);
}

TEST(HashedDcArray, FindsByUpperCaseKey)
{
    hashed_dcarray a(4);
    fill(a, {"001001", "abc1", "X"});
    EXPECT_TRUE(a.index_stale());
    EXPECT_EQ(a.find("ABC1"), 1);
    EXPECT_FALSE(a.index_stale());
    EXPECT_FALSE(a.index_unusable());
    EXPECT_EQ(a.find("x"), 2);
    EXPECT_EQ(a.find("nobody"), -1);
}

TEST(HashedDcArray, DuplicateNamesFallBackToLinearSearch)
{
    hashed_dcarray a(4);
    fill(a, {"A", "B", "b"});
    // "B" and "b" fold to the same key, so the index is given up and the first match in order, 1,
    // is found.
    EXPECT_EQ(a.find("B"), 1);
    EXPECT_TRUE(a.index_unusable());
    EXPECT_EQ(a.find("a"), 0);
}

TEST(HashedDcArray, StaleIndexKeepsOldPositionsUntilInvalidated)
{
    hashed_dcarray a(4);
    fill(a, {"A", "B", "C"});
    EXPECT_EQ(a.find("C"), 2);
    a.move_to_front(2);
    // C now stands at index 0, but the index still answers with the place it had when built.
    EXPECT_EQ(a.find("C"), 2) << "the index is the owner's to invalidate";
    a.invalidate_index();
    EXPECT_EQ(a.find("C"), 0);
    EXPECT_EQ(a.find("A"), 1);
}

TEST(HashedDcArray, IndexElementAddsWithoutARebuild)
{
    hashed_dcarray a(4);
    fill(a, {"A"});
    // This search builds the index, so that index_element() below has one to extend.
    EXPECT_EQ(a.find("A"), 0);
    fill(a, {"B"});
    a.index_element(1);
    EXPECT_FALSE(a.index_stale());
    EXPECT_EQ(a.find("b"), 1);
    fill(a, {"a"});
    a.index_element(2);
    EXPECT_TRUE(a.index_stale()) << "a duplicate cannot enter the index";
    EXPECT_EQ(a.find("A"), 0);
}

TEST(HashedDcArray, CaseSensitiveKeysAreKeptAsTheyAre)
{
    hashed_dcarray a(4);
    // Set before the first search, so the keys are built unfolded and "ab" and "AB" are no
    // duplicates.
    a.set_case_sensitive(true);
    fill(a, {"ab", "AB"});
    EXPECT_EQ(a.find("AB"), 1);
    EXPECT_EQ(a.find("ab"), 0);
    EXPECT_EQ(a.find("Ab"), -1);
}

} // namespace
