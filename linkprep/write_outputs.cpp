/*
 * Builds the full set of output files of one linkage run in staging, then puts them in place with
 * one publish. write_outputs drives it: write_families streams the pedigree and condense key
 * family by family, and write_rest derives the parameter file, copies, scripts and data files from
 * the preparer's table and the closed staged pedigree. They share one output_sink, which pairs
 * each staged file with its leaf name in the `written` list. Steps that depend on files already in
 * place, such as joining the old CONDENSE.KEY, wait for the publish callback, where the lock is
 * held. A plain failure before that point returns without publishing.
 */
#include "linkprep/write_outputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "hetlod/plot/lod_plot.h"
#include "linkprep/family_drawings.h"
#include "linkprep/linkage_files.h"
#include "linkprep/options.h"
#include "linkprep/output_names.h"
#include "linkprep/run_reporting.h"
#include "loci/analysis_script.h"
#include "loci/load_loci.h"
#include "loci/par_writer.h"
#include "loci/pedigree_writer.h"
#include "pedigree/family_source.h"
#include "pedigree/tarvik_pedigree.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/file_names.h"
#include "support/publish_set.h"

namespace {

// A linear search with an exact comparison, so a name that differs only in case counts as unknown.
bool holds(const locus_table& table, const std::string& name)
{
    for (int16_t i = 0; i < table.in_use(); ++i)
        if (table.loci[static_cast<std::size_t>(i)].locus_name == name)
            return true;
    return false;
}

// Kept as data rather than reported at once, so that write_families can test the names silently
// and check_names can report the same findings later.
struct problem {
    report_code code;
    // Without its line feed.
    std::string message;
};

// The attribute makes the compiler check the arguments against the format, as it does for printf.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // A longer message is cut at 511 characters; vsnprintf still ends it with a zero byte.
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Every name is looked at before the run stops, as the library's writers do.
std::vector<problem> name_problems(const linkprep_options& o, const locus_table& table)
{
    std::vector<problem> found;
    // A name is looked up in the table only the first time it appears. An unknown name given three
    // times yields one "Unknown locus" and two "named twice".
    std::set<std::string> seen;
    for (const std::string& name : o.loci) {
        if (!seen.insert(name).second)
            found.push_back({report_code::bad_request, "Locus " + name + " is named twice"});
        else if (!holds(table, name))
            found.push_back({report_code::unknown_name, "Unknown locus " + name});
    }
    // The counts below make sense only for distinct, known names, so a bad name ends the check
    // here and no misleading count is reported with it.
    if (!found.empty())
        return found;
    const std::size_t n = o.loci.size();
    const bool map_files = !o.scripts.empty() || o.linkage_files;
    // A scan does not count as an analysis here: a run that only scans passes with a single locus,
    // while one that asks for scripts or LINKAGE files needs two.
    const bool analysis = map_files || (o.run && !o.scan);
    if (analysis && n < 2)
        found.push_back(
            {report_code::bad_request,
             formatted("An analysis needs at least two loci, and %zu %s named", n, n == 1 ? "is" : "are")});
    else if (n > 20)
        found.push_back(
            {report_code::bad_request, formatted("At most 20 loci can be written, and %zu are named", n)});
    else {
        // There is one fraction between each pair of neighbouring map loci, and the first locus is
        // not on the map: 5 loci leave 4 on the map and need 3 fractions. The test for n > 2 keeps
        // the unsigned subtraction from wrapping round for 0 or 1 loci.
        const std::size_t wanted = n > 2 ? n - 2 : 0;
        // Fractions that were given must match in number even if no file uses them. Fractions left
        // out are a problem only when map files are written for three or more loci: 4 loci with a
        // script and no --thetas gives wanted 2 against 0.
        if ((o.thetas_given || (map_files && wanted > 0)) && o.thetas.size() != wanted)
            found.push_back({report_code::bad_request,
                             formatted("--thetas needs %zu recombination fractions for %zu loci, and %zu %s given",
                                       wanted, n, o.thetas.size(), o.thetas.size() == 1 ? "is" : "are")});
    }
    return found;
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
    // Cleared so that the reason reported below comes from this loop and not from some earlier
    // call.
    errno = 0;
    // fread gives 0 both at the end of the file and on an error, so ferror has to tell them apart
    // afterwards. A short fwrite ends the loop through `written`.
    while (written && (got = std::fread(block, 1, sizeof block, in)) > 0)
        written = std::fwrite(block, 1, got, to) == got;
    // Saved before fclose, which may set errno itself.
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
    // After the first failure the remaining files are not opened, so only that failure is
    // reported.
    for (const std::string& f : from)
        ok = ok && append_file(f, out, to);
    errno = 0;
    // fclose writes out what is still buffered, so a full disk may show only here. If a part has
    // already failed, that report stands and no second one is added.
    if (std::fclose(out) != 0 && ok)
        return reporter.fail(report_code::file_error, "Could not write %s: %s\n", to.c_str(),
                             system_reason(errno));
    return ok;
}

// This run's key joins the older ones at the end of CONDENSE.KEY, read
// while the lock is held so that no other run's key is lost.
bool stage_condense_key(publish_set& set, const output_names& names, const std::string& run_key)
{
    std::vector<std::string> parts;
    const std::string in_place = names.at(condense_key);
    struct stat st;
    // With no CONDENSE.KEY in place yet, the new one holds this run's key alone. Otherwise the
    // older keys come first and this run's is added after them.
    if (stat(in_place.c_str(), &st) == 0)
        parts.push_back(in_place);
    parts.push_back(run_key);
    const std::string staged = set.stage(in_place);
    if (staged.empty())
        return reporter.fail(report_code::file_error, "%s\n", set.error().c_str());
    return join_files(parts, staged);
}

// Where the files of one run are staged, by their names without directory.
struct output_sink {
    // The sink owns none of these: the set, the names and the list must outlive it, as the locals
    // of write_outputs do.
    publish_set& set;
    const output_names& names;
    std::vector<std::string>& written;

