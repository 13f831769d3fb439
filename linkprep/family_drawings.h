#pragma once
// --draw: each family drawn as it was prepared and written, into files
// staged with the run's other outputs and published with them. A family
// that cannot be drawn is named at the end and the others are drawn; the
// run then ends with code 4 (report_code::drawing_failed).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing/prepared_family.h"

struct linkprep_options;
class family_source;
class locus_table;
class publish_set;
class pdf_pages;
class tarvik_pedigree;

class family_drawings {
public:
    explicit family_drawings(const linkprep_options& o);
    ~family_drawings();
    family_drawings(const family_drawings&) = delete;
    family_drawings& operator=(const family_drawings&) = delete;

    bool wanted() const;

    // Each --draw-family word must name a family of the records: 0, or 1
    // after a report.
    int check_families(const family_source& records) const;
    // The trait and the markers, looked up in the table of the first family:
    // 0, or the code after a report.
    int choose_loci(const locus_table& table);
    // The drawings are staged in the run's set, in whatever folder, and put
    // in place with its other files. 0 or a code.
    int start(publish_set& run_set);
    // Draws a family that has been prepared and written. 0, or the code of
    // a failure to write that ends the run.
    int draw(tarvik_pedigree& persons, int32_t first_copy);
    // Ends the drawing: the names of the files in the folder of the run's
    // outputs go into `run_leaves`; the families that could not be drawn
    // are reported. 0, the code that ends the run, or drawing_failed.
    int finish(std::vector<std::string>& run_leaves);
    // Adds the paths of the drawings in another folder, once published.
    void published(std::vector<std::string>& files) const;

private:
    std::string leaf_for(const std::string& word);
    int write_one(const std::string& word, const std::string& svg);

    const linkprep_options& options_;
    drawing_loci loci_;
    std::string staged(const std::string& leaf);

    publish_set* set_ = nullptr;
    std::string folder_;
    bool with_run_ = true;
    std::unique_ptr<pdf_pages> pdf_;
    std::vector<std::string> leaves_;
    std::vector<std::string> failures_;
};
