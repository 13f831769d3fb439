/*
 * Exercises a growable array of owned items through a small concrete subclass whose elements are
 * single words. Loading has to make elements of the right type, so the subclass supplies
 * create_element(), and each word reads and writes its own line. The order of elements is checked
 * by joining their texts into one string. Expected failures are read back as the last code of the
 * shared reporter.
 */
#include "support/dcarray.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "tests/reporter_capture.h"

namespace {

// A named element that reads and writes one word per line.
class word : public item {
public:
    explicit word(std::string w = "") : text(std::move(w)) {}
    std::optional<std::string_view> name() const override { return text; }
    int16_t input(file_handle& f) override
    {
        std::string line;
        // Returning 0 is how load() learns that the elements have ended.
        if (!f.read_line(line))
            return 0;
        // The line comes with its line end, which is cut off here. On a last line without one,
        // find() gives npos and substr() keeps the whole text.
        text = line.substr(0, line.find('\n'));
        return 1;
    }
    int16_t output(file_handle& f) override
    {
        f.print("%s\n", text.c_str());
        return 1;
    }
    std::string text;
};

class word_array : public dcarray {
public:
    explicit word_array(int32_t size) : dcarray(size) {}
    std::unique_ptr<item> create_element() override { return std::make_unique<word>(); }
};

std::string names(const dcarray& a)
{
    std::string s;
    for (int32_t i = 0; i < a.count(); ++i)
        s += static_cast<word*>(a.element(i))->text;
    return s;
}

// ASSERT_EQ needs a function that returns void, and a failure leaves only fill(), not the test
// that called it.
void fill(dcarray& a, const std::string& letters)
{
    for (char c : letters)
        ASSERT_EQ(a.add(std::make_unique<word>(std::string(1, c))), 1);
}

class DcArray : public ::testing::Test {
protected:
    test_reports::reporting quiet_;
};

TEST_F(DcArray, GrowsByTheSizeItWasMadeWith)
{
    word_array a(4);
    EXPECT_EQ(a.capacity(), 4);
    // Four elements fit and the fifth adds a step of 4, so the capacity is 4 + 4 = 8.
    fill(a, "abcde");
    EXPECT_EQ(a.capacity(), 8);
    // The ninth element adds the same step again, giving 12; doubling would have given 16.
    fill(a, "fghi");
    EXPECT_EQ(a.capacity(), 12);
}

TEST_F(DcArray, GrowsFarBeyondSixteenBits)
{
    word_array a(16);
    // 40000 is above 32767, so a count or index held in int16_t would fail here.
    for (int i = 0; i < 40000; ++i)
        ASSERT_EQ(a.add(std::make_unique<word>("w")), 1);
    EXPECT_EQ(a.count(), 40000);
}

TEST_F(DcArray, SizeZeroReportsAndCannotGrow)
{
    // The size is also the growth step, so with zero the array has no room and cannot gain it.
    word_array a(0);
    EXPECT_EQ(reporter.last_code(), 8);
    EXPECT_EQ(a.add(std::make_unique<word>("a")), 0);
    EXPECT_EQ(a.count(), 0);
}

TEST_F(DcArray, FindIgnoresCaseUnlessCaseSensitive)
{
    word_array a(4);
    a.add(std::make_unique<word>("ABC1"));
    a.add(std::make_unique<word>("abc1"));
    // Both names match while case is ignored, and the lower index wins.
    EXPECT_EQ(a.find("abc1"), 0);
    EXPECT_EQ(a.find("AbC1"), 0);
    EXPECT_EQ(a.find("abc"), -1);
    a.set_case_sensitive(true);
    EXPECT_EQ(a.find("abc1"), 1);
    EXPECT_EQ(a.find("Abc1"), -1);
}

TEST_F(DcArray, RemoveAndReorder)
{
    struct {
        const char* op;
        int32_t i;
        const char* after;
    } cases[] = {
        {"remove", 0, "BC"}, {"front", 2, "CAB"}, {"back", 0, "BCA"}, {"front", 0, "ABC"}, {"back", 2, "ABC"},
    };
    // A moved element is taken out and the others keep their order: moving index 2 of ABC to the
    // front gives CAB, where a swap would give CBA.
    for (const auto& c : cases) {
        word_array a(4);
        fill(a, "ABC");
        std::string op = c.op;
        EXPECT_EQ(op == "remove" ? a.remove(c.i) : op == "front" ? a.move_to_front(c.i) : a.move_to_back(c.i), 1);
        EXPECT_EQ(names(a), c.after) << c.op << " " << c.i;
    }
}

TEST_F(DcArray, LoadAppendsAndSaveWritesBack)
{
    char path[] = "/tmp/dcarray-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    {
        std::FILE* f = std::fopen(path, "w");
        std::fputs("x\ny\n", f);
        std::fclose(f);
    }
    word_array a(2);
    file_handle in;
    ASSERT_EQ(in.open(path, "r"), 1);
    // load() returns the count of the whole array, not the number just read, hence 2 here and 4
    // after the second load.
    EXPECT_EQ(a.load(in), 2);
    ASSERT_EQ(in.open(path, "r"), 1);
    EXPECT_EQ(a.load(in), 4) << "a second load appends";
    EXPECT_EQ(names(a), "xyxy");

    file_handle out;
    ASSERT_EQ(out.open(path, "w"), 1);
    EXPECT_EQ(a.save(out), 1);
    // Closing flushes the saved lines, which must be in the file before it is read again below.
    out.close();
    word_array b(2);
    ASSERT_EQ(in.open(path, "r"), 1);
    EXPECT_EQ(b.load(in), 4);
    EXPECT_EQ(names(b), "xyxy");
    std::remove(path);
}

TEST_F(DcArray, LoadAndSaveRefuseAHandleWithoutStream)
{
    word_array a(2);
    file_handle none;
    EXPECT_EQ(a.load(none), 0);
    EXPECT_EQ(reporter.last_code(), 2);
    // Cleared so that the code 2 checked next can only come from save().
    reporter.clear_last_code();
    EXPECT_EQ(a.save(none), 0);
    EXPECT_EQ(reporter.last_code(), 2);
}

TEST_F(DcArray, LoadOfAnEmptyFileKeepsTheCount)
{
    word_array a(2);
    fill(a, "q");
    file_handle in;
    ASSERT_EQ(in.open("/dev/null", "r"), 1);
    EXPECT_EQ(a.load(in), 1);
}

} // namespace
