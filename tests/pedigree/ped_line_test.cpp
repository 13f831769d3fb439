// Taking a person line apart in place must give what the formatted-input
// conversions, "%03d%03d" and the phenotype rule written out character by
// character give, on every kind of line the readers accept or reject.

#include "pedigree/ped_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// The phenotype rule, character by character: a white-space character followed by
// another ends the token, a single one is dropped.
std::vector<std::string> reference_split(const std::string& text)
{
    // Space and the range from tab to carriage return are what isspace accepts in the C locale;
    // spelling them out keeps the rule free of the current locale.
    auto white = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::vector<std::string> out;
    std::string token;
    for (std::size_t i = 0; i < text.size();) {
        if (!white(text[i])) {
            token.push_back(text[i++]);
        } else if (i + 1 < text.size() && white(text[i + 1])) {
            // A run of two or more closes the token: in "1 \t2" the blank at index 1 is followed
            // by a tab, so "1" is stored and the inner loop moves on to the "2".
            out.push_back(token);
            token.clear();
            while (i < text.size() && white(text[i]))
                ++i;
        } else {
            ++i;
        }
    }
    // After a trailing run the token has been stored and cleared, so "1    2  " gives two
    // phenotypes and no empty third one.
    if (!token.empty())
        out.push_back(token);
    return out;
}

// The width of three is a minimum and counts the minus sign: 1 and -5 give "001-05", 12 and 1000
// give "0121000". The casts lose nothing provided the caller has checked the range first, as
// reference does.
std::string reference_identifier(long pedigree, long number)
{
    char text[32];
    std::snprintf(text, sizeof text, "%03d%03d", static_cast<int>(pedigree), static_cast<int>(number));
    return text;
}

struct reference_person {
    ped_line_status status = ped_line_status::blank;
    std::string id, father_id, mother_id;
    char sex = 0;
    std::vector<std::string> phenotypes;
};

reference_person reference(const std::string& line, const ped_line_format& format)
{
    const bool ppd = format.leading == 7;
    // A NUL byte would end the conversions' text silently; such a line is refused.
    if (line.find('\0') != std::string::npos) {
        reference_person refused;
        refused.status = ped_line_status::holds_nul;
        return refused;
    }
    // "%[^\n]" has no width limit, so the buffer must have room for the whole line and a
    // terminator.
    std::vector<char> rest(line.size() + 1, '\0');
    // Room for the longer layout: seven numbers before the sex and one after it. Where long has 64
    // bits, 2147483648 arrives whole and is refused by the range check below.
    long n[8] = {};
    char sex = 0;
    // The blank before %c skips white space and then exactly one character is taken, so a sex
    // field "12" yields '1' and leaves "2" to the phenotypes.
    int got = ppd ? std::sscanf(line.c_str(), " %ld %ld %ld %ld %ld %ld %ld %c %ld %[^\n]", &n[0], &n[1], &n[2],
                                &n[3], &n[4], &n[5], &n[6], &sex, &n[7], rest.data())
                  : std::sscanf(line.c_str(), " %ld %ld %ld %ld %c %[^\n]", &n[0], &n[1], &n[2], &n[3], &sex,
                                rest.data());
    reference_person r;
    // An all-white line gives the end-of-input result and "# a comment" gives 0; both keep the
    // status blank.
    if (got <= 0)
        return r;
    // Each status is set ahead of its check so that an early return carries it. The order matters:
    // a line both short and out of range counts as short.
    r.status = ped_line_status::too_few_fields;
    if (got < format.fields())
        return r;
    r.status = ped_line_status::number_too_big;
    for (int k = 0; k < format.leading + format.trailing; ++k)
        if (n[k] < INT_MIN || n[k] > INT_MAX)
            return r;
    r.status = ped_line_status::person;
    r.sex = sex == '1' ? 'M' : 'F';
    r.id = reference_identifier(n[0], n[1]);
    // A parent number of 0 gives an empty identifier; any other is paired with the person's own
    // pedigree number.
    r.father_id = n[2] != 0 ? reference_identifier(n[0], n[2]) : "";
    r.mother_id = n[3] != 0 ? reference_identifier(n[0], n[3]) : "";
    if (got > format.fields())
        r.phenotypes = reference_split(rest.data());
    if (r.phenotypes.size() > ped_line::max_phenotypes) {
        r.status = ped_line_status::too_many_phenotypes;
        r.phenotypes.resize(ped_line::max_phenotypes);
    }
    return r;
}

