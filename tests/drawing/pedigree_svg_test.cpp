/*
 * Checks the SVG text that pedigree_svg writes for a laid-out family, by finding and counting
 * exact pieces of it without parsing the XML. Each test builds a drawn_family, runs lay_out on it
 * and passes both on. The pieces fix the order of attributes and sometimes the element that
 * follows, so a change in the text can fail here even if the picture stays the same.
 */
#include "drawing/pedigree_svg.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // The search resumes one character after a match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Half-siblings married: a consanguineous marriage, an added mother, a
// proband of unknown sex and status, and a label that XML must escape.
drawn_family sample()
{
    drawn_family f;
    f.word = "W&1";
    // Parents are positions in this list: 4 has 0 and 1, 5 has 0 and 2, so they share the father
    // at 0. That makes three couples with one child each.
    f.persons = {
        {.label = "1", .sex = 'M', .affection = affection_status::affected},
        {.label = "2", .sex = 'F', .affection = affection_status::unaffected, .added = true},
        {.label = "3", .sex = 'F', .affection = affection_status::unaffected},
        {.label = "4", .sex = 'M', .father = 0, .mother = 1},
        {.label = "5", .sex = 'F', .father = 0, .mother = 2},
        {.label = "<6>",
         .sex = 'X',
         .proband = true,
         .loop_breaker = true,
         .father = 3,
         .mother = 4,
         .notes = {"D1S2 AE (13)"}},
    };
    return f;
}

TEST(PedigreeSvg, EachPersonMarriageAndSibshipIsAGroupThatSaysWhatItIs)
{
    const drawn_family f = sample();
    const family_layout l = lay_out(f);
    ASSERT_TRUE(l.ok);
    const std::string svg = pedigree_svg(f, l);
    EXPECT_EQ(count(svg, "<g class=\"person\""), 6u);
    EXPECT_EQ(count(svg, "<g class=\"marriage\""), 3u);
    EXPECT_EQ(count(svg, "<g class=\"sibship\""), 3u);
    // An id is the family word, a colon and the label, with both parts escaped; the marriages and
    // sibships below refer to persons by the same ids.
    EXPECT_NE(svg.find("<g class=\"person\" id=\"W&amp;1:1\" data-sex=\"m\" data-affection=\"affected\""),
              std::string::npos);
    EXPECT_NE(svg.find("id=\"W&amp;1:2\" data-sex=\"f\" data-affection=\"unaffected\""), std::string::npos);
    EXPECT_NE(svg.find("data-added=\"yes\"><circle"), std::string::npos);
    EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);
    EXPECT_NE(svg.find("<text x=\""), std::string::npos);
    EXPECT_NE(svg.find(">added</text>"), std::string::npos);
    EXPECT_NE(svg.find("id=\"W&amp;1:&lt;6&gt;\" data-sex=\"u\" data-affection=\"unknown\""), std::string::npos);
    // The shape follows the sex: a polygon for the unknown one here, a circle for the added woman
    // above.
    EXPECT_NE(svg.find("data-proband=\"yes\" data-loop-breaker=\"yes\"><polygon"), std::string::npos);
    EXPECT_NE(svg.find(">?</text>"), std::string::npos);
    EXPECT_NE(svg.find(">D1S2 AE (13)</text>"), std::string::npos);
    EXPECT_NE(svg.find("class=\"proband-arrow\""), std::string::npos);
    EXPECT_NE(svg.find("<g class=\"marriage\" data-spouses=\"W&amp;1:4 W&amp;1:5\" data-consanguineous=\"yes\""),
              std::string::npos);
    EXPECT_NE(svg.find("<g class=\"marriage\" data-spouses=\"W&amp;1:1 W&amp;1:2\" data-consanguineous=\"no\""),
              std::string::npos);
    EXPECT_NE(svg.find(
                  "<g class=\"sibship\" data-parents=\"W&amp;1:4 W&amp;1:5\" data-children=\"W&amp;1:&lt;6&gt;\""),
              std::string::npos);
    EXPECT_EQ(count(svg, "<polyline"), 4u) << "one line per marriage, two for the consanguineous one";
    EXPECT_NE(svg.find(">W&amp;1</text>"), std::string::npos) << "the family word on the page";
}

} // namespace

namespace {

TEST(PedigreeSvg, LabelsAreAlwaysWellFormedUtf8)
{
    drawn_family f;
    // The byte D8 would start a two-byte UTF-8 character, but the S after it cannot continue one,
    // so it is taken as Latin-1 and written as C3 98.
    f.word = "\xd8ST";
    // The first label is valid UTF-8 already and must not be converted again. In the second, the
    // control character 01 is not allowed in XML 1.0 even when escaped, so a question mark
    // replaces it, and FF, which never occurs in UTF-8, becomes C3 BF.
    f.persons = {{.label = "\xc3\xa6", .sex = 'M'}, {.label = "a\x01\xff", .sex = 'F'}};
    const std::string svg = pedigree_svg(f, lay_out(f));
    EXPECT_NE(svg.find("id=\"\xc3\x98ST:\xc3\xa6\""), std::string::npos) << "Latin-1 read as such, UTF-8 kept";
    EXPECT_NE(svg.find(">a?\xc3\xbf</text>"), std::string::npos);
}

} // namespace
