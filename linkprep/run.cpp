#include "linkprep/run.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "linkprep/analysis_run.h"
#include "linkprep/ancestry_check.h"
#include "linkprep/family_records.h"
#include "linkprep/linkage_files.h"
#include "linkprep/locus_pick.h"
#include "linkprep/options.h"
#include "linkprep/output_staging.h"
#include "loci/analysis_script.h"
#include "loci/load_loci.h"
#include "loci/par_writer.h"
#include "loci/pedigree_writer.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/file_names.h"
#include "support/reporter_scope.h"
#include "textui/toolkit.h"

namespace {

// The reporter never ends the program here: the run looks at what was
// reported after every step, so a failed run can remove its unfinished
// files and end with the report's code. Messages go to standard error as
// formatted, each ending its line. A note leaves the last code clear,
// because the library reads a non-zero last code as a failure of the step
// that made the note.
void print_message(const char* format, va_list args)
{
    const std::string_view text_format(format);
    std::vfprintf(stderr, format, args);
    if (!text_format.ends_with('\n'))
        std::fputc('\n', stderr);
    if (reporter.last_severity() == report_severity::note)
        reporter.clear_last_code();
}

// The code of the first error of the run so far; 0 when there was none.
int16_t first_error()
{
    if (reporter.error_count() == 0)
        return 0;
    return reporter.first_error_code() != 0 ? reporter.first_error_code() : 2;
}

void forget_errors()
{
    reporter.clear_errors();
    reporter.clear_last_code();
}

// The code to end with after a failed step: the first error's, or 2 when a
// step failed without one (linking judged by `linked`).
int failure()
{
    return first_error() != 0 ? first_error() : 2;
}

int16_t link(tarvik_pedigree& persons)
{
    persons.do_pointers();
    if (first_error() != 0 || !persons.linked())
        return static_cast<int16_t>(failure());
    return 0;
}

// Linking first, so that break_loops finds the pedigree linked and never
// walks it before the ancestry has been checked.
int prepare_family(family& f, const std::string& library)
{
    tarvik_pedigree& persons = *f.persons;
    if (int code = link(persons))
        return code;
    if (!check_ancestry(persons))
        return failure();
    if (persons.break_loops() == 0 || first_error() != 0)
        return failure();
    if (int code = link(persons))
        return code;
    load_loci(persons, library);
    return first_error();
}

bool holds(const locus_table& table, const std::string& name)
{
    for (int16_t i = 0; i < table.in_use(); ++i)
        if (table.loci[static_cast<std::size_t>(i)].locus_name == name)
            return true;
    return false;
}

bool has_unix_script(const linkprep_options& o)
{
    for (script_form f : o.scripts)
        if (f != script_form::dos)
            return true;
    return false;
}

// Every name is looked at before the run stops, as the library's writers do.
int check_names(const linkprep_options& o, const locus_table& table)
{
    std::set<std::string> seen;
    for (const std::string& name : o.loci) {
        if (!seen.insert(name).second)
            reporter.report(report_code::bad_request, "Locus %s is named twice\n", name.c_str());
        else if (!holds(table, name))
            reporter.report(report_code::unknown_name, "Unknown locus %s\n", name.c_str());
    }
    if (first_error() != 0)
        return first_error();
    const std::size_t n = o.loci.size();
    const bool map_files = !o.scripts.empty() || o.linkage_files;
    const bool analysis = map_files || o.run;
    if (analysis && n < 2)
        return reporter.fail_with_code(report_code::bad_request, "An analysis needs at least two loci, and %zu %s named\n", n,
                               n == 1 ? "is" : "are");
    if (n > 20)
        return reporter.fail_with_code(report_code::bad_request, "At most 20 loci can be written, and %zu are named\n", n);
    const std::size_t wanted = n > 2 ? n - 2 : 0;
    if ((o.thetas_given || (map_files && wanted > 0)) && o.thetas.size() != wanted)
        return reporter.fail_with_code(report_code::bad_request, "--thetas needs %zu recombination fractions for %zu loci, and %zu %s given\n",
                               wanted, n, o.thetas.size(), o.thetas.size() == 1 ? "is" : "are");
    return 0;
}

bool read_file(const std::string& name, std::string& text)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return static_cast<bool>(in);
}

bool write_file(const std::string& name, const std::string& text)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        return reporter.fail(report_code::file_error, "Could not write %s\n", name.c_str());
    return true;
}

