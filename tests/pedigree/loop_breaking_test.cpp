/*
 * Breaks marriage and inbreeding loops in pedigrees read from fixtures, and joins them again.
 * break_loops appends a copy of a loop breaker that takes over the spouse and children, while the
 * breaker keeps its parents; rejoin_loops removes the copies and restores the records. Both work
 * on identifiers and statuses, so do_pointers has to run again before marriages and parents are
 * looked at. The tests also cover the choice of a proband, faults that must be reported, and the
 * search for loops that no breaker cuts.
 */
#include "pedigree/tarvik_pedigree.h"
#include "pedigree/unbroken_loops.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pedigree_test_support.h"
#include "tarvik_fixture.h"

namespace {

using namespace pedigree_test;

class LoopBreaking : public scratch {};

// Gives the statuses in record order. Copies are appended behind the records, so a status past the
// original count belongs to a copy.
std::vector<std::string> statuses_of(const tarvik_pedigree& p)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < p.count(); ++i)
        out.push_back(p.tarvik_at(i)->proband_status);
    return out;
}

// The nine persons of loop.txt in record order. The first copy therefore stands at index 9, and
// this same list must come back after rejoining.
const std::vector<std::string> loop_ids = {"9G1", "9G2", "9A", "9B", "9WA", "9HB", "9C", "9D", "9E"};

TEST_F(LoopBreaking, TheCopyTakesOverTheSpouseAndChildren)
{
    auto p = load_fixture("loop.txt");
    ASSERT_EQ(p->break_loops(), 1);
    EXPECT_EQ(p->proband, named(*p, "9E"));
    EXPECT_EQ(p->proband_given, 1);
    // Breaking changes the identifiers of parents, so links made before it would be stale; the
    // pedigree counts as unlinked until do_pointers runs.
    EXPECT_FALSE(p->linked());
    auto ids = loop_ids;
    ids.push_back("XX9C");
    EXPECT_EQ(ids_of(*p), ids);
    tarvik_person* copy = p->tarvik_at(9);
    // The copy carries the breaker's loop number, which rejoin_loops needs to pair the two again.
    EXPECT_EQ(copy->proband_status, "2");
    EXPECT_FALSE(copy->father_id.has_value());
    EXPECT_FALSE(copy->mother_id.has_value());
    EXPECT_EQ(named(*p, "9E")->father_id, "XX9C");
    // The breaker is unchanged but for its children.
    EXPECT_EQ(named(*p, "9C")->father_id, "9A");
    EXPECT_EQ(named(*p, "9C")->proband_status, "2");

    // Linking leaves the persons where they are, so the pointer to the copy still holds. The loop
    // is now cut: 9C is reached through its parents only, and the marriage to 9D hangs on the
    // copy.
    ASSERT_EQ(p->do_pointers(), 1);
    const tarvik_person* breaker = named(*p, "9C");
    ASSERT_NE(breaker->parents, nullptr);
    EXPECT_EQ(breaker->marriage_count(), 0);
    ASSERT_EQ(copy->marriage_count(), 1);
    EXPECT_EQ(copy->marriages()[0]->mother, named(*p, "9D"));
    EXPECT_EQ(children_ids(*copy->marriages()[0]), std::vector<std::string>{"9E"});
    EXPECT_EQ(copy->sequence, 10);

    // Twice: nothing more is added.
    EXPECT_EQ(p->break_loops(), 1);
    EXPECT_EQ(p->count(), 10);

    // From here the copy is no longer among the persons, so the checks below look people up by
    // name and do not use the earlier pointer.
    ASSERT_EQ(p->rejoin_loops(), 1);
    EXPECT_EQ(ids_of(*p), loop_ids);
    EXPECT_EQ(named(*p, "9E")->father_id, "9C");
    EXPECT_EQ(p->loops_broken, 0);
    EXPECT_EQ(p->proband, named(*p, "9E"));
    ASSERT_EQ(p->do_pointers(), 1);
    EXPECT_EQ(children_ids(*named(*p, "9C")->marriages()[0]), std::vector<std::string>{"9E"});
    EXPECT_EQ(reporter.last_code(), 0);
}

