#include "loci/pedigree_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "loci/locus_lookup.h"
#include "loci/phenotype_coder.h"
#include "pedigree/allele_recoding.h"
#include "pedigree/ped_person.h"
#include "pedigree/tarvik_pedigree.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"

namespace {

const char* const key_file_name = "CONDENSE.KEY";

// The recoding's log is kept in memory and joins the key only whole, so a
// pedigree recoded before, or a recoding that failed, leaves no stray name.
// Every write is checked: a key that lost lines would misread the codes.
int16_t condense_into(tarvik_pedigree& pedigree, int16_t slot, file_handle& key)
{
    const locus& l = pedigree.loci.loci[static_cast<std::size_t>(slot)];
    std::string lines;
    int16_t done = 0;
    try {
        done = recode_alleles_logged(slot, l.allele_count, lines, pedigree);
    } catch (const std::bad_alloc&) {
        return reporter.report(report_code::out_of_memory, "Out of memory in write_linkage_pedigree()");
    }
    errno = 0;
    if (done && !lines.empty() &&
        (key.print("%s, %s", l.locus_name.c_str(), lines.c_str()) < 0 || std::ferror(key.stream())))
        return reporter.report(report_code::file_error, "Could not write %s: %s\n", key.name_text(),
                               system_reason(errno));
    return done;
}

// Recodes the locus's alleles within the pedigree's marriages.
int16_t condense(tarvik_pedigree& pedigree, int16_t slot, bool write_key, file_handle* key)
{
    const locus& l = pedigree.loci.loci[static_cast<std::size_t>(slot)];
    if (!write_key)
        return recode_alleles(slot, l.allele_count, nullptr, pedigree);
    if (key != nullptr)
        return condense_into(pedigree, slot, *key);
    file_handle own;
    if (!own.open(key_file_name, "a"))
        return 0;
    int16_t done = condense_into(pedigree, slot, own);
    errno = 0;
    if (std::fflush(own.stream()) != 0 || std::ferror(own.stream()))
        return reporter.report(report_code::file_error, "Could not write %s: %s\n", key_file_name,
                               system_reason(errno));
    return done;
}

std::unique_ptr<ped_person> new_person(bool ppd_layout)
{
    if (ppd_layout)
        return std::unique_ptr<ped_person>(new (std::nothrow) ppd_person);
    return std::unique_ptr<ped_person>(new (std::nothrow) ped_person);
}

// The numbers that conversion takes only from a link, back to those of a
// new person, so that one output person serves record after record.
void clear_link_numbers(ped_person& out, bool ppd_layout)
{
    out.father_number = 0;
    out.mother_number = 0;
    if (ppd_layout) {
        auto& pointers = static_cast<ppd_person&>(out);
        pointers.first_offspring = 0;
        pointers.next_paternal_sibling = 0;
        pointers.next_maternal_sibling = 0;
    }
}

// 1 when written, 0 after a report, 8 without memory. `out`, made by
// new_person(ppd_layout), is filled afresh from the record; the phenotypes
// beyond those of `slots` are never written.
int16_t write_person(const tarvik_pedigree& pedigree, const tarvik_person& record, int32_t pedigree_number,
                     file_handle& file, const std::vector<int16_t>& slots, ped_person& out, bool ppd_layout)
{
    clear_link_numbers(out, ppd_layout);
    out.from_tarvik(record);
    if (reporter.last_code() != 0)
        return 0;
    if (pedigree_number != -1)
        out.pedigree_number = pedigree_number;
    // The records' own name and line, which the user can find.
    const std::string id = record.id.value_or(out.id.value_or(""));
    const std::string where = pedigree.source.empty() || record.record_line == 0
                                  ? std::string()
                                  : pedigree.source + ":" + std::to_string(record.record_line) + ": ";
    for (std::size_t k = 0; k < slots.size(); ++k) {
        const locus& l = pedigree.loci.loci[static_cast<std::size_t>(slots[k])];
        coded_phenotype coded;
        if (!code_phenotype(l, record.markers[static_cast<std::size_t>(slots[k])].marker_phenotype, id, where,
                            coded))
            return 0;
        if (!out.set_phenotype(static_cast<int16_t>(k), std::string_view(coded.text), coded.kind))
            return 8;
    }
    out.phenotype_count = static_cast<int16_t>(slots.size());
    out.output(file);
    return 1;
}

} // namespace

int16_t write_linkage_pedigree(tarvik_pedigree& pedigree, int32_t pedigree_number, file_handle& file,
                               std::span<const std::string> names, bool ppd_layout, bool write_key)
{
    return write_linkage_pedigree(pedigree, pedigree_number, file, names, ppd_layout, write_key, nullptr);
}

int16_t write_linkage_pedigree(tarvik_pedigree& pedigree, int32_t pedigree_number, file_handle& file,
                               std::span<const std::string> names, bool ppd_layout, bool write_key,
                               file_handle* key)
{
    // Every name is looked up before the pedigree or the key is changed.
    std::vector<int16_t> slots;
    try {
        for (const std::string& name : names) {
            int16_t slot = find_locus_slot(pedigree.loci, name);
            if (slot < 0)
                reporter.report(report_code::unknown_name, "Unkown locus %s", name.c_str());
            slots.push_back(slot);
        }
    } catch (const std::bad_alloc&) {
        return reporter.report(report_code::out_of_memory, "Out of memory in write_linkage_pedigree()");
    }
    if (names.size() > static_cast<std::size_t>(ped_person::max_phenotypes))
        reporter.report(report_code::bad_request, "Too many loci for a pedigree file: %zu, at most %d\n",
                        names.size(), ped_person::max_phenotypes);
    if (reporter.last_code() != 0)
        return 0;

    // Recoding and the persons' numbers come from the links.
    if (!pedigree.linked() && !pedigree.do_pointers())
        return 0;

    std::vector<bool> condensed(locus_table::slots, false);
    for (int16_t slot : slots) {
        if (!pedigree.loci.loci[static_cast<std::size_t>(slot)].condense ||
            condensed[static_cast<std::size_t>(slot)])
            continue;
        condensed[static_cast<std::size_t>(slot)] = true;
        if (!condense(pedigree, slot, write_key, key))
            return 0;
    }
    if (reporter.last_code() != 0)
        return 0;

    // One output person serves the whole pedigree.
    std::unique_ptr<ped_person> out;
    for (int32_t i = 0; i < pedigree.count(); ++i) {
        const tarvik_person* record = pedigree.tarvik_at(i);
        if (record == nullptr)
            continue;
        if (!out && !(out = new_person(ppd_layout)))
            return 8;
        int16_t written = write_person(pedigree, *record, pedigree_number, file, slots, *out, ppd_layout);
        if (written != 1)
            return written;
    }
    return 1;
}