void expect_same(const std::string& line, const ped_line_format& format)
{
    SCOPED_TRACE(::testing::Message() << format.layout << " line [" << line << "]");
    reference_person want = reference(line, format);
    // The parser takes its buffer apart, so it gets a copy. The copy lives until the last
    // comparison, since the parsed texts may point into it.
    std::string buffer = line;
    ped_line got;
    ped_line_status status = parse_ped_line(buffer, format, got);
    ASSERT_EQ(static_cast<int>(status), static_cast<int>(want.status));
    if (status != ped_line_status::person && status != ped_line_status::too_many_phenotypes)
        return;
    EXPECT_EQ(got.sex, want.sex);
    EXPECT_EQ(got.id.text(), want.id);
    EXPECT_EQ(got.father_id.text(), want.father_id);
    EXPECT_EQ(got.mother_id.text(), want.mother_id);
    std::vector<std::string> phenotypes(got.phenotypes.begin(), got.phenotypes.begin() + got.phenotype_count);
    EXPECT_EQ(phenotypes, want.phenotypes);
}

// Each "  1 2" is one phenotype "12" in the short layout. The longer layout uses up the first two
// repeats as its last two leading numbers, the sex and the trailing number, so 101 repeats leave
// 99 phenotypes there and 150 leave 148.
std::string phenotypes_line(int count)
{
    std::string line = "1 3 1 2 1";
    for (int i = 0; i < count; ++i)
        line += "  1 2";
    return line + "\n";
}

TEST(PedLine, AgreesWithTheReferenceOnATableOfLines)
{
    const std::vector<std::string> lines = {
        "",
        "   \n",
        "# a comment\n",
        "1 3 1 2 1  12  34\n",
        "1 3 1 2 1 1 2 3 4\n",
        "1 3 0 0 2\n",
        "1 3 1\n",
        "12 1000 1 2 1\n",
        "1 -5 -7 0 1\n",
        "2147483647 -2147483648 -2147483648 2147483647 1  x\n",
        "2147483648 3 1 2 1\n",
        "1 3 1 2 1  1\t2  1 \t2\n",
        "1 3 1 2 1  A B  C D\r\rE \n",
        "1 3 1 2 1  " + std::string(45, 'a') + " b  c\n",
        std::string("1 3 1 2 1  A\0B  C\n", 18),
        // The white space before a field or the phenotypes may cross a line
        // feed; the phenotypes end at the first one after their start.
        "1 3\n 1 2 1  AB\n",
        "1 3 1 2 1\n  AB  CD\n",
        "1 3 1 2 1  AB\nCD\n",
        std::string("1 3 1 2 1  AB\nC\0D\n", 19),
        std::string("1 3 1 2 1  AB  CD  EF  GH\0\n", 28),
        "1 3 1 2 1  AB  CD  EF  GH  IJ  KL  MN  OP  QR  ST  UV  WX\n",
        "1 3 1 2 4 5 6 F 9  AB  CD\n",
        "1 3 1 2 4 5 6 F 99999999999  AB\n",
        phenotypes_line(100),
        phenotypes_line(101),
        phenotypes_line(150),
    };
    for (const auto& line : lines) {
        expect_same(line, ped_format);
        expect_same(line, ppd_format);
    }
}

