/*
 * Composes, as plain strings, the texts through which a plan's units are run by outside engines: a
 * command list, a Slurm script, a readme, and a record that is also read back here. The command
 * list is the centre: line i runs unit i, and both the Slurm script and the GNU parallel command
 * in the readme depend on that numbering. Paths pass through shell_word wherever a shell will read
 * them. Quoting cannot keep a line break from splitting a line, so unfit_engine_path has to be
 * asked before the texts are used.
 */
#include "linkprep/engine_files.h"

#include <algorithm>

#include "linkprep/field_lines.h"

namespace {

// Characters that no POSIX shell interprets inside a word.
bool plain_in_shell(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("_./+,@:%-").find(c) != std::string_view::npos;
}

bool control_byte(char c)
{
    // The cast matters where char is signed: bytes of UTF-8 letters would be negative and count as
    // control bytes.
    const auto byte = static_cast<unsigned char>(c);
    return byte < ' ' || byte == 127;
}

std::string number(std::size_t n)
{
    return std::to_string(n);
}

std::size_t throttle_of(const engine_plan& plan)
{
    // At least one task must run at once, and more than there are units is pointless: 0 becomes 1,
    // and 50 for 8 units becomes 8. The inner max keeps the upper bound from falling below the
    // lower one when there are no units, which clamp does not allow.
    return std::clamp<std::size_t>(plan.throttle, 1, std::max<std::size_t>(plan.units.size(), 1));
}

// Slurm's array syntax, where the number after % caps how many tasks run at once: 1, 500 and 8
// give "1-500%8".
std::string array_range(std::size_t first, std::size_t last, std::size_t throttle)
{
    return number(first) + "-" + number(last) + "%" + number(throttle);
}

std::string commands_path(const engine_plan& plan)
{
    return plan.plan_dir + "/commands.txt";
}

// sbatch reads its #SBATCH lines without a shell, and a file name there
// takes % as the start of a pattern, so only a plain folder is named.
bool logs_named(const engine_plan& plan)
{
    // The first test passes only when the folder needs no quoting. The % needs a test of its own
    // because plain_in_shell accepts it.
    return shell_word(plan.plan_dir) == plan.plan_dir && plan.plan_dir.find('%') == std::string::npos;
}

std::string output_directive(const engine_plan& plan)
{
    // Slurm replaces %A with the array's job id and %a with the task id. Without this line its
    // default name applies, which the comment written instead tells the user.
    if (logs_named(plan))
        return "#SBATCH --output=" + plan.plan_dir + "/logs/%A_%a.out\n";
    return "# The plan's folder is not named plainly enough for an #SBATCH line, so\n"
           "# each task's output goes to slurm-JOB_TASK.out in the folder of sbatch.\n";
}

// The sbatch commands that submit the plan in arrays Slurm takes by
// default, each with the offset of its lines as the script's argument.
std::string submission_in_pieces(const engine_plan& plan, const std::string& indent)
{
    std::string text;
    const std::size_t n = plan.units.size();
    // Task ids start at 1 again in each piece, and the offset shifts them to the right lines. Were
    // the limit 1000, 1500 units would give 1-1000 without an argument, then 1-500 with the
    // argument 1000.
    for (std::size_t offset = 0; offset < n; offset += slurm_default_array_limit) {
        const std::size_t size = std::min(slurm_default_array_limit, n - offset);
        // The throttle is cut to the piece's size, since the last piece can be smaller than the
        // plan's throttle.
        text += indent + "sbatch --array=" + array_range(1, size, std::min(throttle_of(plan), size)) + " " +
                shell_word(plan.plan_dir + "/slurm.sbatch");
        if (offset != 0)
            text += " " + number(offset);
        text += "\n";
    }
    return text;
}

const char plan_record_head[] = "linkprep plan";

std::string collect_command(const engine_plan& plan)
{
    return shell_word(plan.linkprep) + " --collect " + shell_word(plan.plan_dir);
}

} // namespace

