#pragma once
// A marker map as PLINK's .map file lays it out: per line the chromosome,
// the marker's name, its position in centimorgans and, optionally, its
// base-pair position. Blanks or tabs separate the columns.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct map_place {
    std::string chromosome;
    double centimorgans = 0.0;
};

class marker_map {
public:
    // Reports (code 2, with the file and line) a line of fewer than three
    // columns, a position that is not a number, a marker named twice.
    bool read(const std::string& file);

    const std::string& file() const { return file_; }
    // The markers in file order.
    const std::vector<std::string>& names() const { return names_; }
    std::optional<map_place> place(const std::string& name) const;
    // Map order: chromosomes 1, 2, ... then X, Y, XY, MT and any other by
    // name, and by position within one. Ties keep the given order.
    void sort_in_map_order(std::vector<std::string>& markers) const;

private:
    std::string file_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, map_place> places_;
};
