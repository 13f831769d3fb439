// The two Unix shell-script forms of the analysis script: the lsp form and
// the setup form.

#include <new>

#include "loci/analysis_script.h"
#include "loci/run_plan.h"
#include "loci/script_text.h"
#include "support/error_reporter.h"
#include "support/file_names.h"

namespace {

// Gives the data files the fixed names that the commands of every run use, whatever the base name
// b is. The script's tail removes these copies again unless "nodelete" is given.
void write_copies(std::string& s, const char* b)
{
    append_format(s, "cp %s.ppd pppedin \ncp %s.par ppdatain \n\n", b, b);
}

// The two lines that open every run: the title on the screen and in base.res.
void write_title(std::string& s, const script_run& run, bool mlink, const char* b)
{
    // An MLINK plan holds one run, so its number is written as a fixed 1. The quotes around the
    // rule keep the shell from expanding its asterisks into file names.
    if (mlink) {
        s += "echo \"" SCRIPT_RULE "\"\necho Run   1 - MLINK : ";
        s += run.shown_order;
        s += "\n echo Run   1 - MLINK : ";
        s += run.shown_order;
        append_format(s, ">> %s.res\necho \"" SCRIPT_RULE "\"\necho \n", b);
    } else {
        // The number comes from the plan and may skip where a position was dropped. The title is
        // echoed twice, once to the screen and once appended to the results, so that each block in
        // the .res file can be told apart.
        append_format(s, "echo \"" SCRIPT_RULE "\"\necho Run   %d - LINKMAP : ", run.number);
        s += run.shown_order;
        append_format(s, "\necho Run   %d - LINKMAP : ", run.number);
        s += run.shown_order;
        append_format(s, " >> %s.res\n", b);
        s += "echo \"" SCRIPT_RULE "\"\necho \n";
    }
}

// ------------------------------------------------------------ lsp form

void write_lsp_header(std::string& s, const char* b)
{
    // The runs only append to the .res and .out files, so old ones must go first or their results
    // would mix with the new. With -f, rm stays quiet about files that do not exist.
    append_format(s,
                  "rm -f setup.log stream stream.dat final final.dat final \\\n"
                  "    pedfile pedfile.dat pedfile ipedfile.dat outfile.dat outfile \\\n"
                  "    speedfile speedfile.dat %s.res %s.out \n"
                  "\n",
                  b, b);
    write_copies(s, b);
}

// Writes one long lsp command, continued by backslashes, and then the programs that depend on it.
// Each line of the command but the last must end in a backslash with nothing after it, or the
// shell would take the next line as a command of its own.
void write_lsp_mlink(std::string& s, const script_run& run, const char* b, int n, float ratio)
{
    // The ratio changes two places that must agree. A ratio of 1 gives "0 0", the fractions and "1
    // 2 1 7"; a ratio of 1.5 gives "1 0", the fractions and "1 1.5000 2 1 7".
    bool ratio_is_one = ratio == 1.0f;
    write_title(s, run, true, b);
    append_format(s, "lsp mlink pppedin ppdatain %d \\\n   ", n);
    s += run.locus_order;
    s += ratio_is_one ? "\\\n   0 0 " : "\\\n   1 0 ";
    s += run.fractions;
    if (ratio_is_one)
        s += "1 2 1 7 \\\n";
    else
        append_format(s, "1 %6.4f 2 1 7 \\\n", static_cast<double>(ratio));
    // The 0.4 line has no backslash and so ends the command. The test must come directly after it,
    // since $? holds the status of the last command only; both 0 and 1 let the run go on.
    append_format(s,
                  "0.001 2.0 1.0 \\\n"
                  "0.01 2.0 1.0 \\\n"
                  "0.05 2.0 1.0 \\\n"
                  "0.1 2.0 1.0 \\\n"
                  "0.2 2.0 1.0 \\\n"
                  "0.3 2.0 1.0 \\\n"
                  "0.4 2.0 1.0 \n"
                  "if [ $? = '0' -o $? = '1' ]\n"
                  "then\n"
                  "   cat lsp.log >> %s.res\n"
                  "   cat lsp.stm >> %s.out\n",
                  b, b);
    // Each program runs only if the one before it returned 0, and output is appended only after
    // mlink succeeds. The three closing lines match the tests of lsp, unknown and mlink.
    append_format(s,
                  "   unknown\n"
                  "   if [ $? = '0' ]\n"
                  "   then\n"
                  "   mlink\n"
                  "   if [ $? = '0' ]\n"
                  "   then\n"
                  "     cat outfile.dat >> %s.res\n"
                  "     cat stream.dat >> %s.out\n"
                  "     fi\n"
                  "     fi\n"
                  "fi\n"
                  "\n",
                  b, b);
}

// The plan keeps position 0 whatever the fractions are and puts it first, so the "=" of a later
// run has an earlier pedigree to refer to. Writing the runs in another order would break that.
void write_lsp_linkmap_run(std::string& s, const script_run& run, const char* b, int n, float ratio)
{
    // Only the first run reads the pedigree and runs unknown; the later
    // ones take the pedigree lsp already holds.
    bool first = run.position == 0;
    write_title(s, run, false, b);
    append_format(s, "lsp linkmap %s ppdatain \\\n  %d \\\n", first ? "pppedin" : "=", n);
    s += run.locus_order;
    // The interval is printed with three decimals: the run at the far end of the map, with 0.5,
    // gives "1  0.500 5 1".
    append_format(s, "\\\n  1  %5.3f 5 %d \\\n   ", run.interval, 1);
    s += run.fractions;
    append_format(s, "\\\n  %5.3f \n", static_cast<double>(ratio));
    append_format(s, "if [ $? = '0' -o $? = '1' ]\nthen\n   cat lsp.log >> %s.res\n   cat lsp.stm >> %s.out\n", b,
                  b);
    if (first)
        s += "   unknown\n   if [ $? = '0' ]\n   then\n";
    // The number of closing lines depends on the run. The first has tests of lsp, unknown and
    // linkmap and needs three; later runs skip unknown and need two.
    append_format(s,
                  "   linkmap\n   if [ $? = '0' ]\n   then\n     cat outfile.dat >> %s.res\n"
                  "     cat stream.dat >> %s.out\n     fi\n%sfi\n\n",
                  b, b, first ? "   fi\n" : "");
}

// Removes the working files after the last run, unless the script's first argument is "nodelete".
// The .res and .out files are not in the list, so the results stay.
constexpr const char* lsp_tail =
    "if test \"$1\" != \"nodelete\" \n"
    "   then \n"
    "   rm -f stream pedfile ipedfile datafile tempped tempdat diagfile speedfile outfile \\\n"
    "final stream pppedin ppdatain ippedin ipdatain mppedin mpdatain mipedin midatain \\\n"
    "pedfile.dat ipedfile.dat speedfile.dat datafile.dat outfile.dat stream.dat \\\n"
    "   setup.tmp setup.log \n"
    "fi \n";

// ------------------------------------------------------------ setup form

void write_setup_header(std::string& s, const char* b)
{
    // Clears the same leftovers as the lsp header, but file by file. The -s test passes only for a
    // file that exists and is not empty, so rm is not called for a missing one.
    append_format(s,
                  "for fn in setup.log stream stream.dat final final.dat final \\\n"
                  "    pedfile pedfile.dat pedfile ipedfile.dat outfile.dat outfile \\\n"
                  "    speedfile speedfile.dat %s.res %s.out \n"
                  "do \n"
                  "if test -s $fn \n"
                  "then rm $fn \n"
                  "fi \n"
                  "done \n"
                  "\n",
                  b, b);
    write_copies(s, b);
}

// From a successful setup step to the removal of its files; the caller
// writes the last removal, which differs between MLINK and LINKMAP.
void write_after_setup(std::string& s, const char* p, const char* b)
{
    // The prefix p is empty or already ends in its separator, so it joins the program name
    // directly. Two tests are still open at the end of this text: the caller closes the "nodelete"
    // one after its own removal, and the last line of write_analysis closes the one on setup.
    append_format(s,
                  "if %ssetup @setup.tmp\n"
                  "   then \n"
                  "   for fn in stream pedfile datafile \n"
                  "   do \n"
                  "   if test -s $fn \n"
                  "   then cp $fn $fn.dat \n"
                  "   fi \n"
                  "   done \n"
                  "   cat setup.log >> %s.res\n"
                  "   cat stream.dat >> %s.out\n"
                  "   if test \"$1\" != \"nodelete\" \n"
                  "      then \n"
                  "      rm setup.tmp\n"
                  "      rm setup.log\n",
                  p, b, b);
}

// Must follow write_after_setup and the caller's closing line, because its final "fi" ends the
// test of setup opened there. The program given runs only if unknown succeeds, and its output is
// appended only if it succeeds too.
void write_analysis(std::string& s, const char* p, const char* program, const char* b)
{
    append_format(s,
                  "   if %sunknown\n"
                  "      then \n"
                  "      for fn in ipedfile speedfile \n"
                  "        do \n"
                  "        if test -s $fn \n"
                  "         then cp $fn $fn.dat \n"
                  "        fi \n"
                  "        done \n"
                  "      if %s%s\n"
                  "         then \n"
                  "         for fn in outfile stream \n"
                  "           do \n"
                  "           if test -s $fn \n"
                  "             then cp $fn $fn.dat \n"
                  "           fi \n"
                  "           done \n"
                  "         cat outfile.dat >> %s.res\n"
                  "         cat stream.dat >> %s.out\n"
                  "      fi \n"
                  "   fi \n"
                  "fi \n",
                  p, p, program, b, b);
}

void write_setup_mlink(std::string& s, const script_run& run, const char* b, const char* p, int n)
{
    write_title(s, run, true, b);
    // The single > starts setup.tmp afresh, and the echoes after it append, so this line must come
    // first. Otherwise answers kept from an earlier run under "nodelete" would be read again.
    append_format(s, "echo mlink pppedin ppdatain setup.log %d 0 1 2 1 7 > setup.tmp\n", n);
    s += "echo ";
    s += run.locus_order;
    s += ">> setup.tmp\necho 0 ";
    s += run.fractions;
    s += ">> setup.tmp\n"
         "echo 0.001 2.0 1.0 >> setup.tmp\n"
         "echo 0.01 2.0 1.0 >> setup.tmp\n"
         "echo 0.05 2.0 1.0 >> setup.tmp\n"
         "echo 0.1 2.0 1.0 >> setup.tmp\n"
         "echo 0.2 2.0 1.0 >> setup.tmp\n"
         "echo 0.3 2.0 1.0 >> setup.tmp\n"
         "echo 0.4 2.0 1.0 >> setup.tmp\n";
    write_after_setup(s, p, b);
    // Completes the block that write_after_setup left open: the last removal, then the end of the
    // "nodelete" test. Without that end, the analysis would run only when files are being deleted.
    s += "      rm stream.dat\n"
         "   fi \n";
    write_analysis(s, p, "mlink", b);
}

// Builds the answer file for one position and then adds the same setup and analysis steps as
// MLINK. Three loci, option 1 and an interval of 0.1 give "setup.log 3 1 1 0.100 5" on the first
// line, followed by the order, the fractions and the ratio on lines of their own.
void write_setup_linkmap_run(std::string& s, const script_run& run, const char* b, const char* p, int n,
                             float ratio, int linkmap_option)
{
    write_title(s, run, false, b);
    append_format(s, "echo linkmap pppedin ppdatain setup.log %d %d 1 %5.3f 5 > setup.tmp\necho ", n,
                  linkmap_option, run.interval);
    s += run.locus_order;
    s += ">> setup.tmp\necho ";
    s += run.fractions;
    append_format(s, ">> setup.tmp\necho %4.2f >> setup.tmp\n", static_cast<double>(ratio));
    write_after_setup(s, p, b);
    // Closes the "nodelete" test as the MLINK form does, but removes stream itself and keeps the
    // copy stream.dat.
    s += "      rm stream\n"
         "   fi \n";
    write_analysis(s, p, "linkmap", b);
}

// Names the same files as the lsp tail, so a working file added to one list likely belongs in the
// other. It is appended as plain text, not as a format.
constexpr const char* setup_tail =
    "if test \"$1\" != \"nodelete\" \n"
    "   then \n"
    "   for fn in stream pedfile ipedfile datafile tempped tempdat diagfile speedfile outfile \\\n"
    "final stream pppedin ppdatain ippedin ipdatain mppedin mpdatain mipedin midatain \\\n"
    "pedfile.dat ipedfile.dat speedfile.dat datafile.dat outfile.dat stream.dat \\\n"
    "   setup.tmp setup.log \n"
    "   do \n"
    "   if test -s $fn \n"
    "      then rm $fn \n"
    "   fi \n"
    "   done \n"
    "fi \n";

} // namespace

