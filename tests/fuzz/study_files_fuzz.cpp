// A study's pedigree file, as a PLINK .ped file or a LINKAGE pedigree file
// (the first byte chooses, and for PLINK the number of markers), read
// into a study whose families are then handed out, linked and checked
// for persons among their own ancestors. Nothing may crash, hang, leak or
// touch freed memory, whatever the file holds.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "loci/locus.h"
#include "pedigree/ancestry_check.h"
#include "pedigree/linkage_ped_reader.h"
#include "pedigree/plink_set_reader.h"
#include "pedigree/study_families.h"
#include "pedigree/tarvik_pedigree.h"
#include "support/error_reporter.h"

namespace {

// An affection locus with two classes, a numbered-allele locus, a binary
// factor locus and a quantitative one: every kind of column.
std::vector<locus> linkage_loci()
{
    // Each made with its own tables: a copy holds only the source's counts.
    std::vector<locus> loci;
    for (int l = 0; l < 4; ++l)
        loci.emplace_back(20, 20);
    loci[0].type = affection;
    loci[0].locus_name = "AFF";
    loci[0].class_count = 2;
    loci[1].locus_name = "D1";
    loci[1].allele_count = 4;
    loci[2].type = binary_factors;
    loci[2].locus_name = "ABO";
    loci[2].allele_count = 3;
    const char* codes[] = {"10", "01", "00"};
    for (int a = 0; a < 3; ++a)
        loci[2].alleles()[static_cast<std::size_t>(a)].code = codes[a];
    loci[3].type = quantitative;
    loci[3].locus_name = "Q";
    loci[3].allele_count = 2;
    return loci;
}

void hand_out(const genotype_study& study)
{
    std::vector<std::size_t> chosen;
    for (std::size_t l = 0; l < study.loci.size() && l < 20; ++l)
        chosen.push_back(l);
    study_families families(study, chosen);
    families.family_key_text();
    for (std::size_t i = 0; i < families.family_count() && i < 64; ++i) {
        reporter.clear_last_code();
        std::unique_ptr<tarvik_pedigree> persons = families.load(i);
        if (!persons || persons->count() > 2000)
            continue;
        persons->do_pointers();
        if (persons->linked())
            check_ancestry(*persons);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    reporter.exit_off();
    reporter.print_off();
    reporter.clear_last_code();
    const int fd = memfd_create("study", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (write(fd, data + 1, size - 1) != static_cast<ssize_t>(size - 1)) {
        close(fd);
        return 0;
    }
    const std::string file = "/proc/self/fd/" + std::to_string(fd);
    genotype_study study;
    bool read = false;
    if (data[0] & 1) {
        std::vector<std::string> markers;
        for (int m = 0; m < (data[0] >> 1) % 8; ++m)
            markers.push_back("M" + std::to_string(m));
        allele_words words;
        read = read_plink_ped(file, markers, study, words);
    } else {
        read = read_linkage_ped(file, linkage_loci(), study);
    }
    if (read) {
        for (std::size_t l = 0; l < study.loci.size(); ++l)
            for (std::size_t p = 0; p < study.persons.size(); ++p)
                study.phenotype(l, p);
        hand_out(study);
    }
    close(fd);
    return 0;
}