    // Gives the path to write to, or an empty string once the failure has been reported, so
    // callers only test for empty and return.
    std::string stage(const std::string& leaf)
    {
        std::string staged = set.stage(names.at(leaf));
        if (staged.empty())
            reporter.report(report_code::file_error, "%s\n", set.error().c_str());
        else
            written.push_back(leaf);
        return staged;
    }
    // With `same_as`, a copy of that file, which it may be already: on a
    // file system that ignores case, as the names in place show, or as the
    // staged file of that name shows by being there.
    bool write(const std::string& leaf, const std::string& text, const std::string& same_as = {})
    {
        // The leaf still goes into `written` although nothing new is staged, so that the result
        // lists every name the run provides.
        if (!same_as.empty() && same_target(names.at(same_as), names.at(leaf)))
            return written.push_back(leaf), true;
        if (!set.write(names.at(leaf), text)) {
            if (!same_as.empty() && set.error_number() == EEXIST)
                return written.push_back(leaf), true;
            return reporter.fail(report_code::file_error, "%s\n", set.error().c_str());
        }
        written.push_back(leaf);
        return true;
    }
    // `from_staged` is read back from disk, so the file must be flushed and closed before this is
    // called; write_families does that for the pedigree.
    bool copy(const std::string& from_leaf, const std::string& from_staged, const std::string& leaf)
    {
        if (same_target(names.at(from_leaf), names.at(leaf)))
            return written.push_back(leaf), true;
        const std::string staged = set.stage(names.at(leaf));
        // EEXIST is the case where the staging folder already holds this name in another case, so
        // the file staged there serves for both. Any other reason is a real failure.
        if (staged.empty() && set.error_number() == EEXIST)
            return written.push_back(leaf), true;
        if (staged.empty())
            return reporter.fail(report_code::file_error, "%s\n", set.error().c_str());
        written.push_back(leaf);
        return join_files({from_staged}, staged);
    }
};

// The parameter file's text, made in memory: the copies and the data file
// are made from it, so nothing written is read back.
int write_scripts(const linkprep_options& o, const output_names& names, output_sink& out, const std::string& par,
                  const std::string& staged_pedigree)
{
    // The Unix scripts get lower-case .ppd and .par names. Where case is ignored, the copies may
    // turn out to be the files already staged, which the sink accepts.
    if (has_unix_script(o) && (!out.copy(names.pedigree, staged_pedigree, names.base + ".ppd") ||
                               !out.write(names.base + ".par", par, names.par)))
        return failure();
    for (script_form form : o.scripts) {
        // The script names the data files by the base as given, directory
        // and all, so that it runs from the folder linkprep was run in.
        std::string script = script_file_name(o.output, form);
        // Two paths are at work: `staged` is where the file is created, while `script`, which the
        // writer cuts at its first full stop, gives the data file names written inside it.
        const std::string staged = out.stage(script_file_name(names.base, form));
        if (staged.empty())
            return failure();
        // Fits easily, since name_problems has already refused more than 20 loci.
        const auto n = static_cast<int16_t>(o.loci.size());
        // Starting from 0 makes a form that matches no case end as a failure.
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
int write_families(const linkprep_options& o, family_source& records, family_preparer& preparer,
                   const output_names& names, output_sink& out, std::string& staged_pedigree,
                   std::string& staged_key, family_drawings* drawings)
{
    if (drawings != nullptr)
        if (int code = drawings->start(out.set))
            return code;
    file_handle pedigree_file;
    staged_pedigree = out.stage(names.pedigree);
    if (staged_pedigree.empty() || !pedigree_file.open(staged_pedigree, "wb"))
        return failure();
    file_handle key;
    if (o.write_condense_key) {
        staged_key = out.stage(names.key);
        if (staged_key.empty() || !key.open(staged_key, "wb"))
            return failure();
    }
    // Stays false when there are no families; check_names after the loop then decides by the table
    // alone.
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
        // With bad names nothing more is written, but the loop goes on so that the remaining
        // families are still prepared and their errors come out too. The persons are freed at the
        // end of each pass.
        if (!names_ok)
            continue;
        if (i == 0 && drawings != nullptr)
            if (int code = drawings->choose_loci(preparer.table()))
                return code;
        int32_t number = records.numbers_from_words() ? -1 : records.number(i);
        if (write_linkage_pedigree(*persons, number, pedigree_file, o.loci, o.ppd_layout, o.write_condense_key,
                                   key.is_open() ? &key : nullptr) != 1 ||
            first_error() != 0)
            return failure();
        if (drawings != nullptr)
            if (int code = drawings->draw(*persons, preparer.first_copy()))
                return code;
        // Only after both the writer and the drawings have finished with the persons, since
        // ownership passes back here.
        records.give_back(std::move(persons));
    }
    // Reports what the quiet test in the loop found, once for the whole run, and ends it before
    // the pedigree is used.
    if (int code = check_names(o, preparer.table()))
        return code;
    errno = 0;
    // fflush shows a failure of the last block, ferror one from any earlier write. The close that
    // follows must come before write_rest, which copies this file by name.
    if (std::fflush(pedigree_file.stream()) != 0 || std::ferror(pedigree_file.stream()))
        return reporter.fail_with_code(report_code::file_error, "Could not write %s: %s\n",
                                       pedigree_file.name_text(), system_reason(errno));
    pedigree_file.close();
    if (key.is_open()) {
        errno = 0;
        const bool kept = std::fflush(key.stream()) == 0 && !std::ferror(key.stream());
        // Taken before ftell and close, either of which could change errno.
        const int error = errno;
        const long size = kept ? std::ftell(key.stream()) : 0;
        key.close();
        if (!kept)
            return reporter.fail_with_code(report_code::file_error, "Could not write %s: %s\n", staged_key.c_str(),
                                           system_reason(error));
        // A run that condensed nothing has no key to give.
        if (size == 0) {
            // The key leaves both the set and the list, and the emptied staged_key tells
            // write_outputs and settle_in_place that there is nothing to join. stage() put
            // names.key in the list, so find cannot return end(), which erase must not be given.
            out.set.withdraw(names.at(names.key));
            out.written.erase(std::find(out.written.begin(), out.written.end(), names.key));
            staged_key.clear();
        }
    }
    return 0;
}

int write_rest(const linkprep_options& o, const family_source& records, const family_preparer& preparer,
               const output_names& names, output_sink& out, const std::string& staged_pedigree)
{
    std::string par;
    // The table is complete only after write_families, so this step cannot come earlier.
    if (!par_text(preparer.table(), o.loci, names.at(names.par), par))
        return first_error();
    if (!out.write(names.par, par))
        return failure();
    if (int code = write_scripts(o, names, out, par, staged_pedigree))
        return code;
    if (o.linkage_files) {
        // The data file is the parameter text plus this trailer of theta settings, made from `par`
        // in memory.
        mlink_trailer trailer{o.theta_start, o.thetas, o.theta_increment, o.theta_stop};
        if (!out.write("datafile.dat", mlink_datafile(par, trailer)) ||
            !out.copy(names.pedigree, staged_pedigree, "pedfile.dat"))
            return failure();
    }
    if (!records.numbers_from_words() && !out.write(names.family_key, records.family_key_text()))
        return failure();
    return 0;
}

// The files a run reads, each with what it is for the message.
std::vector<std::pair<std::string, const char*>> input_files(const linkprep_options& o)
{
    // Optional files that were not given stay in the list as empty paths; refuse_replacing_inputs
    // skips them.
    const study_options& in = o.input;
    switch (in.form) {
    case input_form::plink:
        return {{in.plink_prefix + ".ped", "the PLINK .ped file"},
                {in.plink_prefix + ".map", "the PLINK .map file"},
                {in.freq_file, "the frequency file"},
                {in.map_file, "the map"}};
    case input_form::linkage:
        return {{in.linkage_ped, "the pedigree file"},
                {in.linkage_dat, "the parameter file"},
                {in.map_file, "the map"}};
    case input_form::records:
        break;
    }
    return {{o.records, "the records file"},
            {locus_library_path(o.library), "the locus library"},
            {in.map_file, "the map"}};
}

// Under the lock: the files of an earlier run that this run does not write
// go in the same publish, and this run's key joins CONDENSE.KEY.
bool settle_in_place(const linkprep_options& o, publish_set& set, const output_names& names,
                     const std::string& staged_key)
{
    // The leaves are handed over without regard to what this run has staged. This happens inside
    // the publish, so old files go only if the new ones are put in place.
    for (const std::string& leaf : leaves_of_any_run(names))
        set.remove(names.at(leaf));
    for (const std::string& path : answer_files_in_place(names))
        set.remove(path);
    if (!o.plot.empty())
        for (const std::string& page : plot_files_in_place(o.plot))
            set.remove(page);
    if (!o.scan_plot.empty())
        set.remove(o.scan_plot);
    // True when there is no key to join. False means that stage_condense_key failed and has
    // already reported why.
    return staged_key.empty() || stage_condense_key(set, names, staged_key);
}

} // namespace

// Repeats the whole check on the table it is given and reports every finding, so calling it twice
// would report each problem twice.
int check_names(const linkprep_options& o, const locus_table& table)
{
    std::vector<problem> found = name_problems(o, table);
    for (const problem& p : found)
        reporter.report(p.code, "%s\n", p.message.c_str());
    return found.empty() ? 0 : first_error();
}

int refuse_replacing_inputs(const linkprep_options& o)
{
    const std::vector<std::pair<std::string, const char*>> inputs = input_files(o);
    for (const std::string& path : all_outputs(o)) {
        for (const auto& [input, what] : inputs) {
            // Equal strings clash without any file being looked at; same_target is asked about
            // paths spelled differently. The first clash ends the check with one message.
            if (!input.empty() && (path == input || same_target(path, input))) {
                reporter.report(report_code::bad_request,
                                "linkprep: writing %s would replace %s %s; name another base with --output\n",
                                path.c_str(), what, input.c_str());
                return 1;
            }
        }
    }
    return 0;
}

int write_outputs(const linkprep_options& o, family_source& records, family_preparer& preparer,
                  written_outputs& result, const extra_outputs& extra, family_drawings* drawings)
{
    const output_names names = names_of(o);
    // The counts handed back at the end then cover only the families of this call, even if the
    // preparer was used before.
    preparer.reset_counts();
    publish_set set("linkprep");
    std::vector<std::string> written;
    output_sink out{set, names, written};
    std::string staged_pedigree, staged_key;
    if (int code = write_families(o, records, preparer, names, out, staged_pedigree, staged_key, drawings))
        return code;
    int code = write_rest(o, records, preparer, names, out, staged_pedigree);
    // An empty std::function tests false, so a run without an extra step goes straight on.
    if (code == 0 && extra)
        code = extra(set, staged_pedigree, written);
    // Last, since its report of the families not drawn would read to the
    // analysis as a failure of its own.
    if ((code == 0 || code == published_failure_code) && drawings != nullptr)
        if (const int drawn = drawings->finish(written);
            drawn != 0 && (code == 0 || drawn != published_failure_code))
            code = drawn;
    // published_failure_code goes on to the publish and is returned at the end. Any other code
    // stops here, including one from finish() that has just replaced a published_failure_code.
    if (code != 0 && code != published_failure_code)
        return code;
    // Only the name is listed now. The file itself is staged in settle_in_place, because the older
    // keys may be read only under the lock.
    if (!staged_key.empty())
        written.push_back(condense_key);
    bool settled = true; // a failure under the lock reports itself
    // publish can fail by itself or because the callback gave false, and `settled` tells which. It
    // stays true if the callback never ran, so the set's own error is then reported.
    if (!set.publish([&] { return settled = settle_in_place(o, set, names, staged_key); })) {
        if (settled)
            reporter.report(report_code::file_error, "%s\n", set.error().c_str());
        // Not an earlier report's code: nothing was put in place.
        return settled ? code_number(report_code::file_error) : failure();
    }
    // Touched only after a successful publish, so a failed run leaves the caller's result as it
    // was.
    result.files.clear();
    for (const std::string& leaf : written)
        result.files.push_back(names.at(leaf));
    if (drawings != nullptr)
        drawings->published(result.files);
    result.counts = preparer.counts();
    // Not always 0: a published_failure_code from the extra step or the drawings still reaches the
    // caller, with the files in place.
    return code;
}
