/*
 * Takes an analysis that is split into units through separate calls of the program: planning,
 * executing one unit, and collecting the results. What passes between the calls is on disk, in the
 * plan folder with its unit folders and its plan record. prepare_plan must run before
 * plan_for_engines, which relies on the absolute paths and the record it filled. execute_plan_unit
 * works from a unit's own folder without reading the record, so many can run side by side.
 * collect_plan reads the record back, sorts out the units without a result or with a failed one,
 * and publishes the outputs in one set.
 */
#include "linkprep/plan_steps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "hetlod/plot/plot_output.h"
#include "linkprep/analysis_run.h"
#include "linkprep/analysis_unit.h"
#include "linkprep/engine_files.h"
#include "linkprep/options.h"
#include "linkprep/output_names.h"
#include "linkprep/run_reporting.h"
#include "linkprep/runs_store.h"
#include "linkprep/unit_execution.h"
#include "support/error_reporter.h"
#include "support/file_lock.h"
#include "support/file_names.h"
#include "support/publish_set.h"

namespace {

// Array tasks at once when --jobs does not say: a share of a cluster that
// few sites would mind, which the user raises in slurm.sbatch.
constexpr std::size_t default_throttle = 50;

// These words are stored in the plan record: plan_for_engines writes one and collect_plan looks it
// up again. Changing a word makes collect_plan refuse the plans that hold the old one.
const std::pair<analysis_kind, const char*> kind_words[] = {{analysis_kind::all_loci, "all-loci"},
                                                            {analysis_kind::two_point, "two-point"},
                                                            {analysis_kind::linkmap, "linkmap"}};

// A kind without a row in the table is recorded as "all-loci" and would be collected as such, so a
// new analysis_kind needs its row.
const char* kind_word(analysis_kind kind)
{
    for (const auto& [k, word] : kind_words)
        if (k == kind)
            return word;
    return "all-loci";
}

// Leaves `kind` as it was when the word is not in the table.
bool kind_of(const std::string& word, analysis_kind& kind)
{
    for (const auto& [k, w] : kind_words)
        if (word == w)
            return kind = k, true;
    return false;
}

// An exclusive lock on a unit's folder while it executes: two executions
// of one unit at once (a task requeued while the first still runs) take
// turns, and the second finds the first's result.
class unit_turn {
public:
    // The lock is on the folder itself, so no lock file appears among the unit's files. O_CLOEXEC
    // keeps the descriptor out of the programs started during the turn.
    explicit unit_turn(const std::string& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        // errno is read straight after the open, before another call can change it.
        error_ = fd_ < 0 ? errno : lock_exclusively(fd_, lock_wait::wait);
    }
    ~unit_turn()
    {
        // Closing the descriptor gives up the lock. It is needed after a failed lock as well,
        // since the folder is then still open.
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    unit_turn(const unit_turn&) = delete;
    unit_turn& operator=(const unit_turn&) = delete;
    // 0 once the turn is ours, else the system's error number.
    int error() const { return error_; }

private:
    // Negative when the folder could not be opened; error_ then holds the reason.
    int fd_;
    int error_ = 0;
};

// This program, as a job on another machine that sees the same files finds it.
std::string own_path()
{
    // With the error_code the call reports a failure instead of throwing. The empty string
    // returned then is what prepare_plan tests for.
    std::error_code failed;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? std::string() : self.string();
}

bool write_plan_file(const std::string& dir, const char* leaf, const std::string& text)
{
    const std::string path = dir + "/" + leaf;
    if (write_whole(path, text))
        return true;
    return reporter.fail(report_code::file_error, "Could not write %s: %s\n", path.c_str(), std::strerror(errno));
}

// Planning and collecting both build the plan here, so they agree on the unit folders from the
// count alone: 3 units give the folders numbered 1, 2 and 3, in that order.
engine_plan engine_plan_of(const plan_record& record, const std::string& plan_dir, std::size_t throttle)
{
    engine_plan plan;
    plan.linkprep = record.linkprep;
    plan.plan_dir = plan_dir;
    plan.program_dir = record.program_dir;
    plan.throttle = throttle;
    plan.base = record.base;
    const runs_store names(plan_dir);
    for (std::size_t n = 1; n <= record.units; ++n)
        plan.units.push_back(names.unit_folder(static_cast<int>(n)));
    return plan;
}

bool write_engine_files(const engine_plan& plan, const plan_record& record)
{
    std::error_code failed;
    // A logs folder that is there already is no error, so planning again into the same folder gets
    // past this step.
    std::filesystem::create_directory(plan.plan_dir + "/logs", failed);
    if (failed)
        return reporter.fail(report_code::file_error, "Could not create %s/logs: %s\n", plan.plan_dir.c_str(),
                             failed.message().c_str());
    // The chain stops at the first failure and the record comes last. A record in the folder
    // therefore means that the other files were written before it, and read_record relies on that.
    return write_plan_file(plan.plan_dir, "commands.txt", commands_text(plan)) &&
           write_plan_file(plan.plan_dir, "slurm.sbatch", slurm_script_text(plan)) &&
           write_plan_file(plan.plan_dir, "README.txt", plan_readme_text(plan)) &&
           write_plan_file(plan.plan_dir, plan_record_file, plan_record_text(record));
}

// The units of a plan, their descriptions, and what each holds.
struct plan_units_state {
    // folders and units run in parallel, in the order of the plan. The numbers in missing and
    // failed are indexes into both and count from 0, so index 0 is unit 1. A unit is in at most
    // one of those two lists.
    std::vector<std::string> folders;
    std::vector<unit_description> units;
    std::vector<std::size_t> missing;
    std::vector<std::size_t> failed;
};

bool read_units(const engine_plan& plan, plan_units_state& state)
{
    state.folders = plan.units;
    // Sized before the loop, so that each description lands at the index of its folder.
    state.units.assign(plan.units.size(), {});
    for (std::size_t u = 0; u < plan.units.size(); ++u) {
        // A description that cannot be loaded stops the whole collection, while a unit without a
        // result is merely noted as missing.
        if (!load_unit(plan.units[u], state.units[u]))
            return false;
        unit_outcome outcome;
        if (!read_unit_outcome(plan.units[u], state.units[u], outcome))
            state.missing.push_back(u);
        else if (!outcome.ok)
            state.failed.push_back(u);
    }
    return true;
}

// Goes to stderr as commands, one to a line, apart from the list of files that collect_plan prints
// to stdout.
void list_units(const engine_plan& plan, const std::vector<std::size_t>& listed)
{
    for (std::size_t u : listed)
        std::fprintf(stderr, "  %s\n", execute_command(plan, plan.units[u]).c_str());
}

// The head of a partial summary: what is missing, so that no reader takes
// the tables for the whole analysis.
std::string partial_head(const plan_units_state& state)
{
    std::string runs;
    int last = 0;
    for (std::size_t u : state.missing) {
        const unit_description& d = state.units[u];
        // Only a repeat of the run just before is dropped, which relies on the units of one run
        // standing together in the plan. Missing units of runs 2, 2 and 5 name run 2 once and then
        // run 5. Starting `last` at 0 takes run numbers to begin at 1.
        if (d.run == last)
            continue;
        last = d.run;
        runs += (runs.empty() ? "" : ", ") + std::to_string(d.run) + " (" + d.shown + ")";
    }
    return "Partial results: " + std::to_string(state.missing.size()) + " of " +
           std::to_string(state.units.size()) +
           " units have no result yet.\nNot complete, so without rows in the tables: run" +
           (runs.find(',') == std::string::npos ? " " : "s ") + runs + ".\n\n";
}

// The summary as staged, with the partial head before it.
bool mark_partial(const std::string& staged, const std::string& head, std::string& summary)
{
    // The staged file is rewritten before the set is published, so the summary does not reach its
    // final place without the head. The string gets the same head for the terminal. An empty
    // staged path counts as a failure.
    std::string text;
    if (staged.empty() || !read_whole(staged, text) || !write_whole(staged, head + text))
        return reporter.fail(report_code::file_error, "Could not write the summary %s\n", staged.c_str());
    summary = head + summary;
    return true;
}

// The analysis outputs staged beside `base`, published together with the
// removal of an earlier run's answer files and plot pages that these do
// not replace. 0, failed_run_code or the code of an error.
int write_collected(const linkprep_options& o, const plan_units_state& state, analysis_places places,
                    const std::string& base, std::vector<std::string>& files, std::string& summary)
{
    publish_set set("linkprep");
    // `places` is a copy, so the pointer to this local set does not reach the caller's object.
    places.outputs = &set;
    places.directory = base.substr(0, last_component_start(base));
    std::vector<std::string> leaves;
    int code = collect_analysis(o, state.folders, places, leaves, summary);
    if ((code == 0 || code == failed_run_code) && !state.missing.empty() &&
        !mark_partial(set.staged_file(places.directory + places.base + ".summary.txt"), partial_head(state),
                      summary))
        code = failure();
    // failed_run_code does not stop here: some run failed, but the outputs of the analysis are
    // still published. Any other code but 0 returns before the publish, leaving the final files
    // alone.
    if (code != 0 && code != failed_run_code)
        return code;
    // names_of reads the base from the options, and this base may come from the plan record
    // instead, so it is put into a copy.
    linkprep_options placed = o;
    placed.output = base;
    const output_names names = names_of(placed);
    // Handed to publish to call, so the folder is searched at that point and not earlier. Every
    // answer file and page found is named for removal, with no check here whether a new one has
    // the same name.
    auto stale = [&] {
        for (const std::string& path : answer_files_in_place(names))
            set.remove(path);
        if (!places.plot_path.empty())
            for (const std::string& page : plot_files_in_place(places.plot_path))
                set.remove(page);
        return true;
    };
    if (!set.publish(stale))
        return reporter.fail_with_code(report_code::file_error, "%s\n", set.error().c_str());
    // Filled only after the publish has succeeded, so the list shown to the user holds no file
    // that was merely staged.
    for (const std::string& leaf : leaves)
        files.push_back(places.directory + leaf);
    return code;
}

// `given`: the folder as the user named it, for the message.
bool read_record(const std::string& plan_dir, const std::string& given, plan_record& record)
{
    std::string text;
    const std::string path = plan_dir + "/" + plan_record_file;
    // No record means that planning did not finish, and is reported as a file error; a record that
    // cannot be parsed is reported as bad input.
    if (!read_whole(path, text))
        return reporter.fail(report_code::file_error,
                             "linkprep: %s holds no finished plan (no %s): write one with --plan %s\n",
                             given.c_str(), plan_record_file, given.c_str());
    if (!read_plan_record(text, record))
        return reporter.fail(report_code::bad_input, "linkprep: %s is not a plan record of linkprep\n",
                             path.c_str());
    return true;
}

} // namespace

// Works on the text of the path: it need not exist, and symbolic links are not resolved. In /data,
// "plans/x/../y/" becomes "/data/plans/y/" and then loses its last slash. The root "/" stays as it
// is.
std::string absolute_folder(const std::string& path)
{
    std::error_code ignored;
    std::string folder = std::filesystem::absolute(path, ignored).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

int prepare_plan(linkprep_options& o, plan_record& record)
{
    // Changed in the caller's options too, because plan_for_engines builds its paths from them.
    // The paths must be absolute, as a job may start in another directory.
    o.plan_dir = absolute_folder(o.plan_dir);
    record.linkprep = own_path();
    // An empty folder means that none was named, and it must stay empty rather than become a path.
    record.program_dir = o.program_dir.empty() ? std::string() : absolute_folder(o.program_dir);
    record.base = absolute_folder(o.output);
    if (record.linkprep.empty())
        return reporter.fail_with_code(report_code::file_error,
                                       "linkprep: cannot tell where this program is (/proc/self/exe), which "
                                       "the commands of the plan must name\n");
    // Only the paths are filled in, for the check of their characters. The units do not exist yet,
    // so this runs before anything is put in the plan folder.
    engine_plan plan;
    plan.linkprep = record.linkprep;
    plan.plan_dir = o.plan_dir;
    plan.program_dir = record.program_dir;
    plan.base = record.base;
    if (const std::string* path = unfit_engine_path(plan))
        return reporter.fail_with_code(report_code::bad_request,
                                       "linkprep: '%s' holds a line break or another control character, which "
                                       "a line of commands.txt cannot carry; use another folder\n",
                                       path->c_str());
    return 0;
}

int plan_for_engines(const linkprep_options& o, plan_record& record, const fastlink_programs& programs,
                     const locus_table& table, const std::vector<run_family>& families,
                     const analysis_places& places, runs_store& store, std::vector<std::string>& written,
                     std::string& summary)
{
    // A plan cut short must not be collected as the older one.
    std::remove((o.plan_dir + "/" + plan_record_file).c_str());
    std::vector<std::string> folders;
    // Returning here leaves the folder without a record, so collect_plan refuses it until a plan
    // has been finished.
    if (int code = plan_units(o, programs, table, families, places, store, written, folders))
        return code;
    // Completes the record: prepare_plan set the program, its folder and the base, and the rest is
    // known only now that the units are made.
    record.kind = kind_word(o.run_kind);
    record.plot = o.plot;
    record.plot_path = places.plot_path;
    record.units = folders.size();
    // --jobs 8 gives a throttle of 8; 0 or less gives default_throttle, 50.
    const engine_plan plan =
        engine_plan_of(record, o.plan_dir, o.jobs > 0 ? static_cast<std::size_t>(o.jobs) : default_throttle);
    // collect_plan will know only the number of units and work out their folders from it. If three
    // units were in folders 1, 2 and 4, it would look for a folder 3, so such a plan is refused
    // before its record is written.
    if (plan.units != folders)
        return reporter.fail_with_code(report_code::bad_input,
                                       "linkprep: the units of %s are not numbered 1 to %zu\n", o.plan_dir.c_str(),
                                       folders.size());
    if (!write_engine_files(plan, record))
        return failure();
    summary = "Plan of " + std::to_string(folders.size()) + (folders.size() == 1 ? " unit" : " units") + " in " +
              o.plan_dir + ": " + o.plan_dir + "/README.txt tells how to run them, then collect with\n  " +
              shell_word(record.linkprep) + " --collect " + shell_word(o.plan_dir) + "\n";
    return 0;
}

int execute_plan_unit(const linkprep_options& o)
{
    const std::string folder = absolute_folder(o.execute_unit);
    unit_description d;
    if (!load_unit(folder, d))
        return failure();
    // Stays as constructed unless a program folder was given on this call, which then decides
    // where the programs are looked for.
    unit_programs chosen;
    if (!o.program_dir.empty()) {
        linkprep_options asked = o;
        // The search goes by the kind of analysis, but at hand is only the kind of the unit. Every
        // unit that is not a linkmap one is searched for as all-loci.
        asked.run_kind = d.kind == unit_kind::linkmap ? analysis_kind::linkmap : analysis_kind::all_loci;
        fastlink_programs found;
        if (!find_fastlink_programs(asked, found))
            return failure();
        chosen = {found.unknown, found.analysis};
    }
    // Must be a named object: the lock then lasts until the return, over the whole of
    // execute_unit. A temporary would let go of it at once.
    const unit_turn turn(folder);
    if (turn.error() != 0)
        return reporter.fail_with_code(report_code::file_error, "Could not lock %s: %s\n", folder.c_str(),
                                       std::strerror(turn.error()));
    // An interrupt or a job's end (SIGTERM) ends the programs too.
    child_groups_ended_on_signal ending;
    unit_outcome outcome;
    bool executed = false;
    // Two kinds of failure are kept apart: false means that the unit could not be dealt with at
    // all, while programs that failed show in outcome.ok below.
    if (!execute_unit(folder, outcome, executed, chosen))
        return failure();
    const std::string head = "unit " + std::to_string(d.number) + " (run " + std::to_string(d.run) + ", " +
                             d.shown + ", batch " + std::to_string(d.batch) + ")";
    // Tested whether the result is new or was there already, so a failed unit gives its job a
    // failing exit code in both cases.
    if (!outcome.ok)
        return reporter.fail_with_code(report_code::analysis_run_failed, "linkprep: %s failed: %s%s%s\n",
                                       head.c_str(), outcome.program.c_str(), outcome.program.empty() ? "" : ": ",
                                       outcome.message.c_str());
    if (!o.quiet)
        std::printf("%s: %s\n", head.c_str(), executed ? "done" : "its result was there already");
    return 0;
}

int collect_plan(linkprep_options& o)
{
    const std::string plan_dir = absolute_folder(o.collect_dir);
    plan_record record;
    if (!read_record(plan_dir, o.collect_dir, record))
        return failure();
    // The kind, and the plot below, come from the record and replace what the options held, so the
    // results are collected as they were planned.
    if (!kind_of(record.kind, o.run_kind))
        return reporter.fail_with_code(report_code::bad_input, "linkprep: %s/%s: no analysis is called '%s'\n",
                                       plan_dir.c_str(), plan_record_file, record.kind.c_str());
    o.plot = record.plot;
    // Collecting writes no engine files, so the throttle of 1 reaches none of them; the plan
    // serves for the unit folders and the commands listed.
    const engine_plan plan = engine_plan_of(record, plan_dir, 1);
    plan_units_state state;
    if (!read_units(plan, state))
        return failure();
    const std::size_t n = state.units.size();
    if (!state.missing.empty()) {
        const char* what = o.partial ? "; what the others give is written, marked partial. Run them, then "
                                       "collect again:"
                                     : ", so nothing is written. Run them, then collect again:";
        std::fprintf(stderr, "linkprep: %zu of %zu %s no result yet%s\n", state.missing.size(), n,
                     n == 1 ? "unit has" : "units have", what);
        list_units(plan, state.missing);
        // Without --partial this returns before anything is staged, and the outputs in place stay
        // as they are.
        if (!o.partial)
            return code_number(report_code::plan_incomplete);
    }
    // An output named on this call wins over the base stored at planning, so one plan can be
    // collected to several places.
    const std::string base = o.output_given ? o.output : record.base;
    analysis_places places;
    places.base = base.substr(last_component_start(base));
    places.plot_path = record.plot_path;
    std::vector<std::string> files;
    std::string summary;
    const int code = write_collected(o, state, places, base, files, summary);
    if (code != 0 && code != failed_run_code)
        return code;
    // Failed units have a result and so do not hold back the outputs, which are in place by now.
    // The list only tells the user what to run again.
    if (!state.failed.empty()) {
        std::fprintf(stderr, "linkprep: %zu of %zu %s; once the cause is mended, run again:\n",
                     state.failed.size(), n, state.failed.size() == 1 ? "unit failed" : "units failed");
        list_units(plan, state.failed);
    }
    if (!o.quiet) {
        std::string names;
        for (const std::string& f : files)
            names += " " + f;
        std::printf("Files written:%s\n%s", names.c_str(), summary.c_str());
    }
    // Missing units outrank failed ones. With 2 of 10 missing and 1 failed, --partial writes the
    // files, lists both kinds and returns plan_incomplete; with none missing, the code is the one
    // from write_collected, 0 or failed_run_code.
    return state.missing.empty() ? code : code_number(report_code::plan_incomplete);
}
