// Pedigrees far deeper and wider than families ever are: linking, loop
// breaking, rejoining and allele recoding must neither recurse down the
// generations (a stack overflow under the sanitizers) nor slow down
// quadratically. The fixed-column files are written at test time.

#include <gtest/gtest.h>

#include <string>

#include "pedigree/allele_recoding.h"
#include "pedigree/tarvik_pedigree.h"
#include "pedigree_test_support.h"
#include "tarvik_fixture.h"

namespace {

using namespace pedigree_test;

class PedigreeScale : public scratch {};

// Four base-36 characters: room for 1,679,616 persons.
std::string code_of(int32_t n)
{
    const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string code(4, '0');
    for (int i = 3; i >= 0; --i, n /= 36)
        code[static_cast<std::size_t>(i)] = digits[n % 36];
    return code;
}

// One fixed-column record of family "F" with one marker entry D1S1.
std::string record(const std::string& individual, char status, char sex, const std::string& father,
                   const std::string& mother, const std::string& alleles)
{
    auto column = [](std::string code) { return code.append(4 - code.size(), ' '); };
    std::string line = "F       " + column(individual) + status + std::string(48 + 6, ' ') + sex;
    line += column(father) + column(mother);
    line += "D1S1" + alleles + std::string(8 - alleles.size(), ' ') + "\n";
    return line;
}

std::unique_ptr<tarvik_pedigree> load(const std::string& file)
{
    auto p = std::make_unique<tarvik_pedigree>(4, "F");
    file_handle f;
    if (f.open(file, "rb"))
        p->load(f);
    return p;
}

// Generation g is the man 2g, son of the man 2g - 2 and his wife 2g - 1, a
// founder; the last man has no wife and is the only leaf.
TEST_F(PedigreeScale, AChainOfOneHundredThousandGenerations)
{
    constexpr int32_t generations = 100000;
    constexpr int32_t breaker_generation = generations / 2;
    std::string text;
    text.reserve(static_cast<std::size_t>(generations) * 2 * 90);
    for (int32_t g = 0; g < generations; ++g) {
        std::string father = g == 0 ? "" : code_of(2 * g - 2);
        std::string mother = g == 0 ? "" : code_of(2 * g - 1);
        text += record(code_of(2 * g), g == breaker_generation ? '2' : '0', 'M', father, mother,
                       g % 2 == 0 ? "AB" : "AC");
        if (g + 1 < generations)
            text += record(code_of(2 * g + 1), '0', 'F', "", "", g % 3 == 0 ? "BD" : "CD");
    }
    auto p = load(write_file("chain.txt", text));
    const int32_t persons = 2 * generations - 1;
    ASSERT_EQ(p->count(), persons);

    ASSERT_EQ(p->do_pointers(), 1) << messages();
    const tarvik_person* last = p->tarvik_at(persons - 1);
    ASSERT_NE(last->parents, nullptr);
    EXPECT_EQ(last->parents->father, p->tarvik_at(persons - 3));
    EXPECT_EQ(p->tarvik_at(0)->top_ancestor(), p->tarvik_at(0));
    EXPECT_EQ(const_cast<tarvik_person*>(last)->top_ancestor(), p->tarvik_at(0));

    // The proband is chosen by walking up all the generations from the leaf.
    ASSERT_EQ(p->break_loops(), 1) << messages();
    EXPECT_EQ(p->proband, p->tarvik_at(0));
    ASSERT_EQ(p->count(), persons + 1);
    const std::string breaker = "F" + code_of(2 * breaker_generation);
    EXPECT_EQ(p->tarvik_at(persons)->id, "XX" + breaker);
    EXPECT_EQ(named(*p, "F" + code_of(2 * breaker_generation + 2))->father_id, "XX" + breaker);
    ASSERT_EQ(p->do_pointers(), 1) << messages();

    ASSERT_EQ(p->rejoin_loops(), 1);
    EXPECT_EQ(p->count(), persons);
    EXPECT_EQ(named(*p, "F" + code_of(2 * breaker_generation + 2))->father_id, breaker);
    EXPECT_EQ(messages(), "");

    ASSERT_EQ(recode_alleles(0, 4, nullptr, *p), 1) << messages();
    EXPECT_EQ(p->tarvik_at(0)->markers[0].marker_phenotype.size(), 8u);
}

TEST_F(PedigreeScale, AFamilyOfTenThousandChildren)
{
    constexpr int32_t children = 10000;
    std::string text = record("FA", '0', 'M', "", "", "AB") + record("MO", '0', 'F', "", "", "CD");
    for (int32_t c = 0; c < children; ++c)
        text += record(code_of(c), c == children - 1 ? '1' : '0', c % 2 == 0 ? 'M' : 'F', "FA", "MO",
                       c % 2 == 0 ? "AC" : "BD");
    auto p = load(write_file("wide.txt", text));
    ASSERT_EQ(p->count(), children + 2);

    ASSERT_EQ(p->do_pointers(), 1) << messages();
    const tarvik_person* father = named(*p, "FFA");
    ASSERT_EQ(father->marriage_count(), 1);
    const marriage& m = *father->marriages()[0];
    EXPECT_EQ(m.mother, named(*p, "FMO"));
    ASSERT_EQ(m.child_count(), children);
    EXPECT_EQ(m.children.front(), p->tarvik_at(2));
    EXPECT_EQ(m.children.back(), p->tarvik_at(children + 1));

    ASSERT_EQ(p->break_loops(), 1) << messages();
    EXPECT_EQ(p->proband, p->tarvik_at(children + 1));
    EXPECT_EQ(p->count(), children + 2);
    ASSERT_EQ(p->rejoin_loops(), 1);

    ASSERT_EQ(recode_alleles(0, 4, nullptr, *p), 1) << messages();
    EXPECT_EQ(messages(), "");
}

} // namespace
