#include "linkprep/write_outputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "linkprep/linkage_files.h"
#include "linkprep/options.h"
#include "linkprep/output_staging.h"
#include "linkprep/run_reporting.h"
#include "loci/analysis_script.h"
#include "loci/load_loci.h"
#include "loci/par_writer.h"
#include "loci/pedigree_writer.h"
#include "pedigree/family_records.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/file_names.h"

namespace {

const char condense_key[] = "CONDENSE.KEY";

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

struct problem {
    report_code code;
    // Without its line feed.
    std::string message;
};

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Every name is looked at before the run stops, as the library's writers do.
std::vector<problem> name_problems(const linkprep_options& o, const locus_table& table)
{
    std::vector<problem> found;
    std::set<std::string> seen;
    for (const std::string& name : o.loci) {
        if (!seen.insert(name).second)
            found.push_back({report_code::bad_request, "Locus " + name + " is named twice"});
        else if (!holds(table, name))
            found.push_back({report_code::unknown_name, "Unknown locus " + name});
    }
    if (!found.empty())
        return found;
    const std::size_t n = o.loci.size();
    const bool map_files = !o.scripts.empty() || o.linkage_files;
    const bool analysis = map_files || o.run;
    if (analysis && n < 2)
        found.push_back(
            {report_code::bad_request,
             formatted("An analysis needs at least two loci, and %zu %s named", n, n == 1 ? "is" : "are")});
    else if (n > 20)
        found.push_back(
            {report_code::bad_request, formatted("At most 20 loci can be written, and %zu are named", n)});
    else {
        const std::size_t wanted = n > 2 ? n - 2 : 0;
        if ((o.thetas_given || (map_files && wanted > 0)) && o.thetas.size() != wanted)
            found.push_back({report_code::bad_request,
                             formatted("--thetas needs %zu recombination fractions for %zu loci, and %zu %s given",
                                       wanted, n, o.thetas.size(), o.thetas.size() == 1 ? "is" : "are")});
    }
    return found;
}

bool read_file(const std::string& name, std::string& text)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return static_cast<bool>(in);
}

bool write_file(const std::string& name, const std::string& text, const char* mode = "wb")
{
    errno = 0;
    std::FILE* out = std::fopen(name.c_str(), mode);
    bool ok = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out != nullptr && std::fclose(out) != 0)
        ok = false;
    if (!ok)
        return reporter.fail(report_code::file_error, "Could not write %s: %s\n", name.c_str(),
                             system_reason(errno));
    return true;
}

