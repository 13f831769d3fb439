/*
 * Turns one unit of an analysis into the files of its folder and reads them back, so that a unit
 * can be executed and gathered without the process that planned it. Planning fills a description,
 * makes the input files and hands both to write_unit, which sets the key and writes the
 * description last. The execution side loads that description and leaves a result or failure text,
 * which is accepted later only if it carries the same key. Gathering rebuilds the plan from the
 * descriptions alone. The text formats are written and parsed here in pairs, so a field changed in
 * a writer must change in its reader too.
 */
#include "linkprep/analysis_unit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "linkprep/field_lines.h"
#include "support/content_key.h"
#include "support/error_reporter.h"

namespace {

// The three heads differ so that read_outcome, which passes the head it expects to split_fields,
// can tell a result from a failure.
const char description_head[] = "linkprep unit";
const char result_head[] = "linkprep unit result";
const char failure_head[] = "linkprep unit failure";

// These words are stored in unit.txt and hashed into the key, so changing one makes existing
// descriptions unreadable and existing results stale.
const char* kind_word(unit_kind kind)
{
    return kind == unit_kind::linkmap ? "linkmap" : "mlink";
}

template <typename T> std::string words(const std::vector<T>& values)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < values.size(); ++i)
        out << (i == 0 ? "" : " ") << values[i];
    return out.str();
}

// Appends to `out` without clearing it, so callers pass an empty vector. Reading stops at the
// first word that is not a T: "3 x 5" gives 3 and false, since the stream has not reached its end.
// An empty text gives true and no values.
template <typename T> bool numbers(const std::string& text, std::vector<T>& out)
{
    std::istringstream in(text);
    T v{};
    while (in >> v)
        out.push_back(v);
    return in.eof();
}

// A line break would end a field early and a tab separates a name from its value, so each becomes
// one space before free text goes into a failure file.
std::string one_line(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return text;
}

} // namespace

std::string unit_key(const unit_description& d, const unit_files& files)
{
    // The unit's number, run, batch and time limit stay out of the hash: changing only the limit
    // keeps a finished result. The programs count by path, not by content.
    return content_key({kind_word(d.kind), d.unknown, d.program, files.datafile, files.pedfile});
}

// The writing half of read_description, one name, tab and value to a line. The lists are joined by
// single spaces, so a locus or family word must not hold a space itself.
std::string description_text(const unit_description& d)
{
    std::string text = std::string(description_head) + "\n";
    text += "unit\t" + std::to_string(d.number) + "\n";
    text += "run\t" + std::to_string(d.run) + "\n";
    text += "batch\t" + std::to_string(d.batch) + "\n";
    text += std::string("kind\t") + kind_word(d.kind) + "\n";
    text += "loci\t" + words(d.loci) + "\n";
    text += "shown\t" + d.shown + "\n";
    text += "varied\t" + std::to_string(d.varied) + "\n";
    text += "pedigrees\t" + words(d.pedigrees) + "\n";
    text += "families\t" + words(d.families) + "\n";
    text += "unknown\t" + d.unknown + "\n";
    text += "program\t" + d.program + "\n";
    text += "timeout\t" + std::to_string(d.timeout) + "\n";
    text += "key\t" + d.key + "\n";
    // Both map fields hang on the chromosome alone; the reader treats each as optional and leaves
    // it empty when it is absent.
    if (!d.chromosome.empty())
        text += "chromosome\t" + d.chromosome + "\nposition\t" + d.position + "\n";
    return text;
}