// A random person line: numbers, some of them out of range or not numbers
// at all, a sex character, and phenotypes of every spacing.
std::string random_line(std::mt19937& random)
{
    const std::vector<std::string> numbers = {"1",  "0",          "-5",          "12", "1000",
                                              "+7", "2147483648", "-2147483649", "x",  ""};
    // An empty gap joins its neighbours: "12" and "1000" may become the single number 121000.
    const std::vector<std::string> gaps = {" ", "  ", "\t", " \t ", "", " \n "};
    const std::string phenotype_characters = "12ab  \t\t\r\v\f";
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    std::string line = pick(gaps);
    int fields = static_cast<int>(random() % 11);
    // Counting from 0, positions 4 and 7 are where the two layouts expect the sex. Up to 10 fields
    // covers lines too short for either layout as well as lines complete for both.
    for (int k = 0; k < fields; ++k)
        line += (k == 4 || k == 7 ? std::string(1, "12FMx"[random() % 5]) : pick(numbers)) + pick(gaps);
    int length = static_cast<int>(random() % 60);
    for (int i = 0; i < length; ++i)
        line.push_back(phenotype_characters[random() % phenotype_characters.size()]);
    if (random() % 4 != 0)
        line += random() % 2 ? "\n" : "\r\n";
    // Now and then a line feed or a NUL inside: the scan must find the first
    // of each wherever it lies.
    if (random() % 8 == 0 && !line.empty())
        line.insert(random() % line.size(), 1, '\n');
    if (random() % 16 == 0 && !line.empty())
        line.insert(random() % line.size(), 1, '\0');
    return line;
}

TEST(PedLine, AgreesWithTheReferenceOnRandomLines)
{
    std::mt19937 random(20240612);
    for (int n = 0; n < 40000; ++n) {
        std::string line = random_line(random);
        expect_same(line, ped_format);
        expect_same(line, ppd_format);
        // A failed assertion in expect_same leaves only that function, so the loop has to stop
        // itself at the first bad line.
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(PedLine, IdentifiersFormatAsZeroPaddedDecimalPairs)
{
    // Values on both sides of a change in width, such as 99 and 100 or 999 and 1000. INT32_MIN has
    // no positive counterpart in 32 bits, so negating it to get its digits would overflow.
    const int32_t values[] = {0,      1,  5,  12,  99,  100,  999,       1000,
                              123456, -1, -5, -12, -99, -100, INT32_MAX, INT32_MIN};
    for (int32_t pedigree : values) {
        for (int32_t number : values) {
            identifier id;
            id.build(pedigree, number);
            EXPECT_EQ(id.text(), reference_identifier(pedigree, number)) << pedigree << " " << number;
        }
    }
}

TEST(PedLine, SplitsPhenotypesAtTwoOrMoreBlanks)
{
    struct row {
        std::string text;
        std::vector<std::string> phenotypes;
    };
    const std::string long_token(45, 'a');
    const std::vector<row> rows = {
        {"12  34", {"12", "34"}},
        {"1 2 3 4", {"1234"}},
        {"1\t2", {"12"}},
        {"1 \t2", {"1", "2"}},
        {"1    2  ", {"1", "2"}},
        {"1 ", {"1"}},
        {"A B  C D\r\rE", {"AB", "CD", "E"}},
        {long_token + " b", {long_token + "b"}},
        {"", {}},
    };
    for (const auto& r : rows) {
        std::string text = r.text;
        std::array<std::string_view, 4> slots;
        // Starting from -1 shows that the count is written even for the empty text, where it must
        // become 0.
        int16_t count = -1;
        EXPECT_TRUE(split_phenotypes(text, slots, count));
        EXPECT_EQ(std::vector<std::string>(slots.begin(), slots.begin() + count), r.phenotypes)
            << "[" << r.text << "]";
    }
}

TEST(PedLine, SplitKeepsThePhenotypesThatFitAndSaysTheRestDoNot)
{
    // Three phenotypes meet two slots: the result is false, yet the slots and the count must
    // describe the first two.
    std::string text = "1  2  3";
    std::array<std::string_view, 2> slots;
    int16_t count = 0;
    EXPECT_FALSE(split_phenotypes(text, slots, count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(slots[0], "1");
    EXPECT_EQ(slots[1], "2");
}

} // namespace