bool same_file(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Appends the file `from` to the open `to`, a block at a time: the
// pedigree file may be larger than memory should hold.
bool append_file(const std::string& from, std::FILE* to, const std::string& to_name)
{
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (in == nullptr)
        return reporter.fail(report_code::file_error, "Could not open file %s\n", from.c_str());
    char block[1 << 16];
    std::size_t got;
    bool written = true;
    errno = 0;
    while (written && (got = std::fread(block, 1, sizeof block, in)) > 0)
        written = std::fwrite(block, 1, got, to) == got;
    const int error = errno;
    const bool read_error = std::ferror(in) != 0;
    std::fclose(in);
    if (read_error)
        return reporter.fail(report_code::file_error, "Could not read %s: %s\n", from.c_str(),
                             system_reason(error));
    if (!written)
        return reporter.fail(report_code::file_error, "Could not write %s: %s\n", to_name.c_str(),
                             system_reason(error));
    return true;
}

// `to` made of the files `from`, in turn; every write checked.
bool join_files(const std::vector<std::string>& from, const std::string& to)
{
    std::FILE* out = std::fopen(to.c_str(), "wb");
    if (out == nullptr)
        return reporter.fail(report_code::file_error, "Could not write %s: %s\n", to.c_str(),
                             system_reason(errno));
    bool ok = true;
    for (const std::string& f : from)
        ok = ok && append_file(f, out, to);
    errno = 0;
    if (std::fclose(out) != 0 && ok)
        return reporter.fail(report_code::file_error, "Could not write %s: %s\n", to.c_str(),
                             system_reason(errno));
    return ok;
}

// On a file system that ignores case the two names are one file already.
bool copy_unless_same(const std::string& from, const std::string& to)
{
    return same_file(from, to) || join_files({from}, to);
}

struct output_names {
    std::string base;       // the base without its directory
    std::string pedigree;   // BASE.PPD or BASE.PED
    std::string par;        // BASE.PAR
    std::string key;        // BASE.KEY
    std::string family_key; // BASE.FAM
};

output_names names_of(const linkprep_options& o)
{
    output_names names;
    names.base = o.output.substr(last_component_start(o.output));
    names.pedigree = names.base + (o.ppd_layout ? ".PPD" : ".PED");
    names.par = names.base + ".PAR";
    names.key = names.base + ".KEY";
    names.family_key = names.base + ".FAM";
    return names;
}

// Every file name a run with these options may write, without directory.
std::vector<std::string> possible_outputs(const linkprep_options& o)
{
    const output_names names = names_of(o);
    std::vector<std::string> leaves{names.pedigree, names.par, names.family_key};
    if (has_unix_script(o)) {
        leaves.push_back(names.base + ".ppd");
        leaves.push_back(names.base + ".par");
    }
    for (script_form form : o.scripts)
        leaves.push_back(script_file_name(names.base, form));
    if (o.write_condense_key) {
        leaves.push_back(names.key);
        leaves.push_back(condense_key);
    }
    if (o.linkage_files) {
        leaves.push_back("datafile.dat");
        leaves.push_back("pedfile.dat");
    }
    return leaves;
}

// This run's key joins the older ones at the end of CONDENSE.KEY, read
// while the lock is held so that no other run's key is lost.
bool stage_condense_key(const output_staging& staging, const std::string& run_key)
{
    std::vector<std::string> parts;
    const std::string in_place = staging.final_path(condense_key);
    struct stat st;
    if (stat(in_place.c_str(), &st) == 0)
        parts.push_back(in_place);
    parts.push_back(staging.staged(run_key));
    return join_files(parts, staging.staged(condense_key));
}

int write_scripts(const linkprep_options& o, const output_names& names, std::vector<std::string>& written)
{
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
        // The script names the data files by the base as given, directory
        // and all, so that it runs from the folder linkprep was run in; the
        // file itself goes into the work folder.
        std::string script = script_file_name(o.output, form);
        const std::string staged = script_file_name(names.base, form);
        written.push_back(staged);
        const auto n = static_cast<int16_t>(o.loci.size());
        int16_t ok = 0;
        switch (form) {
        case script_form::dos:
            ok = write_dos_script(script, n, o.loci, o.thetas, o.ratio, o.program_dir, o.mlink_only, staged);
            break;
        case script_form::lsp:
            ok = write_lsp_script(script, n, o.loci, o.thetas, o.ratio, o.program_dir, o.mlink_only,
                                  o.linkmap_option, staged);
            break;
        case script_form::setup:
            ok = write_setup_script(script, n, o.loci, o.thetas, o.ratio, o.program_dir, o.mlink_only,
                                    o.linkmap_option, staged);
            break;
        }
        if (ok != 1 || first_error() != 0)
            return failure();
    }
    return 0;
}

