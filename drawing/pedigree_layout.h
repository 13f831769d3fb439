#pragma once
// The layout of one family's drawing, from plain structures: generations in
// rows, spouses side by side, each sibship hung from its parents' marriage
// in the order of the file, and no two symbols overlapping. Pure geometry;
// the SVG text is made from it elsewhere.

#include <cstddef>
#include <string>
#include <vector>

enum class affection_status { affected, unaffected, unknown };

struct drawn_person {
    // The label: the person's code within the family.
    std::string label;
    char sex = 'X'; // 'M', 'F' or 'X'
    affection_status affection = affection_status::unknown;
    bool added = false;
    bool proband = false;
    bool loop_breaker = false;
    // Indexes into the family's persons, -1 for none; both or neither.
    int father = -1;
    int mother = -1;
    // Lines under the label (genotypes), in order.
    std::vector<std::string> notes{};
};

struct drawn_family {
    std::string word;
    std::vector<drawn_person> persons;
};

// The page's measures, in its own units (SVG user units, 1/96 inch).
struct layout_measures {
    double symbol = 28;       // side of a square, diameter of a circle
    double gap = 18;          // least space between two neighbours' extents
    double unit_gap = 14;     // more between persons who are not married
    double font = 11;         // label text
    double line = 13;         // height of a label line
    double sibship_drop = 22; // from the sibship bar down to a child's top
    double margin = 30;
    double title = 28; // the band of the family word at the top
};

struct placed_marriage {
    int father = -1;
    int mother = -1;
    bool consanguineous = false;
    // Where the children hang: the middle of the marriage line.
    double hang_x = 0;
    double hang_y = 0;
    // The line as a polyline: straight between neighbours, raised over the
    // persons between spouses who are not neighbours.
    std::vector<double> points; // x0 y0 x1 y1 ...
};

struct placed_sibship {
    std::size_t marriage = 0;
    std::vector<int> children; // in file order
    double bar_y = 0;
    double bar_from = 0;
    double bar_to = 0;
};

struct family_layout {
    bool ok = false;
    std::string failure; // why not, when not ok
    std::vector<int> generation;
    std::vector<double> x; // centres of the symbols
    std::vector<double> y;
    std::vector<placed_marriage> marriages;
    std::vector<placed_sibship> sibships;
    double width = 0;
    double height = 0;
    layout_measures measures;
};

// The layout of `family`; not ok (with the reason) when a person is among
// its own ancestors or a parent is not one of the family's persons.
family_layout lay_out(const drawn_family& family, const layout_measures& measures = {});

// The estimated width of a label line in the measures' font.
double text_width(const std::string& text, const layout_measures& measures);
