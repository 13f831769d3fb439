#pragma once
// The pedigree of fixed-column person records: a name, a proband and the
// loop-breaking state. Linking also numbers the persons 1, 2, ... in list
// order (`sequence`), and a parent it adds takes the family columns of the
// person who named it, so it belongs to the same pedigree in LINKAGE files.
//
// Loop breaking (break_loops, rejoin_loops) lives in loop_breaking.cpp.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "loci/locus_table.h"
#include "pedigree/pedigree.h"
#include "pedigree/tarvik_person.h"

class tarvik_pedigree : public pedigree {
public:
    static constexpr std::size_t max_name = 9;

    // The name is cut to 9 characters.
    tarvik_pedigree(int32_t size, std::string_view name);

    std::unique_ptr<item> create_element() override;
    int16_t do_pointers() override;

    // Makes sure there is a proband (choosing one when the records name
    // none) and appends a parentless copy "XX<id>" of every loop breaker,
    // which takes over the breaker's spouse and children. Leaves the
    // pedigree unlinked. 1 when done or already done, 0 after a failure.
    //   "Automatically selected proband is in a loop"         code 2
    //   "%s is among its own ancestors\n"                      code 2
    //   "Out of memory in tarvik_pedigree::break_loops()"      code 8
    int16_t break_loops();
    // Undoes break_loops: the copies are removed and their children name
    // the breakers again. Always 1; an unmatched breaker is reported with
    // "Tried to rejoin loops but could not match %s" (code 3), and a lack of
    // memory with "Out of memory in tarvik_pedigree::rejoin_loops()" (code 8).
    int16_t rejoin_loops();

    // The record at `i`, or none when that element is not one.
    tarvik_person* tarvik_at(int32_t i) const;

    uint8_t loops_broken = 0;
    // 1 when break_loops took the proband from the records.
    uint8_t proband_given = 0;
    std::string pedigree_name;
    // The records file the persons were read from, for messages; empty when
    // not known.
    std::string source;
    tarvik_person* proband = nullptr;
    // The pedigree's locus table: slot i holds the locus that marker entry
    // i of every person belongs to (filled by load_loci).
    locus_table loci;

protected:
    const std::type_info& element_type() const override { return typeid(tarvik_person); }
    std::unique_ptr<person> create_parent(const person& child) override;

private:
    int16_t choose_proband();
    void rejoin_pairs();
};
