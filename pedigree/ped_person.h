#pragma once
// Persons of the LINKAGE pedigree files: one person per line in the
// pre-pointer layout (PED, `ped_person`) or the pointer layout (PPD,
// `ppd_person`).
//
// What a reader of these persons takes after each `input` (all public):
//   id, father_id, mother_id  - "%03d%03d" of pedigree and person numbers;
//                               a missing parent is the empty text
//   sex                       - 'M' for the sex code 1, 'F' for anything else
//   phenotype_count           - phenotypes held in phenotypes[0 .. count-1]
//   phenotypes[i].text        - each an owned_text (set for i < count)
//
// `input` returns 0 at the end of the stream and after a reported failure:
//   "Bad PED file format" / "Bad PPD file format" (code 2)    too few fields
//   "Bad PED file format: the number %s does not fit in 32 bits\n" (code 2)
//                             (PPD likewise)                  a number too big
//   "Person %s has more than 100 phenotypes\n" (code 2)       too many
// Blank lines and lines that do not start with a number are skipped.

#include <array>
#include <cstdint>
#include <string>

#include "loci/locus_type.h"
#include "pedigree/owned_text.h"
#include "pedigree/person.h"

struct ped_line;
struct ped_line_format;
struct ped_line_scan;
class tarvik_person;

// The kinds of phenotypes are the LINKAGE locus type codes.
using phenotype_kind = locus_type;

struct phenotype_slot {
    owned_text text;
    // Decides only how the text is written.
    int16_t kind = numbered_alleles;
};

class ped_person : public person {
public:
    static constexpr int16_t max_phenotypes = 100;

    int16_t phenotype_count = 0;
    // Numbers are read as 32-bit integers, so nothing wraps.
    int32_t pedigree_number = 0;
    int32_t person_number = 0;
    int32_t father_number = 0;
    int32_t mother_number = 0;
    std::array<phenotype_slot, max_phenotypes> phenotypes;

    ped_person() = default;
    ped_person(const ped_person& other);
    ped_person& operator=(const ped_person& other);

    int16_t input(file_handle& file) override;
    int16_t output(file_handle& file) override;

    // Slot `index` (0 .. 99) gets the kind and a copy of the text, or none.
    // 0 when the copy cannot be made (the slot then holds none).
    int16_t set_phenotype(int16_t index, const owned_text& text, int16_t kind);
    int16_t set_phenotype(int16_t index, std::string_view text, int16_t kind);

    // Fills the identifier, sex and numbers from a record of a linked
    // fixed-column pedigree (from_tarvik.cpp); parents' numbers come from
    // the links. Parent identifiers and phenotypes are the caller's.
    virtual ped_person& from_tarvik(const tarvik_person& record);

protected:
    // The class name in messages.
    virtual const char* class_name() const { return "ped_person"; }
    // Reads one line of the format; stores the numbers through
    // `store_numbers`.
    int16_t read_person(file_handle& file, const ped_line_format& format);
    virtual void store_numbers(const ped_line_scan& scan);
    void append_phenotypes(std::string& out) const;
    void append_trailer(std::string& out) const;
    // The line being written; kept so that its room is reused.
    std::string output_line_;

private:
    void take_identifiers(const ped_line& line);
    void take_phenotypes(const ped_line& line);

    std::string line_;
};

class ppd_person : public ped_person {
public:
    int32_t next_paternal_sibling = 0;
    int32_t next_maternal_sibling = 0;
    int32_t first_offspring = 0;
    // 0 none, 1 proband, above 1 a person at which a loop is broken.
    int32_t proband = 0;

    ppd_person() = default;
    ppd_person(const ppd_person& other) = default;
    ppd_person& operator=(const ppd_person& other) = default;

    int16_t input(file_handle& file) override;
    int16_t output(file_handle& file) override;

    // Also the proband status and the sibling and offspring pointers:
    //   "Could not match child with father (%s with %s)"   code 2
    //   "Could not match child with mother (%s with %s)"   code 2
    ppd_person& from_tarvik(const tarvik_person& record) override;

protected:
    const char* class_name() const override { return "ppd_person"; }
    void store_numbers(const ped_line_scan& scan) override;
};
