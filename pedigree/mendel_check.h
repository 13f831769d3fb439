#pragma once
// Mendelian consistency of genotypes at codominant loci, nuclear family by
// nuclear family: a child's two alleles must come one from each parent,
// and where a parent is untyped, some genotype of that parent must still
// give every typed child together with the typed parent. Pure: the
// families are plain tables, whatever file they were read from.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Two allele numbers; 0 in either is untyped.
using genotype = std::array<int, 2>;

struct mendel_person {
    std::string name;
    // Indices of the parents in the family; -1 for a founder.
    int father = -1;
    int mother = -1;
};

struct mendel_family {
    std::string word;
    int32_t pedigree = 0;
    std::vector<mendel_person> persons;
    // genotypes[locus][person]
    std::vector<std::vector<genotype>> genotypes;
};

struct mendel_finding {
    std::size_t family = 0;
    std::size_t locus = 0;
    // The nuclear family concerned: its parents, and its children.
    int father = -1;
    int mother = -1;
    std::vector<int> children;
    // The person at fault, or -1 when only the sibship as a whole cannot be.
    int person = -1;
    std::string what;
};

// Every finding, family by family, locus by locus, nuclear family by
// nuclear family in the order of their first child. `alleles[l]` is the
// number of alleles of locus l, which bounds what an untyped parent can
// carry; a locus with 0 is not checked.
std::vector<mendel_finding> check_mendel(const std::vector<mendel_family>& families,
                                         const std::vector<int>& alleles);
