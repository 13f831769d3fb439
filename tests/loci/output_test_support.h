#pragma once
// What the writer tests share: a scratch folder, whole-file reads and the
// reporter's messages captured as text.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "support/error_reporter.h"
#include "tests/reporter_capture.h"

namespace output_test {

inline std::string captured_messages;

inline std::string& messages()
{
    return captured_messages;
}

inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Reporter quiet and not ending the program; each test in its own empty
// folder, made the current directory for names such as CONDENSE.KEY.
class writer_test : public ::testing::Test {
protected:
    test_reports::reporting reports_{test_reports::append_to<&captured_messages>};
    void SetUp() override
    {
        messages().clear();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() / (std::string("linkage_") + info->test_suite_name() + "_" +
                                                        info->name() + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        saved_dir = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override
    {
        std::filesystem::current_path(saved_dir);
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
    std::filesystem::path saved_dir;
};

} // namespace output_test