// Status 9 marks a person who is both the proband and a loop breaker. One status column cannot say
// both after the split, so the person becomes 1 and the copy 2; rejoining has to put the 9 back,
// not leave the 1.
TEST_F(LoopBreaking, AStatusNineProbandIsSplitAndRestored)
{
    auto p = load_fixture("loop_status9.txt");
    ASSERT_EQ(p->break_loops(), 1);
    EXPECT_EQ(p->proband, named(*p, "9C"));
    EXPECT_EQ(named(*p, "9C")->proband_status, "1");
    EXPECT_EQ(p->tarvik_at(9)->id, "XX9C");
    EXPECT_EQ(p->tarvik_at(9)->proband_status, "2");
    EXPECT_EQ(named(*p, "9E")->father_id, "XX9C");
    ASSERT_EQ(p->rejoin_loops(), 1);
    EXPECT_EQ(ids_of(*p), loop_ids);
    EXPECT_EQ(named(*p, "9C")->proband_status, "9");
    EXPECT_EQ(named(*p, "9E")->father_id, "9C");
    EXPECT_EQ(reporter.last_code(), 0);
}

// With no proband in the records, break_loops climbs to an ancestor and gives that person status
// 1. If the person chosen was a loop breaker with status 2, the 2 moves to an added copy, hence
// four statuses from three records. Rejoining undoes the choice and restores the status read from
// the file. A choice that lands inside a loop fails and leaves the statuses as they were.
TEST_F(LoopBreaking, ChoosesTheProbandWhenTheRecordsNameNone)
{
    struct row {
        std::string fixture;
        int16_t result;
        std::vector<std::string> statuses_broken;
        std::vector<std::string> statuses_rejoined;
        std::string messages;
    };
    const std::vector<row> rows = {
        // The child's mother has no parents: the climb ends at the father.
        {"auto_proband.txt", 1, {"1", " ", "0"}, {"0", " ", "0"}, ""},
        {"auto_proband_status2.txt", 1, {"1", "0", "0", "2"}, {"2", "0", "0"}, ""},
        {"auto_proband_in_loop.txt",
         0,
         {"3", "0", "0"},
         {"3", "0", "0"},
         "Automatically selected proband is in a loop"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.fixture);
        reporter.clear_last_code();
        messages().clear();
        auto p = load_fixture(r.fixture);
        EXPECT_EQ(p->break_loops(), r.result);
        EXPECT_EQ(statuses_of(*p), r.statuses_broken);
        EXPECT_EQ(captured(), r.messages);
        if (r.result == 1) {
            EXPECT_EQ(p->proband, named(*p, "2F"));
            // Tells a chosen proband from one named in the records, for which the value is 1.
            EXPECT_EQ(p->proband_given, 0);
        }
        // Also called after a failed break, where it must leave the statuses alone and still end
        // with no proband.
        p->rejoin_loops();
        EXPECT_EQ(statuses_of(*p), r.statuses_rejoined);
        EXPECT_EQ(p->proband, nullptr);
    }
}

// In a cycle the climb towards a founder has no end, so it must stop with an error. Which person
// of the cycle gets named depends on where the climb notices it, so either is accepted.
TEST_F(LoopBreaking, AnAncestryCycleIsReportedNotClimbedForever)
{
    auto p = load_fixture("ancestry_cycle.txt");
    EXPECT_EQ(p->break_loops(), 0);
    EXPECT_EQ(reporter.last_code(), 2);
    EXPECT_TRUE(captured() == "6A is among its own ancestors\n" || captured() == "6C is among its own ancestors\n")
        << captured();
}

TEST_F(LoopBreaking, AnUnmatchedBreakerIsReported)
{
    auto p = load_fixture("loop.txt");
    ASSERT_EQ(p->break_loops(), 1);
    // The copy's loop number no longer matches its breaker.
    p->tarvik_at(9)->proband_status = "4";
    // The return value is 1 even though a breaker stays unmatched; only the code 3 and the message
    // tell of it. The copy is kept, so the count remains 10.
    EXPECT_EQ(p->rejoin_loops(), 1);
    EXPECT_EQ(reporter.last_code(), 3);
    EXPECT_EQ(captured().substr(0, 44), "Tried to rejoin loops but could not match 9C");
    EXPECT_EQ(p->count(), 10);
}

