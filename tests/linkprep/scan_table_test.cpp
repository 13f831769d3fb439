/*
 * Checks the scores of a multipoint scan, the tables written from them and the reading of the
 * marker map. The map gives the chromosomes from which plan_scan makes positions and windows, and
 * the lods hold one list of families per position, in the plan's order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linkprep/scan_map.h"
#include "linkprep/scan_table.h"

TEST(score_of, the_total_lod_and_hetlods_hlod_with_alpha)
{
    position_score s = score_of({2.0, 2.0});
    EXPECT_DOUBLE_EQ(s.lod, 4.0);
    // The HLOD is the largest sum of log10(α·10^lod + 1 − α) over the families. With both lods at
    // 2 it grows with α, so the best α is 1 and the HLOD equals the total.
    EXPECT_NEAR(s.hlod, 4.0, 1e-9);
    EXPECT_DOUBLE_EQ(s.alpha, 1.0);
    // Linked in one family of two: α̂ about a half, the HLOD above the lod.
    s = score_of({3.0, -3.0});
    EXPECT_DOUBLE_EQ(s.lod, 0.0);
    // At α 0.5 the two families give about 2.70 and -0.30, together 2.40, although the lods cancel
    // to 0.
    EXPECT_GT(s.hlod, 2.0);
    EXPECT_NEAR(s.alpha, 0.5, 0.051);
    // No evidence at all: HLOD 0 at α 0.
    s = score_of({-2.0, -1.0});
    EXPECT_DOUBLE_EQ(s.hlod, 0.0);
    EXPECT_DOUBLE_EQ(s.alpha, 0.0);
}

TEST(multipoint_scan_text, one_row_per_position_and_NA_where_none_scored)
{
    const std::vector<scan_chromosome> map{{"2", {{"A", 0}, {"B", 4}}}};
    scan_plan plan = plan_scan(map, 2, 2.0);
    ASSERT_EQ(plan.positions.size(), 3u);
    // A window of -1 marks a position that no window scores; its list of lods is left empty to
    // match.
    plan.positions[1].window = -1;
    const position_lods lods{{1.0, 0.5}, {}, {0.25, 0.25}};
    EXPECT_EQ(multipoint_scan_text(map, plan, lods),
              "chromosome\tposition\tlod\thlod\talpha\twindow\n"
              "2\t0.000\t1.500000\t1.500000\t1.00\tA B\n"
              "2\t2.000\tNA\tNA\tNA\tNA\n"
              "2\t4.000\t0.500000\t0.500000\t1.00\tA B\n");
    EXPECT_EQ(unscored_positions(map, plan, lods), (std::vector<std::string>{"2:2.000"}));
    const std::vector<run_family> families{{1, "F1"}, {2, "F2"}};
    // One theta per position, the unscored one included, so that the indexes stay in step with the
    // plan.
    const std::vector<double> thetas{0.0, 0.0196, 0.0392};
    // Rows run by family and then by position, and the unscored position has no row here, where
    // the scan table prints NA.
    EXPECT_EQ(multipoint_lod_table_text(map, plan, lods, thetas, families),
              "run\tloci\tfamily\tpedigree\ttheta\tlod\tchromosome\tposition\n"
              "1\tA B\tF1\t1\t0.000\t1.000000\t2\t0.000\n"
              "1\tA B\tF1\t1\t0.039\t0.250000\t2\t4.000\n"
              "1\tA B\tF2\t2\t0.000\t0.500000\t2\t0.000\n"
              "1\tA B\tF2\t2\t0.039\t0.250000\t2\t4.000\n");
}

TEST(read_scan_map, keeps_the_named_markers_by_chromosome_in_map_order)
{
    // D1S3 stands first in the text but comes last in the result, because markers are ordered by
    // cM. OTHER is not a wanted name and is dropped.
    const std::string text =
        "1 D1S3 20.5 3000\n"
        "# a comment\n"
        "1 D1S1 0 1000\n"
        "X DXS1 7 10\n"
        "1 OTHER 5 2000\n"
        "1 D1S2 10 2000\n";
    const std::string named[] = {"D1S1", "D1S2", "D1S3", "DXS1"};
    std::vector<scan_chromosome> map;
    std::string message;
    ASSERT_TRUE(read_scan_map(text, "m.map", named, map, message)) << message;
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0].name, "1");
    ASSERT_EQ(map[0].markers.size(), 3u);
    EXPECT_EQ(map[0].markers[0].name, "D1S1");
    EXPECT_EQ(map[0].markers[2].cm, 20.5);
    EXPECT_EQ(map[1].markers[0].name, "DXS1");

    struct bad {
        std::string text, message;
    } rows[] = {
        {"1 D1S1 x 5\n",
         "m.map:1: expected a chromosome, a marker name, its position in cM (0 to 100000) and its base-pair position"},
        {"1 D1S1 1e6 5\n",
         "m.map:1: expected a chromosome, a marker name, its position in cM (0 to 100000) and its base-pair position"},
        {"1 D1S1 1 5\n1 D1S1 2 6\n", "m.map:2: marker D1S1 is listed a second time (first on line 1)"},
        {"1 D1S1 1 5\n", "m.map: marker D1S2 is not in the map"},
    };
    // D1S2 is absent from the first two rows as well, yet their message is about the line: a
    // malformed line is reported before a missing marker.
    const std::string two[] = {"D1S1", "D1S2"};
    for (const bad& b : rows) {
        EXPECT_FALSE(read_scan_map(b.text, "m.map", two, map, message));
        EXPECT_EQ(message, b.message);
    }
}
