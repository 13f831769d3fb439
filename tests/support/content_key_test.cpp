#include "support/content_key.h"

#include <gtest/gtest.h>

TEST(content_key, is_the_sha256_of_the_parts_with_their_lengths)
{
    // SHA-256 of the empty text, and of "1:a" ("a" with its length).
    EXPECT_EQ(content_key({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(content_key({"a"}), "4162fddd39a3e4225e8e2392eced237fbeb34e6e218b5647d27bd4d2b9c0da24");
    // The same bytes cut otherwise are another list.
    EXPECT_NE(content_key({"a", "bc"}), content_key({"ab", "c"}));
    EXPECT_NE(content_key({"", "x"}), content_key({"x"}));
}
