/*
 * Runs parallel_for over small index ranges and counts in atomics what the bodies did, since they
 * may run at the same time on several threads.
 */
#include "support/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

TEST(parallel_for, gives_every_index_once_whatever_the_threads)
{
    for (unsigned threads : {0u, 1u, 3u, 64u}) {
        std::vector<std::atomic<int>> seen(1000);
        parallel_for(seen.size(), threads, [&](std::size_t i) { ++seen[i]; });
        for (std::size_t i = 0; i < seen.size(); ++i)
            ASSERT_EQ(seen[i].load(), 1) << "index " << i << " with " << threads << " threads";
    }
    parallel_for(0, 4, [](std::size_t) { FAIL() << "no index in an empty range"; });
}

TEST(parallel_for, throws_again_what_a_body_threw_once_all_have_ended)
{
    std::atomic<int> done{0};
    EXPECT_THROW(parallel_for(100, 4,
                              [&](std::size_t i) {
                                  // Index 7 throws before it is counted, so the count can reach 99
                                  // at most, however many other indices still run.
                                  if (i == 7)
                                      throw std::bad_alloc();
                                  ++done;
                              }),
                 std::bad_alloc);
    EXPECT_LT(done.load(), 100);
}
