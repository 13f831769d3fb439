/*
 * Checks an index over a text file that maps the names of its elements to their places. The first
 * lookup reads the file from start to end, using the caller's element as the reader, and records
 * where each element begins; later lookups seek there and read that element alone. The index is
 * then kept as it is, even if the file grows. The test element counts its reads, which shows when
 * a build took place, and the reporter's text is gathered to check what was reported.
 */
#include "support/hasher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "support/error_reporter.h"
#include "tests/reporter_capture.h"

namespace {

// An element of a test file: a name line, body lines, then "END".
// A name line "BAD" does not read. A name line "SKIP n" moves the stream
// to byte n, so a test can place the next element beyond 2 GiB in a sparse
// file.
class block : public item {
public:
    std::optional<std::string_view> name() const override { return title; }
    int16_t input(file_handle& f) override
    {
        // Counted before reading, so an attempt that fails, such as the one at the end of the
        // file, counts too.
        ++inputs;
        std::string line;
        if (!f.read_line(line) || line == "BAD\n")
            return 0;
        title = line.substr(0, line.find('\n'));
        body.clear();
        if (title.rfind("SKIP ", 0) == 0) {
            // The build must go on from wherever input() left the stream, so moving it here
            // decides where the next element is read.
            fseeko(f.stream(), std::stoll(title.substr(5)), SEEK_SET);
            return 1;
        }
        while (f.read_line(line) && line != "END\n")
            body += line;
        return 1;
    }
    std::string title;
    std::string body;
    int inputs = 0;
};

// Its address is a template argument below, which needs an object with static storage, so it is no
// member of the fixture.
std::string captured;

class Hasher : public ::testing::Test {
protected:
    test_reports::reporting reports_{test_reports::append_to<&captured>};
    void SetUp() override
    {
        captured.clear();
        dir = std::filesystem::temp_directory_path() / ("hasher-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& bytes)
    {
        // The name is fixed, so a second call within a test would replace the first file.
        auto path = (dir / "items.txt").string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Looks `name` up and gives the body read, or "(none)".
    std::string fetch(hasher& h, const std::string& name)
    {
        // A new element for each fetch keeps the result of an earlier one from being taken for
        // this one.
        block b;
        if (h.lookup(name, b) == 0)
            return "(none)";
        EXPECT_EQ(b.title, name);
        return b.body;
    }
    std::filesystem::path dir;
};

TEST_F(Hasher, BucketIsTheShiftXorOfSignedBytesInTenBits)
{
    EXPECT_EQ(hasher::bucket_of(""), 0);
    EXPECT_EQ(hasher::bucket_of("AB"), (('A' << 1) ^ 'B') & 1023);
    EXPECT_EQ(hasher::bucket_of("\xff"), 1023);
    // The byte 0x80 is -128, or 0xff80 in 16 bits. Shifted and xored with 'A' it gives 0x1ff41,
    // whose low ten bits are 0x341 = 833; an unsigned byte would give 0x141 = 321.
    EXPECT_EQ(hasher::bucket_of("\x80"
                                "A"),
              ((0xff80 << 1) ^ 'A') & 1023);
    // 130 xor 71 and 132 xor 65 are both 197, so these two names share a bucket; a later test
    // relies on it.
    EXPECT_EQ(hasher::bucket_of("AG"), hasher::bucket_of("BA"));
}

TEST_F(Hasher, EmptyFileGivesAnEmptyIndex)
{
    hasher h;
    ASSERT_EQ(h.open(write(""), "rb"), 1);
    block b;
    b.title = "untouched";
    EXPECT_EQ(h.lookup("A", b), 0);
    // An index with no entries still counts as built, unlike the state before the first lookup.
    EXPECT_TRUE(h.has_index());
    EXPECT_EQ(h.entry_count(), 0u);
    EXPECT_EQ(reporter.last_code(), 0);
}

TEST_F(Hasher, FirstLookupIndexesTheWholeFileAndLaterOnesSeek)
{
    hasher h;
    std::string path = write("A\na1\nEND\nB\nb1\nb2\nEND\nC\nc1\nEND\n");
    ASSERT_EQ(h.open(path, "rb"), 1);
    block b;
    ASSERT_EQ(h.lookup("C", b), 1);
    EXPECT_EQ(b.body, "c1\n");
    EXPECT_EQ(h.entry_count(), 3u);
    EXPECT_EQ(b.inputs, 4 + 1) << "three elements, the end, and the one fetched";

    block a;
    ASSERT_EQ(h.lookup("A", a), 1);
    EXPECT_EQ(a.body, "a1\n");
    EXPECT_EQ(a.inputs, 1) << "a later lookup reads only its element";
    EXPECT_EQ(fetch(h, "B"), "b1\nb2\n");
    EXPECT_EQ(fetch(h, "D"), "(none)");

    // The index is not rebuilt, so an element added afterwards is not seen.
    std::ofstream(path, std::ios::binary | std::ios::app) << "D\nd1\nEND\n";
    // D is in the file by now, but the index built by the first lookup does not know it.
    EXPECT_EQ(fetch(h, "D"), "(none)");
    EXPECT_EQ(fetch(h, "C"), "c1\n");
}

TEST_F(Hasher, NotFoundLeavesTheElementAsTheBuildLeftIt)
{
    hasher h;
    ASSERT_EQ(h.open(write("A\nEND\n"), "rb"), 1);
    // This fetch builds the index with its own element, so the element b below takes no part in a
    // build and must come out untouched.
    EXPECT_EQ(fetch(h, "A"), "");
    block b;
    b.title = "mine";
    EXPECT_EQ(h.lookup("Z", b), 0);
    EXPECT_EQ(b.title, "mine");
    EXPECT_EQ(b.inputs, 0);
}

TEST_F(Hasher, DuplicateNameStopsTheBuildWithErrorNumberZero)
{
    hasher h;
    ASSERT_EQ(h.open(write("A\nEND\nB\nfirst\nEND\nC\nEND\nB\nsecond\nEND\nD\nEND\n"), "rb"), 1);
    // The build stops at the second B. The entries made before it, A, the first B and C, stay
    // usable.
    EXPECT_EQ(fetch(h, "A"), "");
    EXPECT_EQ(captured, "hasher error 0\n(Maybe duplicate of B)");
    EXPECT_EQ(reporter.last_code(), 1);
    EXPECT_EQ(fetch(h, "B"), "first\n");
    EXPECT_EQ(fetch(h, "C"), "");
    EXPECT_EQ(fetch(h, "D"), "(none)") << "names after the duplicate are never indexed";
    EXPECT_EQ(captured, "hasher error 0\n(Maybe duplicate of B)") << "reported once";
}

TEST_F(Hasher, ElementThatDoesNotReadEndsTheIndex)
{
    hasher h;
    // An element that does not read looks like the end of the file to the build, so C is never
    // reached and nothing is reported.
    ASSERT_EQ(h.open(write("A\nEND\nBAD\nC\nEND\n"), "rb"), 1);
    EXPECT_EQ(fetch(h, "C"), "(none)");
    EXPECT_EQ(fetch(h, "A"), "");
    EXPECT_EQ(h.entry_count(), 1u);
    EXPECT_EQ(reporter.last_code(), 0);
}

TEST_F(Hasher, NamesAreCaseSensitiveAndSharedBucketsKeepThemApart)
{
    hasher h;
    // "AG" and "BA" fall into one bucket, so the names themselves must be compared to tell them
    // apart.
    ASSERT_EQ(h.open(write("abc\nlower\nEND\nABC\nupper\nEND\nAG\nag\nEND\nBA\nba\nEND\n"), "rb"), 1);
    EXPECT_EQ(fetch(h, "ABC"), "upper\n");
    EXPECT_EQ(fetch(h, "abc"), "lower\n");
    EXPECT_EQ(fetch(h, "Abc"), "(none)");
    EXPECT_EQ(fetch(h, "BA"), "ba\n");
    EXPECT_EQ(fetch(h, "AG"), "ag\n");
    EXPECT_EQ(reporter.last_code(), 0);
}

TEST_F(Hasher, WithoutAStreamNothingIsBuilt)
{
    hasher h;
    // Without a stream the lookup fails but leaves no empty index behind, which would hide the
    // file opened next.
    EXPECT_EQ(fetch(h, "A"), "(none)");
    EXPECT_FALSE(h.has_index());
    ASSERT_EQ(h.open(write("A\nx\nEND\n"), "rb"), 1);
    EXPECT_EQ(fetch(h, "A"), "x\n") << "the first lookup on the open file builds the index";
}

TEST_F(Hasher, PositionsBeyondTwoGibibytesAreKept)
{
    // This is above 2147483647, so a position kept in a signed 32-bit number would not survive.
    const long long far = 3'000'000'123LL;
    std::string path = (dir / "sparse.txt").string();
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The SKIP line is read as an element of its own, and its input() carries the build across
        // the gap to the FAR element.
        std::fprintf(f, "A\na1\nEND\nSKIP %lld\n", far);
        // The gap takes up no space where the file system supports sparse files; if the seek or
        // the write fails, the test is skipped.
        if (fseeko(f, far, SEEK_SET) != 0 || std::fputs("FAR\nfar body\nEND\n", f) < 0) {
            std::fclose(f);
            GTEST_SKIP() << "no sparse files here";
        }
        std::fclose(f);
    }
    hasher h;
    ASSERT_EQ(h.open(path, "rb"), 1);
    // Going to the far element, back to the start and out again checks that both places are
    // reached by seeking.
    EXPECT_EQ(fetch(h, "FAR"), "far body\n");
    EXPECT_EQ(fetch(h, "A"), "a1\n");
    EXPECT_EQ(fetch(h, "FAR"), "far body\n");
}

TEST_F(Hasher, StreamThatCannotSeekIsReportedAndFindsNothing)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Six bytes fit in the pipe's buffer, so this does not block although nobody reads yet.
    ASSERT_EQ(::write(fds[1], "A\nEND\n", 6), 6);
    ::close(fds[1]);
    std::FILE* in = ::fdopen(fds[0], "rb");
    ASSERT_NE(in, nullptr);
    hasher h;
    h.attach(in, "pipe");
    // The data could be read once, but a lookup needs to return to recorded places, so the stream
    // is refused.
    EXPECT_EQ(fetch(h, "A"), "(none)");
    EXPECT_EQ(reporter.last_code(), 2);
    EXPECT_EQ(captured, "Cannot seek in file pipe\n");
}

} // namespace
