// Imports generated LINKAGE parameter files of mixed locus types and
// reports loci per second and the peak memory of each import. Each import
// runs in its own child process, so the peak figures do not mix; they
// should stay flat as the number of loci grows.
//
// Generated names hold at most 1099 loci (L-99 to L999), so files of more
// loci go through the same per-block steps as convert_loci (read a block
// into a fresh locus, name it, write it) with names that repeat; a file of
// 1099 loci also runs through convert_loci itself.
//
//   locimport_bench [loci...]      (default: 1099 10000 100000)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "loci/linkage_locus_reader.h"
#include "loci/locus.h"
#include "loci/locus_import.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"

namespace {

// One block of each type in turn: numbered (12 alleles), affection
// (3 classes), binary factors (4 alleles, 5 factors), quantitative.
bool write_parameters(const std::string& path, long loci)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    std::fprintf(f, "%ld 0 0 5 << NO. OF LOCI, RISK LOCUS, SEXLINKED (IF 1) PROGRAM\n", loci);
    std::fprintf(f, " 0 0.0 0.0 0 << MUT LOCUS, MUT MALE, MUT FEM, HAP FREQ (IF 1)\n 1 2 3 ...\n");
    for (long q = 0; q < loci; ++q) {
        switch (q % 4) {
        case 0:
            std::fprintf(f, "3 12 << ALLELE NUMBERS, NO. OF ALLELES\n");
            for (int i = 0; i < 12; ++i)
                std::fprintf(f, " %.6f", i < 11 ? 0.05 : 0.45);
            std::fprintf(f, " << GENE FREQUENCIES\n");
            break;
        case 1:
            std::fprintf(f,
                         "1 2 << AFFECTION, NO. OF ALLELES\n 0.99 0.01 << GENE FREQUENCIES\n 3\n"
                         " 0.0 0.1 0.9\n 0.0 0.5 1.0\n 0.01 0.02 0.99 << PENETRANCES\n");
            break;
        case 2:
            std::fprintf(f,
                         "2 4 << BINARY FACTORS, NO. OF ALLELES\n 0.25 0.25 0.25 0.25\n 5\n"
                         " 1 0 0 0 1\n 0 1 0 0 1\n 00101\n 0 0 0 1 1\n");
            break;
        default:
            std::fprintf(f, "0 2 << QUANTITATIVE\n 0.4 0.6\n 1\n 10.5 12.25 14\n 2.5\n 1.5\n");
            break;
        }
    }
    std::fprintf(f, " 0 0 << SEX DIFFERENCE, INTERFERENCE\n 0.1 0.1 0.1\n 1 0.1 0.5\n");
    return std::fclose(f) == 0;
}

// The loop of convert_loci, with names that wrap instead of a refusal.
void import_blocks(const std::string& in_name, const std::string& out_name, long loci)
{
    file_handle in, out;
    if (!in.open(in_name, "r") || !out.open(out_name, "a"))
        return;
    std::string line;
    for (int i = 0; i < 3; ++i)
        in.read_line(line);
    for (long q = 0; q < loci; ++q) {
        locus l(20, 20);
        if (read_linkage_block(in, false, l) != linkage_block::read)
            break;
        char name[8];
        std::snprintf(name, sizeof name, "L%03d", static_cast<int>(q % 999 + 1));
        l.locus_name = name;
        l.output(out);
    }
}

bool run(long loci, const std::string& folder, bool whole_driver)
{
    std::string in = folder + "/bench.dat";
    std::string out = folder + "/bench.lib";
    if (!write_parameters(in, loci))
        return false;
    std::remove(out.c_str());

    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        auto start = std::chrono::steady_clock::now();
        if (whole_driver)
            convert_loci(in, out, -99);
        else
            import_blocks(in, out, loci);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-13s %8ld loci  %8.3f s  %10.0f loci/s", whole_driver ? "convert_loci" : "block loop", loci,
                    seconds, loci / seconds);
        std::fflush(stdout);
        _exit(reporter.last_code());
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    std::printf("  peak RSS %6ld KiB  exit %d\n", usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atol(argv[i]));
    if (sizes.empty())
        sizes = {1099, 10000, 100000};
    char folder[] = "/tmp/locimport-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    reporter.exit_off();
    bool written = true;
    for (long n : sizes) {
        if (n <= 1099)
            written = written && run(n, folder, true);
        written = written && run(n, folder, false);
    }
    std::remove((std::string(folder) + "/bench.dat").c_str());
    std::remove((std::string(folder) + "/bench.lib").c_str());
    rmdir(folder);
    return written ? 0 : 1;
}
