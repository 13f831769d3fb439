#pragma once
// One genetic locus in LINKAGE terms: name, description, type, alleles and
// the parameters of its type.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "loci/locus_type.h"
#include "support/item.h"

struct allele {
    static constexpr std::size_t max_name = 11;
    static constexpr std::size_t max_code = 21;

    double frequency = 0.0;
    std::string name;                   // at most max_name characters
    std::optional<std::string> comment; // free text that followed the allele
    std::string code;                   // binary factor code; empty when none

    bool operator==(const allele&) const = default;
};

class locus : public item {
public:
    static constexpr std::size_t max_locus_name = 4;
    static constexpr std::size_t max_description = 80;

    using penetrance_row = std::array<double, 3>;
    using male_penetrance_row = std::array<double, 2>;

    // Builds tables of the given sizes and leaves the record reset. A table
    // that cannot be had is reported (code 8) and left absent.
    explicit locus(int16_t allele_capacity = 0, int16_t class_capacity = 0);
    // A copy holds tables of at least the source's counts.
    locus(const locus& source);
    ~locus() override = default;

    std::optional<std::string_view> name() const override { return locus_name; }
    // Reads the next locus-library entry (through work_locus).
    int16_t input(file_handle& file) override;
    // Writes this locus as a locus-library entry; returns 1.
    int16_t output(file_handle& file) override;

    // Back to the empty state; the capacities stay.
    void reset();
    // Copies the source; the tables grow when too small and never shrink.
    locus& operator=(const locus& source);
    // Copies the source with every table sized exactly to the source's
    // counts; a count of 0 leaves the table absent.
    void shrink_copy(const locus& source);

    // Index of the first allele in use whose name holds `ch`; -1 when none.
    int16_t find_allele(char ch) const;
    // The length of the first allele's code, or allele_count without one.
    int16_t binary_factor_count() const;
    // The fields a person's phenotype at this locus takes in a pedigree
    // line, as the phenotype coder writes it: the status (and the liability
    // class when there are several), one per binary factor, one value, or
    // two allele numbers.
    int16_t pedigree_fields() const;

    int16_t allele_capacity() const { return static_cast<int16_t>(alleles_.size()); }
    int16_t class_capacity() const { return static_cast<int16_t>(penetrances_.size()); }

    // The tables over their whole capacity; the counts say how much is in use.
    std::span<allele> alleles() { return alleles_; }
    std::span<const allele> alleles() const { return alleles_; }
    std::span<penetrance_row> penetrances() { return penetrances_; }
    std::span<const penetrance_row> penetrances() const { return penetrances_; }
    std::span<male_penetrance_row> male_penetrances() { return male_penetrances_; }
    std::span<const male_penetrance_row> male_penetrances() const { return male_penetrances_; }

    int16_t type = numbered_alleles;
    uint8_t condense = 0;
    std::array<double, 3> means{}; // slots 0, 1, 2; text forms list 0, 2, 1
    double variance = 0.0;
    double het_multiplier = 1.0;
    int16_t class_count = 0;
    int16_t male_class_count = 0;
    std::string locus_name;  // at most max_locus_name characters
    std::string description; // at most max_description characters
    int16_t allele_count = 0;
    int16_t chromosome = 0; // 0 unknown, -1 the X chromosome

private:
    void copy_from(const locus& source, bool shrink, const char* method);
    bool allocate_alleles(int16_t count);
    bool allocate_classes(int16_t count);

    std::vector<allele> alleles_;
    std::vector<penetrance_row> penetrances_;
    std::vector<male_penetrance_row> male_penetrances_;
};

// Map order of two loci: type, chromosome (X last), then arm, band and
// "ter" on the same chromosome, then name. Returns -1, 0 or 1.
int compare_loci(const locus& a, const locus& b);

// The program-wide record (20 alleles, 20 classes) every library read
// passes through.
extern locus work_locus;
