// The written .PAR and PPD files, run through the LINKAGE programs of
// Debian's fastlink, must give the lod scores of hand-written LINKAGE files
// of the same families.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "loci/load_loci.h"
#include "loci/par_writer.h"
#include "loci/pedigree_writer.h"
#include "output_test_support.h"
#include "pedigree/tarvik_pedigree.h"
#include "support/file_handle.h"

namespace {

namespace fs = std::filesystem;
using output_test::messages;
using output_test::read_file;
using output_test::write_file;

const fs::path fixtures = fs::path(LINKAGE_TEST_DATA) / "fixtures" / "output";

// What a setup step adds to the .PAR file for one MLINK run: MLINK's
// program code on line 1, then no sex difference, the recombination value
// and the varied interval with its increment and finishing value.
std::string mlink_datafile(const std::string& par)
{
    std::string first = par.substr(0, par.find("\r\n"));
    std::istringstream fields(first);
    std::string loci, risk, sex_linked, program;
    fields >> loci >> risk >> sex_linked >> program;
    std::string rest = first.substr(first.find("<<"));
    return " " + loci + "   " + risk + "   " + sex_linked + "   5  " + rest + par.substr(first.size()) +
           " 0 0 << SEX DIFFERENCE, INTERFERENCE (IF 1 OR 2)\r\n"
           " 0.00000 << RECOMBINATION VALUES\r\n"
           " 1 0.10000 0.50000 << REC VARIED, INCREMENT, FINISHING VALUE\r\n";
}

// Runs a program of the package in `folder`, in a session of its own with
// no input, so a prompt of the program can never wait.
int run_in(const fs::path& folder, const std::string& program)
{
    std::string command =
        "cd '" + folder.string() + "' && setsid -w " + program + " </dev/null >" + program + ".out 2>&1";
    return std::system(command.c_str());
}

// The theta and lod lines of MLINK's report.
std::vector<std::string> lod_lines(const std::string& report)
{
    std::vector<std::string> lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
        if (line.find("THETAS") != std::string::npos || line.find("LOD=") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// Runs UNKNOWN and MLINK on the datafile and pedfile in `folder`.
std::vector<std::string> analyse(const fs::path& folder)
{
    for (const char* program : {"unknown", "mlink"}) {
        EXPECT_EQ(run_in(folder, program), 0) << program;
        std::string out = read_file(folder / (std::string(program) + ".out"));
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << program << ":\n" << out;
    }
    return lod_lines(read_file(folder / "mlink.out"));
}

std::unique_ptr<tarvik_pedigree> load_family(const std::string& file, const std::string& name)
{
    auto p = std::make_unique<tarvik_pedigree>(16, name);
    file_handle f;
    EXPECT_TRUE(f.open((fixtures / file).string(), "rb"));
    p->load(f);
    EXPECT_EQ(p->do_pointers(), 1) << messages();
    EXPECT_EQ(load_loci(*p, (fixtures / "family_loci.dat").string()), 2) << messages();
    return p;
}

class Fastlink : public output_test::writer_test {};

TEST_F(Fastlink, WrittenFilesGiveTheLodScoresOfHandWrittenOnes)
{
    if (!fs::exists("/usr/bin/unknown") || !fs::exists("/usr/bin/mlink"))
        GTEST_SKIP() << "fastlink is not installed";

    auto first = load_family("family1.tvk", "fam1");
    auto second = load_family("family2.tvk", "fam2");
    const std::vector<std::string> names{"AFF", "D1S1"};

    std::string base = "run.ped";
    ASSERT_EQ(write_par(first->loci, base, names), 1) << messages();
    file_handle pedigrees;
    ASSERT_TRUE(pedigrees.open("run.ppd", "wb"));
    ASSERT_EQ(write_linkage_pedigree(*first, -1, pedigrees, names, true, false), 1) << messages();
    ASSERT_EQ(write_linkage_pedigree(*second, -1, pedigrees, names, true, false), 1) << messages();
    pedigrees.close();

    fs::create_directory("written");
    write_file("written/datafile.dat", mlink_datafile(read_file("run.PAR")));
    fs::copy_file("run.ppd", "written/pedfile.dat");
    fs::create_directory("by_hand");
    fs::copy_file(fixtures / "hand_datafile.dat", "by_hand/datafile.dat");
    fs::copy_file(fixtures / "hand_pedfile.dat", "by_hand/pedfile.dat");

    std::vector<std::string> written = analyse(dir / "written");
    std::vector<std::string> by_hand = analyse(dir / "by_hand");
    // Six thetas from 0.0 to 0.5 and the first line at 0.5, each with both
    // pedigrees.
    ASSERT_EQ(by_hand.size(), 21u);
    EXPECT_EQ(written, by_hand);
    EXPECT_NE(by_hand[4].find("LOD=     0.602189"), std::string::npos) << by_hand[4];
}

} // namespace