// On a file system that ignores case the two names are one file already.
bool copy_unless_same(const std::string& from, const std::string& to)
{
    struct stat a, b;
    if (stat(from.c_str(), &a) == 0 && stat(to.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return true;
    std::string text;
    if (!read_file(from, text))
        return reporter.fail(report_code::file_error, "Could not open file %s\n", from.c_str());
    return write_file(to, text);
}

struct output_names {
    std::string base;     // the base without its directory
    std::string pedigree; // BASE.PPD or BASE.PED
    std::string par;      // BASE.PAR
};

int write_outputs(const linkprep_options& o, family_set& set, const output_names& names,
                  std::vector<std::string>& written)
{
    file_handle pedigree_file;
    if (!pedigree_file.open(names.pedigree, "wb"))
        return failure();
    written.push_back(names.pedigree);
    written.push_back("CONDENSE.KEY");
    for (family& f : set.families) {
        int32_t number = set.numbers_from_words ? -1 : f.number;
        if (write_linkage_pedigree(*f.persons, number, pedigree_file, o.loci, o.ppd_layout,
                                   o.write_condense_key) != 1 ||
            first_error() != 0)
            return failure();
    }
    if (std::fflush(pedigree_file.stream()) != 0 || std::ferror(pedigree_file.stream()))
        return reporter.fail_with_code(report_code::file_error, "Could not write %s\n", names.pedigree.c_str());
    pedigree_file.close();

    std::string par = names.base;
    write_par(set.families.front().persons->loci, par, o.loci);
    if (first_error() != 0)
        return first_error();
    written.push_back(names.par);

    if (has_unix_script(o)) {
        for (const char* ext : {".ppd", ".par"}) {
            std::string upper_name = ext[2] == 'p' ? names.pedigree : names.par;
            std::string lower_name = names.base + ext;
            if (!copy_unless_same(upper_name, lower_name))
                return failure();
            written.push_back(lower_name);
        }
    }
    for (script_form form : o.scripts) {
        std::string script = script_file_name(names.base, form);
        written.push_back(script);
        const auto n = static_cast<int16_t>(o.loci.size());
        int16_t ok = 0;
        switch (form) {
        case script_form::dos:
            ok = write_dos_script(script, n, o.loci, o.thetas, o.ratio, o.program_dir, o.mlink_only);
            break;
        case script_form::lsp:
            ok = write_lsp_script(script, n, o.loci, o.thetas, o.ratio, o.program_dir, o.mlink_only,
                                  o.linkmap_option);
            break;
        case script_form::setup:
            ok = write_setup_script(script, n, o.loci, o.thetas, o.ratio, o.program_dir, o.mlink_only,
                                    o.linkmap_option);
            break;
        }
        if (ok != 1 || first_error() != 0)
            return failure();
    }
    if (o.linkage_files) {
        std::string par_text;
        if (!read_file(names.par, par_text))
            return reporter.fail_with_code(report_code::file_error, "Could not open file %s\n", names.par.c_str());
        mlink_trailer trailer{o.theta_start, o.thetas, o.theta_increment, o.theta_stop};
        if (!write_file("datafile.dat", mlink_datafile(par_text, trailer)) ||
            !copy_unless_same(names.pedigree, "pedfile.dat"))
            return failure();
        written.push_back("datafile.dat");
        written.push_back("pedfile.dat");
    }
    if (!set.numbers_from_words) {
        std::string key = names.base + ".FAM";
        if (!write_file(key, family_key_text(set)))
            return failure();
        written.push_back(key);
    }
    return 0;
}

std::vector<run_family> run_families(const family_set& set)
{
    std::vector<run_family> families;
    for (const family& f : set.families)
        families.push_back({f.number, f.word});
    return families;
}

int finish_run(const linkprep_options& o, family_set& set, const fastlink_programs& programs)
{
    output_names names;
    names.base = o.output.substr(last_component_start(o.output));
    names.pedigree = names.base + (o.ppd_layout ? ".PPD" : ".PED");
    names.par = names.base + ".PAR";

    output_staging staging(o.output);
    if (!staging.usable() || !staging.enter())
        return failure();
    std::vector<std::string> written;
    int code = write_outputs(o, set, names, written);
    if (code == 0 && o.run)
        code = run_analysis(o, programs, set.families.front().persons->loci, run_families(set), names.pedigree,
                            names.base, written);
    staging.leave();
    if (code != 0 && code != failed_run_code)
        return code;
    if (!staging.publish(written))
        return failure();
    return code;
}

} // namespace

int linkprep_main(int argc, char** argv, const toolkit_opener& open_toolkit)
{
    parse_result parsed = parse_options(argc, argv);
    switch (parsed.outcome) {
    case parse_outcome::help:
        std::fputs(usage_text(), stdout);
        return 0;
    case parse_outcome::version:
        std::fputs(version_text(), stdout);
        return 0;
    case parse_outcome::bad:
        std::fputs(parsed.message.c_str(), stderr);
        return 1;
    case parse_outcome::run:
        break;
    }
    linkprep_options& o = parsed.options;
    reporter_scope reporting({.exit = false, .print = true, .callback = print_message});
    forget_errors();
    fastlink_programs programs;
    if (o.run && !find_fastlink_programs(o, programs))
        return 1;

    family_set set;
    if (!read_families(o.records, set))
        return failure();
    for (family& f : set.families)
        if (int code = prepare_family(f, o.library))
            return code;

    const locus_table& table = set.families.front().persons->loci;
    if (o.loci.empty()) {
        std::unique_ptr<toolkit> kit = open_toolkit ? open_toolkit() : nullptr;
        if (!kit) {
            table.list_loci(stdout);
            return 0;
        }
        o.loci = pick_loci(*kit, table);
        kit.reset();
        forget_errors();
        if (o.loci.empty()) {
            std::fputs("linkprep: no locus chosen; nothing written\n", stderr);
            return 0;
        }
    }
    if (int code = check_names(o, table))
        return code;
    return finish_run(o, set, programs);
}