// Each family in turn: read, prepared, written, let go.
// The working directory stays where it was: the library may be named
// relative to it.
int write_families(const linkprep_options& o, family_records& records, family_preparer& preparer,
                   const output_staging& staging, const output_names& names, std::vector<std::string>& written)
{
    file_handle pedigree_file;
    if (!pedigree_file.open(staging.staged(names.pedigree), "wb"))
        return failure();
    written.push_back(names.pedigree);
    file_handle key;
    if (o.write_condense_key && !key.open(staging.staged(names.key), "wb"))
        return failure();
    bool names_ok = false;
    for (std::size_t i = 0; i < records.family_count(); ++i) {
        std::unique_ptr<tarvik_pedigree> persons = records.load(i);
        if (!persons)
            return failure();
        if (int code = preparer.prepare(*persons))
            return code;
        // The names are checked against the table of the first family, and
        // reported once every family has been prepared.
        if (i == 0)
            names_ok = name_problems(o, preparer.table()).empty();
        if (!names_ok)
            continue;
        int32_t number = records.numbers_from_words() ? -1 : records.number(i);
        if (write_linkage_pedigree(*persons, number, pedigree_file, o.loci, o.ppd_layout, o.write_condense_key,
                                   key.is_open() ? &key : nullptr) != 1 ||
            first_error() != 0)
            return failure();
        records.give_back(std::move(persons));
    }
    if (int code = check_names(o, preparer.table()))
        return code;
    errno = 0;
    if (std::fflush(pedigree_file.stream()) != 0 || std::ferror(pedigree_file.stream()))
        return reporter.fail_with_code(report_code::file_error, "Could not write %s: %s\n",
                                       pedigree_file.name_text(), system_reason(errno));
    pedigree_file.close();
    if (key.is_open()) {
        errno = 0;
        const bool kept = std::fflush(key.stream()) == 0 && !std::ferror(key.stream());
        const int error = errno;
        const long size = kept ? std::ftell(key.stream()) : 0;
        key.close();
        if (!kept)
            return reporter.fail_with_code(report_code::file_error, "Could not write %s: %s\n",
                                           staging.staged(names.key).c_str(), system_reason(error));
        // A run that condensed nothing has no key to give.
        if (size > 0)
            written.push_back(names.key);
        else
            std::remove(staging.staged(names.key).c_str());
    }
    return 0;
}

// In the work folder, which is the working directory meanwhile.
int write_rest(const linkprep_options& o, const family_records& records, const family_preparer& preparer,
               const output_names& names, std::vector<std::string>& written)
{
    std::string par = names.base;
    write_par(preparer.table(), par, o.loci);
    if (first_error() != 0)
        return first_error();
    written.push_back(names.par);

    if (int code = write_scripts(o, names, written))
        return code;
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
    if (!records.numbers_from_words()) {
        if (!write_file(names.family_key, records.family_key_text()))
            return failure();
        written.push_back(names.family_key);
    }
    return 0;
}

} // namespace

int check_names(const linkprep_options& o, const locus_table& table)
{
    std::vector<problem> found = name_problems(o, table);
    for (const problem& p : found)
        reporter.report(p.code, "%s\n", p.message.c_str());
    return found.empty() ? 0 : first_error();
}

int refuse_replacing_inputs(const linkprep_options& o)
{
    const std::string directory = o.output.substr(0, last_component_start(o.output));
    const std::pair<std::string, const char*> inputs[] = {{o.records, "the records file"},
                                                          {locus_library_path(o.library), "the locus library"}};
    for (const std::string& leaf : possible_outputs(o)) {
        const std::string path = directory + leaf;
        for (const auto& [input, what] : inputs) {
            if (path == input || same_file(path, input)) {
                reporter.report(report_code::bad_request,
                                "linkprep: writing %s would replace %s %s; name another base with --output\n",
                                path.c_str(), what, input.c_str());
                return 1;
            }
        }
    }
    return 0;
}

int write_outputs(const linkprep_options& o, family_records& records, family_preparer& preparer,
                  written_outputs& result, const extra_outputs& extra)
{
    const output_names names = names_of(o);
    preparer.reset_counts();
    output_staging staging(o.output);
    if (!staging.usable())
        return failure();
    std::vector<std::string> written;
    if (int code = write_families(o, records, preparer, staging, names, written))
        return code;
    if (!staging.enter())
        return failure();
    int code = write_rest(o, records, preparer, names, written);
    if (code == 0 && extra)
        code = extra(written);
    staging.leave();
    if (code != 0 && code != published_failure_code)
        return code;
    bool condensed = false;
    for (const std::string& leaf : written)
        condensed = condensed || leaf == names.key;
    if (condensed)
        written.push_back(condense_key);
    // Files that only some runs write would otherwise stay beside another
    // run's set.
    std::vector<std::string> stale;
    for (const std::string& leaf : {names.key, names.family_key})
        if (std::find(written.begin(), written.end(), leaf) == written.end())
            stale.push_back(leaf);
    auto join_keys = [&] { return !condensed || stage_condense_key(staging, names.key); };
    if (!staging.publish(written, stale, join_keys))
        return failure();
    result.files.clear();
    for (const std::string& leaf : written)
        result.files.push_back(staging.final_path(leaf));
    result.counts = preparer.counts();
    return code;
}
