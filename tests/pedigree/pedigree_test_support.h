/*
 * Gives each test its own folder on disk and a captured message text, so that readers and writers
 * can be run on real files. SetUp clears the messages and creates the folder, TearDown deletes it
 * with everything in it, and the helpers in between take names relative to it.
 */
#pragma once
// Helpers of the pedigree tests: a scratch folder, files in it, and the
// reporter set to neither exit nor wait, with its messages captured.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "tests/reporter_capture.h"

namespace pedigree_test {

// Needs static storage, because its address is a template argument of the reporter hook below.
inline std::string captured_messages;

inline std::string& messages()
{
    return captured_messages;
}

class scratch : public ::testing::Test {
protected:
    test_reports::reporting reports_{test_reports::append_to<&captured_messages>};
    void SetUp() override
    {
        messages().clear();
        // Process number and test name together keep tests running at the same time in separate
        // processes out of each other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("pedigree-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write_file(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
    std::string read_file(const std::string& name) const
    {
        // Binary mode keeps "\r\n" as two bytes on platforms that translate line ends.
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Opens a file holding `bytes` for reading.
    void open_with(file_handle& f, const std::string& bytes, const std::string& name = "in.txt") const
    {
        write_file(name, bytes);
        ASSERT_EQ(f.open(path(name), "rb"), 1);
    }
    static const std::string& captured() { return messages(); }

    std::filesystem::path dir_;
};

} // namespace pedigree_test