int16_t write_lsp_script(std::string& script_name, int16_t n, std::span<const std::string> names,
                         std::span<const float> thetas, float ratio, std::string_view program_dir, bool mlink_only,
                         int16_t /*linkmap_option*/, std::string_view file_path)
{
    // This form calls the programs by their bare names, so the directory is left unchecked.
    if (!check_script_inputs({script_name, n, names, thetas, program_dir}, script_shell::posix, false))
        return 0;
    // Both strings live outside the try block because the file is written from them after it.
    std::string base;
    std::string s;
    try {
        base = cut_at_first_stop(script_name);
        run_plan plan = plan_runs(n, names, thetas, mlink_only);
        write_lsp_header(s, base.c_str());
        // An MLINK plan holds exactly one run, so front() is valid here.
        if (plan.mlink)
            write_lsp_mlink(s, plan.runs.front(), base.c_str(), n, ratio);
        else
            for (const script_run& run : plan.runs)
                write_lsp_linkmap_run(s, run, base.c_str(), n, ratio);
        s += lsp_tail;
    } catch (const std::bad_alloc&) {
        reporter.report(report_code::out_of_memory, nullptr);
        return 0;
    }
    return write_script_file(script_name, file_path, base, s);
}

int16_t write_setup_script(std::string& script_name, int16_t n, std::span<const std::string> names,
                           std::span<const float> thetas, float ratio, std::string_view program_dir,
                           bool mlink_only, int16_t linkmap_option, std::string_view file_path)
{
    // Here the directory is written in front of each program name, so it must pass the same
    // character check as the names.
    if (!check_script_inputs({script_name, n, names, thetas, program_dir}, script_shell::posix, true))
        return 0;
    std::string base;
    std::string s;
    try {
        base = cut_at_first_stop(script_name);
        // The separator is added once, before any run is written, since the run writers put the
        // directory and the program name together with nothing between.
        std::string dir = with_separator(program_dir, '/');
        run_plan plan = plan_runs(n, names, thetas, mlink_only);
        write_setup_header(s, base.c_str());
        if (plan.mlink)
            write_setup_mlink(s, plan.runs.front(), base.c_str(), dir.c_str(), n);
        else
            for (const script_run& run : plan.runs)
                write_setup_linkmap_run(s, run, base.c_str(), dir.c_str(), n, ratio, linkmap_option);
        s += setup_tail;
    } catch (const std::bad_alloc&) {
        // Running out of memory while the text is built ends here, before the script file is
        // created, so no partial script is left behind.
        reporter.report(report_code::out_of_memory, nullptr);
        return 0;
    }
    return write_script_file(script_name, file_path, base, s);
}