bool read_description(std::string_view text, const std::string& name, unit_description& d, std::string& message)
{
    field_text f;
    long bad = 0;
    if (!split_fields(text, description_head, f, bad)) {
        message = name + ":" + std::to_string(bad) + ": not a line of a unit description";
        return false;
    }
    // The reset matters because numbers() appends: a reused description would otherwise keep its
    // old loci and families. From here on a failure leaves `d` partly filled.
    d = {};
    long number = 0, run = 0, batch = 0, varied = 0;
    const std::string* kind = field(f, "kind");
    const std::string* loci = field(f, "loci");
    const std::string* pedigrees = field(f, "pedigrees");
    const std::string* shown = field(f, "shown");
    const std::string* family_words = field(f, "families");
    const std::string* unknown = field(f, "unknown");
    const std::string* program = field(f, "program");
    const std::string* key = field(f, "key");
    // Pedigrees and families are parallel lists, one number and one word for each family, so
    // unequal lengths are refused here; plan_of_units relies on that when it indexes both with one
    // counter.
    bool ok = whole(field(f, "unit"), number) && whole(field(f, "run"), run) && whole(field(f, "batch"), batch) &&
              whole(field(f, "timeout"), d.timeout) && kind != nullptr &&
              (*kind == "mlink" || *kind == "linkmap") && loci != nullptr && pedigrees != nullptr &&
              unknown != nullptr && program != nullptr && key != nullptr && numbers(*loci, d.loci) &&
              numbers(*pedigrees, d.pedigrees) && shown != nullptr && whole(field(f, "varied"), varied) &&
              family_words != nullptr && numbers(*family_words, d.families) &&
              d.families.size() == d.pedigrees.size();
    if (!ok) {
        message = name +
                  ": a unit description needs unit, run, batch, kind, loci, shown, varied, pedigrees, families, "
                  "unknown, program, timeout and key";
        return false;
    }
    d.number = static_cast<int>(number);
    d.run = static_cast<int>(run);
    d.batch = static_cast<int>(batch);
    d.kind = *kind == "linkmap" ? unit_kind::linkmap : unit_kind::mlink;
    d.shown = *shown;
    d.varied = static_cast<int>(varied);
    d.unknown = *unknown;
    d.program = *program;
    d.key = *key;
    if (const std::string* chromosome = field(f, "chromosome"))
        d.chromosome = *chromosome;
    if (const std::string* position = field(f, "position"))
        d.position = *position;
    return true;
}

// The empty line ends the fields, and what follows is outfile.dat byte for byte, which
// read_outcome takes back as the body. Seconds keep three decimals: 12.3456 is stored as 12.346.
std::string result_text(const std::string& key, const unit_outcome& outcome)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", outcome.seconds);
    return std::string(result_head) + "\nkey\t" + key + "\nseconds\t" + seconds + "\n\n" + outcome.outfile;
}

// Program and message are flattened because they are stored as fields; a message of several lines
// would otherwise break the layout that read_outcome expects.
std::string failure_text(const std::string& key, const unit_outcome& outcome)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", outcome.seconds);
    return std::string(failure_head) + "\nkey\t" + key + "\nseconds\t" + seconds + "\nprogram\t" +
           one_line(outcome.program) + "\npedigree\t" + std::to_string(outcome.pedigree) + "\nmessage\t" +
           one_line(outcome.message) + "\n";
}

bool read_outcome(std::string_view text, const std::string& key, bool result, unit_outcome& outcome)
{
    field_text f;
    long bad = 0;
    if (!split_fields(text, result ? result_head : failure_head, f, bad))
        return false;
    // The key is compared before `outcome` is touched, so a text for other inputs leaves the
    // caller's outcome unchanged.
    const std::string* k = field(f, "key");
    if (k == nullptr || *k != key)
        return false;
    outcome = {};
    outcome.ok = result;
    // Seconds are optional and stay 0 when absent, unlike the failure fields below, which must all
    // be there.
    if (const std::string* s = field(f, "seconds"))
        outcome.seconds = std::strtod(s->c_str(), nullptr);
    if (result) {
        outcome.outfile = std::string(f.body);
        return true;
    }
    long pedigree = 0;
    const std::string* program = field(f, "program");
    const std::string* message = field(f, "message");
    if (program == nullptr || message == nullptr || !whole(field(f, "pedigree"), pedigree))
        return false;
    outcome.program = *program;
    outcome.message = *message;
    outcome.pedigree = static_cast<int32_t>(pedigree);
    return true;
}