// 9C and 9D are the parents of 9E and share the number 2, so the number alone cannot pair a
// breaker with its copy. A mix-up would give 9E the wrong parent on rejoining.
TEST_F(LoopBreaking, TwoBreakersOfOneLoopNumberKeepTheirOwnCopies)
{
    auto p = load_fixture("loop.txt");
    named(*p, "9D")->proband_status = "2";
    ASSERT_EQ(p->break_loops(), 1);
    auto broken = loop_ids;
    broken.push_back("XX9C");
    broken.push_back("XX9D");
    EXPECT_EQ(ids_of(*p), broken);
    EXPECT_EQ(named(*p, "9E")->mother_id, "XX9D");
    p->rejoin_loops();
    EXPECT_EQ(ids_of(*p), loop_ids);
    EXPECT_EQ(named(*p, "9E")->mother_id, "9D");
    EXPECT_EQ(reporter.last_code(), 0);
}

// One line per person: identifier, status, father, mother.
std::string state_of(const tarvik_pedigree& p)
{
    std::string out;
    for (int32_t i = 0; i < p.count(); ++i) {
        const tarvik_person* q = p.tarvik_at(i);
        out += q->id.value_or("<none>") + " " + q->proband_status + " " + q->father_id.value_or("<none>") + " " +
               q->mother_id.value_or("<none>") + "\n";
    }
    return out;
}

// Stands at namespace scope because its address is a template argument below, which needs an
// object of static storage. It outlives a run, so each run empties it first.
std::vector<std::string> rejoin_messages;

// Every person but two is a loop breaker: loop numbers shared, two status-9
// persons split, parent columns in another letter case, a person named as
// another breaker's copy, and copies that take the names of other copies.
// The stored states were taken from the plain search, before copies and
// breakers were paired through an index; the second run renumbers two
// copies after breaking, so that three persons stay unmatched.
TEST_F(LoopBreaking, ManyBreakersBreakAndRejoinAsBefore)
{
    std::ifstream stored(fixture("many_breakers.expected"), std::ios::binary);
    std::ostringstream expected;
    expected << stored.rdbuf();
    // An unreadable fixture would give an empty text; stopping here names that cause instead of a
    // long mismatch at the end.
    ASSERT_FALSE(expected.str().empty());

    std::string got;
    for (bool renumber : {false, true}) {
        test_reports::reporting reports(test_reports::push_to<&rejoin_messages>);
        rejoin_messages.clear();
        auto p = load_fixture("many_breakers.txt");
        ASSERT_EQ(p->break_loops(), 1);
        if (!renumber) {
            got += "broken:\n" + state_of(*p);
        } else {
            // Done after breaking and before rejoining, so that the copies carry numbers their
            // breakers do not have.
            named(*p, "XXXXC")->proband_status = "6";
            named(*p, "XXXXH")->proband_status = "3";
        }
        ASSERT_EQ(p->rejoin_loops(), 1);
        got += (renumber ? "rejoined after renumbering:\n" : "rejoined:\n") + state_of(*p) + "messages:\n";
        for (const std::string& m : rejoin_messages)
            got += m + "\n";
        EXPECT_EQ(reporter.last_code(), renumber ? 3 : 0);
    }
    EXPECT_EQ(got, expected.str());
}

// A loop is found in the linked pedigree until its breaker's copy cuts it;
// half-siblings, several marriages and a pedigree after breaking hold none.
TEST_F(LoopBreaking, AnUnbrokenLoopIsFoundWithItsPersons)
{
    auto p = load_fixture("loop.txt");
    ASSERT_EQ(p->do_pointers(), 1);
    // The path starts at 9C, goes up through the father 9A and comes back through the spouse 9D.
    // Their child 9E hangs below the loop and is not on it. The search follows links, so
    // do_pointers must have run.
    EXPECT_EQ(unbroken_loop(*p), (std::vector<std::string>{"9C", "9A", "9B", "9D"}));
    EXPECT_FALSE(check_loops_broken(*p, "9"));
    EXPECT_EQ(
        messages(),
        "Family 9 has a loop that no loop breaker cuts, through 9C, 9A, 9B, 9D. Mark one person of the loop "
        "whose parents and children are on it as its breaker: 2 in column 13 of that person's record (3 to 8 "
        "for each further loop)\n");

    reporter.clear_last_code();
    auto broken = load_fixture("loop.txt");
    ASSERT_EQ(broken->break_loops(), 1);
    ASSERT_EQ(broken->do_pointers(), 1);
    EXPECT_TRUE(unbroken_loop(*broken).empty());

    auto half = load_fixture("half_siblings.txt");
    ASSERT_EQ(half->do_pointers(), 1);
    EXPECT_TRUE(unbroken_loop(*half).empty());
}

} // namespace
