#pragma once
// A person read from a fixed-column line:
//   columns 1-8 family, 9-12 individual, 13 proband status, 14-61 and 62-67
//   free texts, 68 sex, 69-72 father, 73-76 mother, then up to 20 marker
//   entries of 12 columns (a locus name of 4, a phenotype of 8) from 77 on.
// The identifier is the family's first word followed by the individual
// code; the parents' identifiers are built the same way.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

#include "pedigree/person.h"

struct marker_entry {
    std::string marker_name;
    // At most 8 characters; allele recoding makes it exactly 8.
    std::string marker_phenotype;
};

// What a file of many families needs to know of a line, read without
// making a record: views into the line.
struct tarvik_key {
    std::string_view family_word;
    std::string_view individual;
    std::array<std::string_view, 20> marker_names;
};

class tarvik_person : public person {
public:
    static constexpr int max_markers = 20;
    static constexpr std::size_t fixed_part = 76;
    static constexpr std::size_t marker_width = 12;

    // Position in the pedigree from 1; given by linking.
    int32_t sequence = 0;
    // Kept with its blanks; its first word starts every identifier.
    std::string family;
    std::string individual;
    // "0" or blank none, "1" proband, "2".."8" breaker of that loop,
    // "9" proband and breaker of loop 2.
    std::string proband_status;
    std::string free_text;
    std::string short_text;
    std::string sex_code;
    std::string father_code;
    std::string mother_code;
    std::array<marker_entry, max_markers> markers;
    // The line of the records file it was read from, for messages; 0 when
    // not known.
    int32_t record_line = 0;

    tarvik_person() = default;
    tarvik_person(const tarvik_person& other);
    tarvik_person& operator=(const tarvik_person& other);

    // Reads one line; every line, a blank one too, gives one person. A line
    // that ends early fills only the fields it reaches.
    int16_t input(file_handle& file) override;
    // The same from a line already read (its line feed, when kept, ends it).
    int16_t read(std::string_view line);

    // The first word of `family` (empty when it holds none).
    std::string family_word() const;

    // The family word, the individual code and the marker names that read()
    // would give the line.
    static tarvik_key key_of(std::string_view line);
};

// The record that `p` is, or none. The type is compared first, since linking
// and writing ask this of every person several times and a record of this
// exact type is by far the most common answer.
inline const tarvik_person* as_tarvik(const person* p)
{
    if (p != nullptr && typeid(*p) == typeid(tarvik_person))
        return static_cast<const tarvik_person*>(p);
    return dynamic_cast<const tarvik_person*>(p);
}

inline tarvik_person* as_tarvik(person* p)
{
    return const_cast<tarvik_person*>(as_tarvik(static_cast<const person*>(p)));
}