bool plan_of_units(std::vector<unit_description> units, analysis_plan& plan, std::vector<run_family>& families,
                   std::string& message)
{
    plan = {};
    families.clear();
    // Order comes from the unit numbers, not from how the caller found the folders; the checks
    // below depend on it, as run 1 has to define the batches before later runs refer to them.
    std::sort(units.begin(), units.end(),
              [](const unit_description& a, const unit_description& b) { return a.number < b.number; });
    auto fail = [&](const unit_description& d, const std::string& what) {
        message = "unit " + std::to_string(d.number) + " " + what;
        return false;
    };
    for (const unit_description& d : units) {
        // A run may be one already seen or the next one, so none can be skipped: after runs 1 and
        // 2, a unit of run 4 is refused as "of run 4, after run 2".
        if (d.run < 1 || d.run > static_cast<int>(plan.runs.size()) + 1 || d.batch < 1)
            return fail(d,
                        "is of run " + std::to_string(d.run) + ", after run " + std::to_string(plan.runs.size()));
        // The first unit of a run supplies the run's fields. Those that a description does not
        // carry, such as `keep`, stay at their defaults, so a rebuilt run is not fit input for
        // make_unit_files.
        if (d.run > static_cast<int>(plan.runs.size())) {
            planned_run run;
            run.number = d.run;
            run.kind = d.kind;
            run.shown = d.shown;
            run.loci = d.loci;
            run.varied = d.varied;
            run.chromosome = d.chromosome;
            run.map_position = d.position;
            plan.runs.push_back(std::move(run));
        }
        const std::size_t batch = static_cast<std::size_t>(d.batch - 1);
        // Run 1 lays down the batches and the family list. Its batches must come as 1, 2, 3 and so
        // on, since each is appended at the index that its number claims.
        if (d.run == 1) {
            if (batch != plan.batches.size())
                return fail(d, "is batch " + std::to_string(d.batch) + " after batch " +
                                   std::to_string(plan.batches.size()));
            // The batch takes families.size() before its own families are added, which makes it
            // the index of its first one: batches of 2 and 3 families get first 0 and 2.
            plan.batches.push_back({families.size(), d.pedigrees.size(), 0});
            for (std::size_t f = 0; f < d.pedigrees.size(); ++f)
                families.push_back({d.pedigrees[f], d.families[f]});
        }
        if (batch >= plan.batches.size())
            return fail(d, "is batch " + std::to_string(d.batch) + " of " + std::to_string(plan.batches.size()));
        const family_batch& b = plan.batches[batch];
        // Sizes are compared first, so the loop cannot index past the shorter list. Run 1's own
        // units pass trivially, having just added these families.
        bool same = d.pedigrees.size() == b.count;
        for (std::size_t f = 0; same && f < b.count; ++f)
            same = families[b.first + f].number == d.pedigrees[f] && families[b.first + f].word == d.families[f];
        if (!same)
            return fail(d, "holds other families than batch " + std::to_string(d.batch) + " of run 1");
        plan.units.push_back({d.number, static_cast<std::size_t>(d.run - 1), batch});
    }
    // Units missing at the end break no check in the loop and show only in the total: 2 runs of 3
    // batches need 6 units, so 5 are refused. No units at all give an empty plan and true.
    if (plan.units.size() != plan.runs.size() * plan.batches.size()) {
        message = std::to_string(plan.units.size()) + " units for " + std::to_string(plan.runs.size()) +
                  " runs of " + std::to_string(plan.batches.size()) + " batches";
        return false;
    }
    return true;
}

bool make_unit_files(const planned_run& run, const family_batch& batch,
                     const std::vector<std::string_view>& families, const std::vector<int>& widths,
                     const std::string& datafile, unit_files& files, std::string& message)
{
    // The batch's range must lie within `families`; the indexes are not checked here.
    std::string whole_text;
    for (std::size_t f = batch.first; f < batch.first + batch.count; ++f)
        whole_text.append(families[f]);
    files.datafile = datafile;
    // When `keep` is 0, 1, 2 and so on over all the loci, nothing needs cutting and the text
    // passes through unchanged. With three loci, {0, 2} and {1, 0, 2} both go to select_loci
    // instead.
    bool all = run.keep.size() == widths.size();
    for (std::size_t k = 0; all && k < run.keep.size(); ++k)
        all = run.keep[k] == static_cast<int>(k);
    if (all) {
        files.pedfile = std::move(whole_text);
        return true;
    }
    return select_loci(whole_text, "the pedigree file", widths, run.keep, files.pedfile, message);
}

bool read_whole(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    // An empty file counts as read: inserting nothing marks `all` as failed, not `in`, and the
    // text comes out empty.
    return !in.bad();
}

