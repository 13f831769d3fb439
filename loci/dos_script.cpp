// The DOS batch file form of the analysis script.

#include <new>

#include "loci/analysis_script.h"
#include "loci/run_plan.h"
#include "loci/script_text.h"
#include "support/error_reporter.h"
#include "support/file_names.h"

namespace {

// Written as plain text, not as a format: "%1" is the batch argument.
constexpr const char* cleanup_tail =
    ":LEXIT\n"
    "\n"
    "IF \"%1\" == \"NODELETE\" GOTO LEND\n"
    "DEL STREAM.DAT\n"
    "DEL IPEDFILE.DAT\n"
    "DEL PEDFILE.DAT\n"
    "DEL DATAFILE.DAT\n"
    "DEL TEMPPED.DAT\n"
    "DEL TEMPDAT.DAT\n"
    "DEL DIAGFILE.DAT\n"
    "DEL SPEEDFILE.DAT\n"
    "DEL OUTFILE.DAT\n"
    "DEL FINAL.DAT\n"
    "DEL STREAM.DAT\n"
    "DEL $$$SETUP.TMP\n"
    "DEL SETUP.LOG\n"
    "DEL PPPEDIN.DAT\n"
    "DEL PPDATAIN.DAT\n"
    "DEL MPPEDIN.DAT\n"
    "DEL MPDATAIN.DAT\n"
    "DEL IPPEDIN.DAT\n"
    "DEL IPDATAIN.DAT\n"
    "DEL MIPEDIN.DAT\n"
    "DEL MIDATAIN.DAT\n"
    ":LEND";

// The base name fills all ten places of the format, so adding or removing a %s means changing the
// argument list with it. TYPE NUL empties the .RES and .OUT files, to which the runs then append,
// and the pedigree and parameter files are copied to the fixed names that the SETUP lines use.
void write_header(std::string& s, const char* b)
{
    append_format(s,
                  "ECHO OFF\n"
                  "BREAK ON\n"
                  "DEL SETUP.LOG\n"
                  "DEL STREAM.DAT\n"
                  "DEL FINAL.DAT\n"
                  "DEL OUTFILE.DAT\n"
                  "\n"
                  "REM IF EXIST %s.RES COPY %s.RES %s.BAK\n"
                  "TYPE NUL > %s.RES\n"
                  "\n"
                  "REM IF EXIST %s.OUT COPY %s.OUT %s.BAK\n"
                  "TYPE NUL > %s.OUT\n"
                  "\n"
                  "COPY %s.PPD PPPEDIN.DAT\n"
                  "COPY %s.PAR PPDATAIN.DAT\n"
                  "\n",
                  b, b, b, b, b, b, b, b, b, b);
}

// Writes the one MLINK run and the cleanup tail as well, so the caller must not add the tail
// again: the labels LEXIT and LEND would then occur twice.
void write_mlink(std::string& s, const script_run& run, const char* b, const char* p, int n)
{
    // The heading is echoed twice, once to the screen and once, through the redirection that
    // follows, into the .RES file.
    s += "ECHO. \nECHO. \nECHO " SCRIPT_RULE "\nECHO Run   1 - MLINK : ";
    s += run.shown_order;
    s += "\nECHO Run   1 - MLINK : ";
    s += run.shown_order;
    // A single > starts $$$SETUP.TMP afresh, and the lines after it append with >>. SETUP then
    // reads the finished file through its @ argument.
    append_format(s,
                  ">> %s.RES\nECHO " SCRIPT_RULE
                  "\nECHO. \n"
                  "ECHO MLINK PPPEDIN.DAT PPDATAIN.DAT SETUP.LOG %d 0 1 2 1 7 > $$$SETUP.TMP\n",
                  b, n);
    s += "ECHO ";
    s += run.locus_order;
    s += ">> $$$SETUP.TMP\nECHO 0 ";
    s += run.fractions;
    // IF ERRORLEVEL n holds for any exit code of n or more, so 2 has to be tested before 1. The
    // doubled %% comes out as a single one, leaving the batch argument %1 in the script. NODELETE
    // jumps over the deletions but not over the programs.
    append_format(s,
                  ">> $$$SETUP.TMP\n"
                  "ECHO 0.001 2.0 1.0 >> $$$SETUP.TMP\n"
                  "ECHO 0.01 2.0 1.0 >> $$$SETUP.TMP\n"
                  "ECHO 0.05 2.0 1.0 >> $$$SETUP.TMP\n"
                  "ECHO 0.1 2.0 1.0 >> $$$SETUP.TMP\n"
                  "ECHO 0.2 2.0 1.0 >> $$$SETUP.TMP\n"
                  "ECHO 0.3 2.0 1.0 >> $$$SETUP.TMP\n"
                  "ECHO 0.4 2.0 1.0 >> $$$SETUP.TMP\n"
                  "%sSETUP @$$$SETUP.TMP\n"
                  "IF ERRORLEVEL 1 GOTO L1\n"
                  "TYPE SETUP.LOG >> %s.RES\n"
                  "TYPE STREAM.DAT >> %s.OUT\n"
                  "IF \"%%1\" == \"NODELETE\" GOTO L0\n"
                  "DEL $$$SETUP.TMP\n"
                  "DEL SETUP.LOG\n"
                  "DEL STREAM.DAT\n"
                  ":L0\n"
                  "%sUNKNOWN\n"
                  "IF ERRORLEVEL 2 GOTO L1\n"
                  "IF ERRORLEVEL 1 GOTO LEXIT\n"
                  "%sMLINK\n"
                  "IF ERRORLEVEL 2 GOTO L1\n"
                  "IF ERRORLEVEL 1 GOTO LEXIT\n"
                  "TYPE OUTFILE.DAT >> %s.RES\n"
                  "TYPE STREAM.DAT >> %s.OUT\n"
                  "IF \"%%1\" == \"NODELETE\" GOTO L1\n"
                  "DEL IPEDFILE.DAT\n"
                  "DEL PEDFILE.DAT\n"
                  "DEL DATAFILE.DAT\n"
                  "DEL SPEEDFILE.DAT\n"
                  "DEL OUTFILE.DAT\n"
                  "DEL STREAM.DAT\n"
                  ":L1\n"
                  "\n",
                  p, b, b, p, p, b, b);
    s += cleanup_tail;
    s += "\n";
}

void write_linkmap_run(std::string& s, const script_run& run, const char* b, const char* p, int n, float ratio)
{
    // Each run uses two labels, Lc after its setup and Lc+1 at its end. A run with label 2 takes
    // L2 and L3, so the labels of different runs must lie at least two apart.
    int c = run.label;
    append_format(s, "ECHO \nECHO. \nECHO " SCRIPT_RULE "\nECHO Run   %d - LINKMAP : ", run.number);
    s += run.shown_order;
    append_format(s, "\nECHO Run   %d - LINKMAP : ", run.number);
    s += run.shown_order;
    append_format(s, " >> %s.RES\n", b);
    append_format(s,
                  "ECHO " SCRIPT_RULE
                  "\nECHO. \n"
                  "ECHO LINKMAP PPPEDIN.DAT PPDATAIN.DAT SETUP.LOG %d 1 1 %5.3f 5 > $$$SETUP.TMP\nECHO. ",
                  n, run.interval);
    s += run.locus_order;
    s += ">> $$$SETUP.TMP\nECHO ";
    s += run.fractions;
    // If SETUP fails, the script jumps to the end of this run and carries on with the next. With
    // NODELETE it jumps to Lc, just past the deletions, and the analysis still follows.
    append_format(s,
                  ">> $$$SETUP.TMP\n"
                  "ECHO %4.2f >> $$$SETUP.TMP\n"
                  "%sSETUP @$$$SETUP.TMP\n"
                  "IF ERRORLEVEL 1 GOTO L%d\n"
                  "TYPE SETUP.LOG >> %s.RES\n"
                  "TYPE STREAM.DAT >> %s.OUT\n"
                  "IF \"%%1\" == \"NODELETE\" GOTO L%d\n"
                  "DEL $$$SETUP.TMP\n"
                  "DEL SETUP.LOG\n"
                  "DEL STREAM.DAT\n"
                  ":L%d\n",
                  static_cast<double>(ratio), p, c + 1, b, b, c, c);
    // An exit code of 2 or more gives up this run only, while exactly 1 goes to LEXIT and ends the
    // whole script. The results are appended to the .RES and .OUT files before the work files are
    // deleted.
    append_format(s,
                  "%sUNKNOWN\n"
                  "IF ERRORLEVEL 2 GOTO L%d\n"
                  "IF ERRORLEVEL 1 GOTO LEXIT\n"
                  "%sLINKMAP\n"
                  "IF ERRORLEVEL 2 GOTO L%d\n"
                  "IF ERRORLEVEL 1 GOTO LEXIT\n"
                  "TYPE OUTFILE.DAT >> %s.RES\n"
                  "TYPE STREAM.DAT >> %s.OUT\n"
                  "IF \"%%1\" == \"NODELETE\" GOTO L%d\n"
                  "DEL IPEDFILE.DAT\n"
                  "DEL PEDFILE.DAT\n"
                  "DEL DATAFILE.DAT\n"
                  "DEL SPEEDFILE.DAT\n"
                  "DEL OUTFILE.DAT\n"
                  "DEL STREAM.DAT\n"
                  ":L%d\n"
                  "\n",
                  p, c + 1, p, c + 1, b, b, c + 1, c + 1);
}

// Every line end of the batch file is CR LF, on every platform.
std::string with_crlf(const std::string& text)
{
    std::string out;
    // The extra sixteenth is room for the added carriage returns; with shorter lines the string
    // simply grows.
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // The input must hold bare line feeds, since a CR LF already there would become CR CR LF.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

int16_t write_dos_script(std::string& script_name, int16_t n, std::span<const std::string> names,
                         std::span<const float> thetas, float ratio, std::string_view program_dir, bool mlink_only,
                         std::string_view file_path)
{
    // Checked before anything is built, so a refused request creates no file and leaves
    // script_name uncut.
    if (!check_script_inputs({script_name, n, names, thetas, program_dir}, script_shell::batch, true))
        return 0;
    std::string base;
    std::string text;
    // The whole script is put together in memory before the file is created, so running out of
    // memory here leaves no partial script behind.
    try {
        // The base goes into a string of its own because script_name is still needed as a file
        // name when the script is written.
        base = cut_at_first_stop(script_name);
        std::string dir = with_separator(program_dir, '\\');
        run_plan plan = plan_runs(n, names, thetas, mlink_only);
        std::string s;
        write_header(s, base.c_str());
        // An MLINK plan is written from its first run alone; otherwise the LINKMAP runs follow one
        // another and share a single cleanup tail, which is where their jumps to LEXIT lead.
        if (plan.mlink) {
            write_mlink(s, plan.runs.front(), base.c_str(), dir.c_str(), n);
        } else {
            for (const script_run& run : plan.runs)
                write_linkmap_run(s, run, base.c_str(), dir.c_str(), n, ratio);
            s += cleanup_tail;
        }
        // Converted last, so that the header, the runs and the tail all get the same line ends.
        text = with_crlf(s);
    } catch (const std::bad_alloc&) {
        reporter.report(report_code::out_of_memory, nullptr);
        return 0;
    }
    return write_script_file(script_name, file_path, base, text);
}
