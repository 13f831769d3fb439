#pragma once
// One PED or PPD person line taken apart with no copy and no allocation:
// the numbers, the sex, the identifiers in small fixed texts, and the
// phenotypes as views into the line, which the split compacts in place.
// ped_person reads its lines through it, and pedtable reads these views
// directly, so both check and build a person the same way.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "pedigree/ped_line_scan.h"

struct ped_line_format {
    // Numbers before the sex character and after it.
    int leading;
    int trailing;
    // The layout's name in messages.
    const char* layout;

    int fields() const { return leading + trailing + 1; }
};

inline constexpr ped_line_format ped_format{4, 0, "PED"};
inline constexpr ped_line_format ppd_format{7, 1, "PPD"};

// "%03d%03d" of a pedigree number and a person number.
class identifier {
public:
    // Two numbers of at most 11 characters each.
    static constexpr std::size_t max_length = 22;

    void build(int32_t pedigree_number, int32_t number);
    void clear() { length_ = 0; }
    std::string_view text() const { return {text_.data(), length_}; }

private:
    std::array<char, max_length> text_{};
    std::size_t length_ = 0;
};

enum class ped_line_status : uint8_t {
    // Nothing converted: a blank line or one that does not start with a
    // number, which readers skip.
    blank,
    // A NUL byte, which no text file holds: the scan would end at it as a C
    // string does, and the rest of the line would be lost.
    holds_nul,
    too_few_fields,
    number_too_big,
    too_many_phenotypes,
    person,
};

struct ped_line {
    static constexpr int16_t max_phenotypes = 100;

    ped_line_scan scan;
    // 'M' for the sex code 1, 'F' for anything else.
    char sex = 'F';
    identifier id;
    identifier father_id;
    identifier mother_id;
    int16_t phenotype_count = 0;
    // Views into the line, set below phenotype_count.
    std::array<std::string_view, max_phenotypes> phenotypes;
    // The scan's index of the number that does not fit in 32 bits.
    int bad_number = 0;
};

// Takes one line apart, in the order of the readers' checks: a NUL byte, the fields,
// the range of the numbers, then the phenotypes (at most 100 are kept).
// The phenotype part of `line` is rewritten by the split.
ped_line_status parse_ped_line(std::span<char> line, const ped_line_format& format, ped_line& out);

// Where a line was read: the file's name and the line's number from 1.
struct line_place {
    std::string_view file;
    int64_t line;
};

// Reports what the status says is wrong with the line (code 2), as the
// person readers word it; the refusals beyond the classic one name the
// file and line first:
//   "Bad PED file format" / "Bad PPD file format"
//   "fam.ped:3: Bad PED file format: a line holds a NUL byte, which no text file does\n"
//   "fam.ped:3: Bad PED file format: the number %s does not fit in 32 bits\n"
//   "Person %s has more than 100 phenotypes\n"
// Returns the reporter's result.
int16_t report_ped_line(ped_line_status status, const ped_line& line, const ped_line_format& format,
                        const line_place& where);

// Splits a phenotype text in place: two or more white-space characters end
// a phenotype and a single one is dropped, so every phenotype becomes one
// run at the front of its stretch of the text. Views of the phenotypes go
// to `phenotypes`; false when there are more than fit (those that fit are
// stored). `count` receives the number stored.
bool split_phenotypes(std::span<char> text, std::span<std::string_view> phenotypes, int16_t& count);