bool write_whole(const std::string& path, std::string_view text, bool durable)
{
    // A temporary of its own: two executions of one unit at once (a task
    // requeued while the first still runs) must not write into one file.
    std::string temporary = path + ".partial-XXXXXX";
    // mkostemp replaces the X's in place, so `temporary` holds the real name afterwards. It lies
    // in the target's folder because rename cannot cross file systems.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // mkostemp creates the file readable by its owner alone; the finished file should be readable
    // by other accounts too.
    if (fchmod(fd, 0644) != 0) {
        // Saved first, because close and unlink may overwrite errno, which callers print. The
        // other failure paths do the same.
        const int error = errno;
        close(fd);
        unlink(temporary.c_str());
        return errno = error, false;
    }
    std::size_t done = 0;
    // write may take only part of the text, so the loop goes on from `done`, and a call
    // interrupted by a signal is repeated. A return of 0 sets no errno and is reported as a full
    // disk.
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            close(fd);
            unlink(temporary.c_str());
            return errno = error, false;
        }
        done += static_cast<std::size_t>(n);
    }
    int error = !durable || fsync(fd) == 0 ? 0 : errno;
    // Some file systems report a failed write only at close, so its result counts too, unless
    // fsync already gave an error to keep.
    if (close(fd) != 0 && error == 0)
        error = errno;
    // The rename is tried only when everything before it succeeded, so an earlier file at `path`
    // survives any failure.
    if (error != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        error = error != 0 ? error : errno;
        unlink(temporary.c_str());
        return errno = error, false;
    }
    return true;
}

// The caller must still fill pedigrees and families before write_unit, which writes both into
// unit.txt.
unit_description describe_unit(const planned_run& run, int number, int batch,
                               const std::pair<std::string, std::string>& programs, long timeout)
{
    unit_description d;
    d.number = number;
    d.run = run.number;
    d.batch = batch;
    d.kind = run.kind;
    d.loci = run.loci;
    d.shown = run.shown;
    d.varied = run.varied;
    d.unknown = programs.first;
    d.program = programs.second;
    d.timeout = timeout;
    d.chromosome = run.chromosome;
    d.position = run.map_position;
    return d;
}

// Description and result must both carry the key. A failure does not count, so a unit that failed
// is written afresh and can be executed again.
bool holds_result(const std::string& folder, const std::string& key)
{
    unit_description kept;
    unit_outcome done;
    std::string text;
    std::string ignored;
    return read_whole(folder + "/" + unit_description_file, text) &&
           read_description(text, unit_description_file, kept, ignored) && kept.key == key &&
           read_whole(folder + "/" + unit_result_file, text) && read_outcome(text, key, true, done);
}

bool write_unit(const std::string& folder, unit_description& d, const unit_files& files)
{
    // Set before the early return, so the caller has the key even when the folder is kept.
    d.key = unit_key(d, files);
    if (holds_result(folder, d.key))
        return true;
    // Only the last folder of the path is made; its parent must exist. An existing folder is
    // reused.
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        return reporter.fail(report_code::file_error, "Could not create the unit folder %s: %s\n", folder.c_str(),
                             std::strerror(errno));
    // An older unit's result and failure go first, then its description:
    // the folder never holds a description beside another unit's outcome.
    for (const char* leaf : {unit_result_file, unit_failure_file, unit_description_file})
        unlink((folder + "/" + leaf).c_str());
    const std::pair<const char*, const std::string*> written[] = {{"datafile.dat", &files.datafile},
                                                                  {"pedfile.dat", &files.pedfile}};
    for (const auto& [leaf, content] : written)
        if (!write_whole(folder + "/" + leaf, *content))
            return reporter.fail(report_code::file_error, "Could not write %s/%s: %s\n", folder.c_str(), leaf,
                                 std::strerror(errno));
    // Last on purpose: if writing stops earlier, the folder has no unit.txt and load_unit fails,
    // rather than a unit running on incomplete input.
    if (!write_whole(folder + "/" + unit_description_file, description_text(d)))
        return reporter.fail(report_code::file_error, "Could not write %s/%s: %s\n", folder.c_str(),
                             unit_description_file, std::strerror(errno));
    return true;
}

bool load_unit(const std::string& folder, unit_description& d)
{
    const std::string path = folder + "/" + unit_description_file;
    std::string text, message;
    if (!read_whole(path, text))
        return reporter.fail(report_code::file_error, "Could not open file %s\n", path.c_str());
    // The full path serves as the name, so the message says which folder's description is
    // malformed.
    if (!read_description(text, path, d, message))
        return reporter.fail(report_code::bad_input, "%s\n", message.c_str());
    return true;
}

bool read_unit_outcome(const std::string& folder, const unit_description& d, unit_outcome& outcome)
{
    std::string text;
    // The result is tried first, so a failure left by an earlier attempt does not hide a later
    // success.
    if (read_whole(folder + "/" + unit_result_file, text) && read_outcome(text, d.key, true, outcome))
        return true;
    return read_whole(folder + "/" + unit_failure_file, text) && read_outcome(text, d.key, false, outcome);
}