// Returns the first path holding a control byte, or null when there is none. The pointer goes into
// `plan`, so it is valid only while the plan lives unchanged, and the caller can compare it with
// the plan's fields to say which path it was.
const std::string* unfit_engine_path(const engine_plan& plan)
{
    std::vector<const std::string*> paths{&plan.linkprep, &plan.plan_dir, &plan.program_dir, &plan.base};
    for (const std::string& unit : plan.units)
        paths.push_back(&unit);
    for (const std::string* path : paths)
        if (std::any_of(path->begin(), path->end(), control_byte))
            return path;
    return nullptr;
}

std::string shell_word(std::string_view word)
{
    // An empty word falls through to the quotes and becomes '', since otherwise the argument would
    // vanish from the command.
    if (!word.empty() && std::all_of(word.begin(), word.end(), plain_in_shell))
        return std::string(word);
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string execute_command(const engine_plan& plan, const std::string& unit)
{
    std::string command = shell_word(plan.linkprep);
    // Left out when empty, so that the executing process looks for the programs by its own
    // default.
    if (!plan.program_dir.empty())
        command += " --program-dir " + shell_word(plan.program_dir);
    return command + " --execute " + shell_word(unit);
}

// Exactly one line for each unit, in plan order and without a heading: an added line would shift
// every later Slurm task to the wrong unit.
std::string commands_text(const engine_plan& plan)
{
    std::string text;
    for (const std::string& unit : plan.units)
        text += execute_command(plan, unit) + "\n";
    return text;
}

std::string slurm_script_text(const engine_plan& plan)
{
    const std::size_t n = plan.units.size();
    const std::string script = shell_word(plan.plan_dir + "/slurm.sbatch");
    return "#!/bin/bash\n"
           "# A Slurm job array over the " +
           number(n) +
           " units of the linkprep run plan in this\n"
           "# folder: array task i runs line i of commands.txt. Submit it with\n"
           "#\n"
           "#     sbatch " +
           script +
           "\n"
           "#\n"
           "# A unit that already holds its result is not run again, so the array may\n"
           "# be submitted again for the units that failed or did not run. Slurm's\n"
           "# MaxArraySize (1001 unless the cluster sets more) caps task ids at " +
           number(slurm_default_array_limit) +
           ";\n"
           "# a larger plan goes in pieces, the script's argument added to the task id:\n"
           "#     sbatch --array=1-1000%K slurm.sbatch; sbatch --array=1-500%K slurm.sbatch 1000\n"
           "#SBATCH --job-name=linkprep\n"
           "#SBATCH --array=" +
           array_range(1, n, throttle_of(plan)) + "\n" + output_directive(plan) +
           "#\n"
           "# One task's resources on your cluster: edit these and remove the first #\n"
           "# of a line to use it.\n"
           "##SBATCH --partition=NAME\n"
           "##SBATCH --account=NAME\n"
           "##SBATCH --time=4:00:00\n"
           "##SBATCH --mem=2G\n"
           "##SBATCH --cpus-per-task=1\n"
           "\n"
           "set -eu\n"
           "line=$((SLURM_ARRAY_TASK_ID + ${1:-0}))\n"
           "command=$(sed -n \"${line}p\" " +
           shell_word(commands_path(plan)) +
           ")\n"
           "if [ -z \"$command\" ]; then\n"
           "    echo \"slurm.sbatch: commands.txt has no line $line\" >&2\n"
           "    exit 1\n"
           "fi\n"
           "exec /bin/sh -c \"$command\"\n";
}

std::string plan_readme_text(const engine_plan& plan)
{
    const std::size_t n = plan.units.size();
    std::string text = "This folder holds a linkprep run plan: " + number(n) + (n == 1 ? " unit" : " units") +
                       " under units/,\n"
                       "each one fastlink run over one batch of families. Each line of\n"
                       "commands.txt runs one unit, on any machine that sees this folder at the\n"
                       "same path and has Debian's fastlink.\n"
                       "A unit writes its result whole or not at all, and a unit that holds its\n"
                       "result is not run again, so a killed task or a repeated one does no harm.\n"
                       "\n"
                       "Run the units with either engine.\n"
                       "\n"
                       "GNU parallel, one unit per processor of this machine (-j N for another\n"
                       "number, -S for other machines):\n"
                       "\n"
                       "    parallel --joblog " +
                       shell_word(plan.plan_dir + "/joblog") + " --resume -a " + shell_word(commands_path(plan)) +
                       "\n"
                       "\n"
                       "The same command again, after an interruption, runs only the lines that\n"
                       "the joblog does not list as finished; --resume-failed also runs the\n"
                       "failed ones again.\n"
                       "\n"
                       "Slurm, a job array of " +
                       number(n) + (n == 1 ? " task" : " tasks") + ", at most " + number(throttle_of(plan)) +
                       " at once; first edit the resource\n"
                       "lines at the top of slurm.sbatch for your cluster:\n"
                       "\n";
    // Up to the limit one sbatch suffices, using the range inside the script. Beyond it, each
    // printed command gives its own --array, which overrides that range.
    if (n <= slurm_default_array_limit)
        text += "    sbatch " + shell_word(plan.plan_dir + "/slurm.sbatch") + "\n";
    else
        text += "    (a Slurm of default settings takes at most " + number(slurm_default_array_limit) +
                " tasks in one array:\n    submit it in pieces, or all at once where MaxArraySize is larger)\n" +
                submission_in_pieces(plan, "    ");
    // The place named for the output follows the same logs_named test as output_directive, so
    // readme and script agree.
    text +=
        "\n"
        "Each task's output is in " +
        std::string(logs_named(plan) ? "logs/" : "slurm-JOB_TASK.out in the folder of sbatch") +
        ". Then gather the results:\n"
        "\n"
        "    " +
        collect_command(plan) +
        "\n"
        "\n"
        "writes the results that linkprep --run would have written beside the\n"
        "files that --plan wrote, byte for byte, under the base " +
        shell_word(plan.base) +
        "\n"
        "(-o BASE names another). Units that have not run yet are listed with\n"
        "their commands, the exit status is 6, and nothing is written; --partial\n"
        "writes what the others give, marked partial in the summary. Units that\n"
        "failed are listed too, and their runs marked failed, as --run does.\n";
    return text;
}

// The field names here must match those in read_plan_record, which looks each value up by name.
std::string plan_record_text(const plan_record& record)
{
    return std::string(plan_record_head) + "\nlinkprep\t" + record.linkprep + "\nprogram-dir\t" +
           record.program_dir + "\nbase\t" + record.base + "\nkind\t" + record.kind + "\nplot\t" + record.plot +
           "\nplot-path\t" + record.plot_path + "\nunits\t" + number(record.units) + "\n";
}

bool read_plan_record(std::string_view text, plan_record& record)
{
    field_text f;
    long bad = 0;
    long units = 0;
    // A record of no units is refused along with a malformed one, before `record` is touched.
    if (!split_fields(text, plan_record_head, f, bad) || !whole(field(f, "units"), units) || units < 1)
        return false;
    const std::pair<const char*, std::string*> values[] = {{"linkprep", &record.linkprep},
                                                           {"program-dir", &record.program_dir},
                                                           {"base", &record.base},
                                                           {"kind", &record.kind},
                                                           {"plot", &record.plot},
                                                           {"plot-path", &record.plot_path}};
    // Each field must be present, though it may be empty, as program-dir is when none was given. A
    // missing one returns false with the earlier values already stored, so `record` is usable only
    // after true.
    for (const auto& [name, value] : values) {
        const std::string* given = field(f, name);
        if (given == nullptr)
            return false;
        *value = *given;
    }
    record.units = static_cast<std::size_t>(units);
    // These two may not be empty: the one names the program to call, the other the results to
    // write.
    return !record.linkprep.empty() && !record.base.empty();
}
