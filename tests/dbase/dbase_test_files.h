/*
 * Gives table tests a scratch folder and builds raw table bytes by hand. A test joins header,
 * descriptor and record text into one string, stores it with write, opens it through open and
 * compares the result with bytes_of. Building the bytes here keeps the expected layout independent
 * of the table code under test.
 */
#pragma once
// Scratch files for the table tests, in a folder of their own per process.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "tests/reporter_capture.h"

class dbase_files : public ::testing::Test {
protected:
    test_reports::reporting quiet_;
    void SetUp() override
    {
        // The process number and the test's name keep tests that run side by side out of each
        // other's folders.
        dir = std::filesystem::temp_directory_path() /
              ("dbase-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the path is returned.
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
    std::string bytes_of(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Opens a file for update, creating it empty first when asked.
    void open(file_handle& f, const std::string& name, bool create)
    {
        // Mode "r+b" opens only a file that exists, hence the empty one made first.
        if (create)
            write(name, "");
        ASSERT_EQ(f.open(path(name), "r+b"), 1);
    }

    std::filesystem::path dir;
};

// A 32-byte field descriptor as another program might store it.
inline std::string descriptor(const std::string& name, char type, unsigned length, unsigned displacement = 0)
{
    std::string d(32, '\0');
    // The name may take at most 11 bytes, since the type overwrites byte 11.
    d.replace(0, name.size(), name);
    d[11] = type;
    for (int i = 0; i < 4; ++i)
        d[static_cast<std::size_t>(12 + i)] = static_cast<char>(displacement >> (8 * i));
    d[16] = static_cast<char>(length);
    return d;
}

// A 32-byte header with the given counts and lengths.
inline std::string header(unsigned records, unsigned header_length, unsigned record_length)
{
    std::string h(32, '\0');
    h[0] = 3;
    h[1] = 99;
    h[2] = 12;
    h[3] = 31;
    for (int i = 0; i < 4; ++i)
        h[static_cast<std::size_t>(4 + i)] = static_cast<char>(records >> (8 * i));
    // Low byte first: a header length of 300 is stored as 44, 1.
    h[8] = static_cast<char>(header_length);
    h[9] = static_cast<char>(header_length >> 8);
    h[10] = static_cast<char>(record_length);
    h[11] = static_cast<char>(record_length >> 8);
    return h;
}
