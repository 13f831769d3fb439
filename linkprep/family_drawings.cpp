/*
 * Draws pedigrees into files staged in the run's publish set, one file per family or, for a PDF,
 * one page per family in a single file. The option checks come first: check_families tests the
 * family words, and choose_loci fills loci_, which draw reads. start must run before draw, since
 * it sets set_ and folder_ and opens the PDF. finish then closes the PDF and reports failures_,
 * the families that could not be drawn. A nonzero code from draw means that a file could not be
 * staged or written, while a family that cannot be drawn leaves it at 0.
 */
#include "linkprep/family_drawings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "drawing/pedigree_svg.h"
#include "drawing/svg_render.h"
#include "hetlod/plot/lod_plot.h"
#include "linkprep/options.h"
#include "linkprep/run_reporting.h"
#include "loci/locus_lookup.h"
#include "pedigree/family_source.h"
#include "pedigree/tarvik_pedigree.h"
#include "support/error_reporter.h"
#include "support/file_names.h"
#include "support/publish_set.h"

namespace {

std::string folder_of(const std::string& path)
{
    // A bare file name has an empty folder part, which stat could not look up: "fam.svg" gives
    // ".".
    const std::string folder = path.substr(0, last_component_start(path));
    return folder.empty() ? "." : folder;
}

bool same_folder(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    // Device and inode are compared instead of text, so "out/a.svg" and "./out/b" count as one
    // folder. A folder that stat cannot reach counts as different.
    return stat(folder_of(a).c_str(), &sa) == 0 && stat(folder_of(b).c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A family word as part of a file name: a byte other than a letter, a
// digit, '.', '_' or '-' becomes '_', so that no word leaves the folder.
std::string file_word(const std::string& word)
{
    std::string out = word;
    for (char& c : out)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            c = '_';
    return out;
}

bool write_text(const std::string& path, const std::string& text)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    bool ok = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // Buffered bytes may reach the disk only at the close, so a failing fclose means a failed
    // write even when fwrite took everything.
    if (out != nullptr && std::fclose(out) != 0)
        ok = false;
    return ok;
}

} // namespace

// The options are held by reference and must outlive this object.
family_drawings::family_drawings(const linkprep_options& o) : options_(o)
{
}

// Defined here because the header only declares pdf_pages, and unique_ptr needs the complete type
// to delete it.
family_drawings::~family_drawings() = default;

bool family_drawings::wanted() const
{
    return !options_.draw.empty();
}

int family_drawings::check_families(const family_source& records) const
{
    std::set<std::string> words;
    for (std::size_t i = 0; i < records.family_count(); ++i)
        words.insert(records.word(i));
    // The first word not found ends the check; with no --draw-family there is nothing to test.
    for (const std::string& w : options_.draw_families)
        if (words.count(w) == 0)
            return reporter.fail_with_code(report_code::unknown_name,
                                           "linkprep: --draw-family %s: %s holds no family of that word\n",
                                           w.c_str(), options_.records.c_str());
    return 0;
}

int family_drawings::choose_loci(const locus_table& table)
{
    // --trait wins, then the first of the chosen loci; with neither, the name looked up is empty.
    const std::string trait = !options_.trait.empty() ? options_.trait
                              : options_.loci.empty() ? std::string()
                                                      : options_.loci.front();
    loci_.trait = find_locus_slot(table, trait);
    if (loci_.trait < 0)
        return reporter.fail_with_code(report_code::unknown_name, "Unknown locus %s\n", trait.c_str());
    // The slot is known not to be negative here, so the cast to an unsigned index is sound.
    if (table.loci[static_cast<std::size_t>(loci_.trait)].type != affection)
        return reporter.fail_with_code(
            report_code::bad_request,
            "linkprep: the drawings show the status at an affection locus, and %s is not one; name one with "
            "--trait\n",
            trait.c_str());
    // Emptied first, so that a second call replaces the markers instead of adding to them.
    loci_.markers.clear();
    for (const std::string& name : options_.draw_markers) {
        const int16_t slot = find_locus_slot(table, name);
        if (slot < 0)
            return reporter.fail_with_code(report_code::unknown_name, "Unknown locus %s\n", name.c_str());
        loci_.markers.push_back(slot);
    }
    return 0;
}

int family_drawings::start(publish_set& run_set)
{
    set_ = &run_set;
    // Cut at the same place as the leaf, so folder_ + leaf is a full path with no separator to
    // add.
    folder_ = options_.draw.substr(0, last_component_start(options_.draw));
    // Decides which of finish and published hands out the names of the drawings.
    with_run_ = same_folder(options_.draw, options_.output);
    // SVG and PNG files are staged one by one in write_one; only a PDF is opened before the first
    // family. The format must be a known one, as the result is dereferenced at once.
    if (*plot_format_of(options_.draw) != plot_format::pdf)
        return 0;
    const std::string leaf = options_.draw.substr(last_component_start(options_.draw));
    const std::string path = staged(leaf);
    if (path.empty())
        return failure();
    pdf_ = std::make_unique<pdf_pages>();
    std::string why;
    if (!pdf_->open(path, why))
        return reporter.fail_with_code(report_code::file_error, "Could not write %s: %s\n", path.c_str(),
                                       why.c_str());
    // For a PDF this is the only entry leaves_ gets, however many families become pages.
    leaves_.push_back(leaf);
    return 0;
}

std::string family_drawings::staged(const std::string& leaf)
{
    std::string path = set_->stage(folder_ + leaf);
    // Reported here, so callers that get an empty path only have to return a code.
    if (path.empty())
        reporter.report(report_code::file_error, "%s\n", set_->error().c_str());
    return path;
}

// STEM-FAMILY.EXT; a word that another family's already took is followed
// by the family's place among those drawn.
std::string family_drawings::leaf_for(const std::string& word)
{
    // With --draw out/ped.svg, family "A/1" gives ped-A_1.svg. If "A 1" is drawn next, it maps to
    // the same name, and with one leaf already taken it becomes ped-A_1-2.svg.
    const std::string name = options_.draw.substr(last_component_start(options_.draw));
    const std::size_t stop = name.rfind('.');
    std::string leaf = name.substr(0, stop) + "-" + file_word(word) + name.substr(stop);
    if (std::find(leaves_.begin(), leaves_.end(), leaf) != leaves_.end())
        leaf = name.substr(0, stop) + "-" + file_word(word) + "-" + std::to_string(leaves_.size() + 1) +
               name.substr(stop);
    return leaf;
}

int family_drawings::write_one(const std::string& word, const std::string& svg)
{
    std::string why;
    // A page that cannot be added counts against its family alone, and 0 lets the run go on to the
    // next one.
    if (pdf_) {
        if (!pdf_->add(svg, why))
            failures_.push_back(word + " cannot be drawn: " + why);
        return 0;
    }
    const std::string leaf = leaf_for(word);
    const std::string path = staged(leaf);
    if (path.empty())
        return failure();
    // The two formats fail differently: an SVG that cannot be written ends the run, while a PNG
    // that cannot be rendered is noted as a failure of the family.
    if (*plot_format_of(options_.draw) == plot_format::svg) {
        if (!write_text(path, svg))
            return reporter.fail_with_code(report_code::file_error, "Could not write %s\n", path.c_str());
    } else if (!render_png(svg, path, why)) {
        // The path is already staged, so it has to be withdrawn or the set would still count on a
        // drawing that was not made.
        set_->withdraw(folder_ + leaf);
        failures_.push_back(word + " cannot be drawn: " + why);
        return 0;
    }
    // Recorded only after the file is written, so a family that failed takes no name and does not
    // count in a later suffix.
    leaves_.push_back(leaf);
    return 0;
}

int family_drawings::draw(tarvik_pedigree& persons, int32_t first_copy)
{
    // Built before the --draw-family filter, because the word to compare comes from it. An empty
    // filter lets every family through.
    drawn_family family = drawn_from(persons, first_copy, loci_);
    if (!options_.draw_families.empty() && std::find(options_.draw_families.begin(), options_.draw_families.end(),
                                                     family.word) == options_.draw_families.end())
        return 0;
    const family_layout layout = lay_out(family);
    if (!layout.ok) {
        failures_.push_back(family.word + " cannot be drawn: " + layout.failure);
        return 0;
    }
    return write_one(family.word, pedigree_svg(family, layout));
}

int family_drawings::finish(std::vector<std::string>& run_leaves)
{
    std::string why;
    // The PDF is finished here, before its name is handed on, and a failure to close it ends the
    // run.
    if (pdf_ && !pdf_->close(why))
        return reporter.fail_with_code(report_code::file_error, "Could not write %s: %s\n", options_.draw.c_str(),
                                       why.c_str());
    // The names are handed over even when some families failed, since drawing_failed does not
    // discard the drawings that were made.
    if (with_run_)
        run_leaves.insert(run_leaves.end(), leaves_.begin(), leaves_.end());
    for (const std::string& f : failures_)
        reporter.report(report_code::drawing_failed, "linkprep: family %s\n", f.c_str());
    return failures_.empty() ? 0 : code_number(report_code::drawing_failed);
}

void family_drawings::published(std::vector<std::string>& files) const
{
    // The counterpart of the test in finish: a drawing is listed by one of the two, not by both.
    if (!with_run_)
        for (const std::string& leaf : leaves_)
            files.push_back(folder_ + leaf);
}
