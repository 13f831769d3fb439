/*
 * Checks when a conversion uses several threads and with what settings. Thread count and block
 * size come from two environment variables, which are read anew at each from_environment() call.
 * parallel_conversion::open gives nullptr when the input or the settings do not suit threads.
 */
#include "pedtable/parallel_conversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Sets an environment variable for one test.
class scoped_environment {
public:
    // A null value removes the variable for the scope. The name is kept as a pointer, so it must
    // outlive the object, as a string literal does.
    scoped_environment(const char* name, const char* value) : name_(name)
    {
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // The variable is removed, not set back to an earlier value. Two scopes for the same name must
    // therefore follow each other, not nest.
    ~scoped_environment() { ::unsetenv(name_); }
    scoped_environment(const scoped_environment&) = delete;
    scoped_environment& operator=(const scoped_environment&) = delete;

private:
    const char* name_;
};

TEST(ParallelSettings, ThreadsFromTheEnvironmentOrTheProcessors)
{
    // The default is measured first, with the variable unset, because it depends on the machine.
    // The rejected values below must give this same number.
    int by_default = 0;
    {
        scoped_environment none("PEDTABLE_THREADS", nullptr);
        by_default = parallel_settings::from_environment().threads;
    }
    EXPECT_GE(by_default, 1);
    EXPECT_LE(by_default, parallel_settings::default_most_threads);
    struct example {
        const char* value;
        int threads;
    };
    // What is not a whole number from 1 to 64 is passed over.
    const example examples[] = {{"1", 1},          {"3", 3},           {"16", 16},         {"64", 64},
                                {"0", by_default}, {"65", by_default}, {"-2", by_default}, {"4x", by_default},
                                {"", by_default},  {" 4", by_default}};
    for (const example& e : examples) {
        scoped_environment threads("PEDTABLE_THREADS", e.value);
        EXPECT_EQ(parallel_settings::from_environment().threads, e.threads) << '"' << e.value << '"';
    }
}

TEST(ParallelSettings, BlockSizeFromTheEnvironment)
{
    {
        scoped_environment none("PEDTABLE_BLOCK_BYTES", nullptr);
        EXPECT_EQ(parallel_settings::from_environment().block_bytes, 0u);
        // With no block size set, the least input is 1 << 20 bytes, one megabyte. A size that is
        // set counts twice instead: 100 gives 200.
        EXPECT_EQ(parallel_settings::from_environment().least_input(), std::size_t{1} << 20);
    }
    scoped_environment block("PEDTABLE_BLOCK_BYTES", "100");
    EXPECT_EQ(parallel_settings::from_environment().block_bytes, 100u);
    EXPECT_EQ(parallel_settings::from_environment().least_input(), 200u);
}

// Threads only for an input that can be read ahead and fills two blocks.
TEST(ParallelConversion, OnlyForLargeRegularFilesAndMoreThreadsThanOne)
{
    const binary_flags none{};
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const std::string line = "1 1 0 0 1  11\n";
    for (int i = 0; i < 20; ++i)
        std::fputs(line.c_str(), file);
    // stdio may still hold the lines in its buffer. Flushing gives the file its full size, and
    // rewinding puts reading back at the start.
    std::fflush(file);
    std::rewind(file);
    // A line has 14 characters, so the file has 280 bytes. Two blocks of 140 just fit, while two
    // of 141 would need 282 and are refused.
    const std::size_t size = 20 * line.size();

    EXPECT_NE(parallel_conversion::open(file, "fam.ped", layout_ped, none, {4, size / 2}), nullptr);
    EXPECT_EQ(parallel_conversion::open(file, "fam.ped", layout_ped, none, {1, size / 2}), nullptr);
    EXPECT_EQ(parallel_conversion::open(file, "fam.ped", layout_ped, none, {4, size / 2 + 1}), nullptr);
    // By default, a file under a megabyte.
    EXPECT_EQ(parallel_conversion::open(file, "fam.ped", layout_ped, none, {4, 0}), nullptr);
    std::fclose(file);

    // Nothing is written and the write end stays open, so a read from this pipe would wait without
    // end. With a block size of 1, the size limit is as low as it can be set.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::FILE* pipe = ::fdopen(ends[0], "r");
    EXPECT_EQ(parallel_conversion::open(pipe, "fam.ped", layout_ped, none, {4, 1}), nullptr);
    std::fclose(pipe);
    ::close(ends[1]);
}

} // namespace
