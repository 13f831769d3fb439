/*
 * Writes the locus part of a LINKAGE parameter file: the header lines, then one block per chosen
 * locus. Both forms of write_par() first let chosen_loci() turn the names into pointers into the
 * caller's table, and go on to write_chosen() only while the reporter holds no code.
 * write_chosen() prints the header, calls write_block() for each locus and checks the stream once
 * at the end. par_text() takes the same path into a memory stream.
 */
#include "loci/par_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "loci/locus_lookup.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/file_names.h"
#include "support/line_end.h"

namespace {

// The pointer leads into the table itself, so it holds only as long as the table does and its loci
// stay in place.
const locus* find_locus(const locus_table& table, const std::string& name)
{
    int16_t slot = find_locus_slot(table, name);
    return slot < 0 ? nullptr : &table.loci[static_cast<std::size_t>(slot)];
}

// The declared count is held to the storage there is, so loops over the alleles stay inside the
// array even when the count is negative or too large.
int16_t alleles_held(const locus& l)
{
    return std::clamp<int16_t>(l.allele_count, 0, l.allele_capacity());
}

int16_t classes_held(const locus& l)
{
    return std::clamp<int16_t>(l.class_count, 0, l.class_capacity());
}

// Factor rows must all be as long as the count line says, or the file
// would describe a locus the analysis programs read wrongly.
bool factors_of_one_length(const locus& l)
{
    if (l.type != binary_factors)
        return true;
    std::size_t length = static_cast<std::size_t>(std::max<int16_t>(l.binary_factor_count(), 0));
    // The first allele decides for the whole locus: if it has a code, every code must have the
    // declared length; if not, every code must be empty. With two factors, "10" and "01" pass,
    // while "10" and "" do not.
    bool coded = alleles_held(l) > 0 && !l.alleles()[0].code.empty();
    for (int16_t a = 0; a < alleles_held(l); ++a) {
        const std::string& code = l.alleles()[static_cast<std::size_t>(a)].code;
        if (coded ? code.size() != length : !code.empty())
            return false;
    }
    return true;
}

const char* type_text(int16_t type)
{
    switch (type) {
    case quantitative:
        return "quantitative";
    case affection:
        return "affection";
    case binary_factors:
        return "binary factors";
    default:
        return "numbered alleles";
    }
}

// One row of characters, each followed by a blank except the last, which
// ends the line.
void write_row(file_handle& file, const std::string& row)
{
    // The row "101" goes out as "1 0 1" and the line end. An empty row prints nothing, not even a
    // line end.
    for (std::size_t c = 0; c < row.size(); ++c)
        file.print("%c%s", row[c], c + 1 < row.size() ? " " : line_end);
}

void write_block(file_handle& file, const locus& l, bool sex_linked)
{
    // The name is cut to four characters and stands inside a comment of several words, so
    // read_parameter_file_loci() does not take it as the locus's name and generates one instead.
    file.print(" %d %d  << %s, #alleles [%4.4s]%s", l.type, l.allele_count, type_text(l.type),
               l.locus_name.c_str(), line_end);
    for (int16_t a = 0; a < alleles_held(l); ++a)
        file.print(" %E  ", l.alleles()[static_cast<std::size_t>(a)].frequency);
    file.print("<< gene freqs%s", line_end);

    switch (l.type) {
    case quantitative:
        file.print(" 1 << number of quantitative variables%s", line_end);
        // The means are not written in stored order: means[2] goes between means[0] and means[1].
        file.print(" %7.5f %7.5f %7.5f << means%s", l.means[0], l.means[2], l.means[1], line_end);
        file.print(" %7.5f << variance%s", l.variance, line_end);
        file.print(" %7.5f << multiplier for heterozygote variance%s", l.het_multiplier, line_end);
        break;
    case affection: {
        file.print(" %d << number of liability classes%s", l.class_count, line_end);
        // Male rows need a sex-linked file and a male row for each class. Each class then takes
        // two lines, three penetrances followed by the two for males.
        bool male_rows = sex_linked && l.class_count == l.male_class_count;
        for (int16_t c = 0; c < classes_held(l); ++c) {
            const locus::penetrance_row& p = l.penetrances()[static_cast<std::size_t>(c)];
            file.print(" %7.5f %7.5f %7.5f%s", p[0], p[1], p[2], line_end);
            if (male_rows) {
                const locus::male_penetrance_row& m = l.male_penetrances()[static_cast<std::size_t>(c)];
                file.print(" %7.5f %7.5f%s", m[0], m[1], line_end);
            }
        }
        break;
    }
    case binary_factors: {
        file.print(" %d  << number of binary factors%s", l.binary_factor_count(), line_end);
        int16_t held = alleles_held(l);
        for (int16_t a = 0; a < held; ++a) {
            std::string row = l.alleles()[static_cast<std::size_t>(a)].code;
            if (row.empty()) {
                // An allele without a code gets a factor of its own: with three alleles, the
                // second becomes "010" and is written as "0 1 0".
                row.assign(static_cast<std::size_t>(l.allele_count), '0');
                row[static_cast<std::size_t>(a)] = '1';
            }
            write_row(file, row);
        }
        break;
    }
    default:
        break;
    }
    file.print("%s", line_end);
}

// Each name looked up before anything is written; null for one not found.
bool chosen_loci(const locus_table& table, std::span<const std::string> names, std::vector<const locus*>& chosen)
{
    chosen.reserve(names.size());
    for (const std::string& name : names) {
        // A failing name does not end the loop, so one run reports all the unknown or unusable
        // loci.
        const locus* l = find_locus(table, name);
        if (l == nullptr)
            reporter.report(report_code::unknown_name, "Unknown locus %s", name.c_str());
        else if (!factors_of_one_length(*l))
            reporter.report(report_code::bad_input, "Binary factor codes of locus %s are not all of one length\n",
                            name.c_str());
        // This may store a null, but a null comes with a report, and callers go no further when
        // the result is false.
        chosen.push_back(l);
    }
    // The reporter's code also covers reports made before this call, so an earlier failure stops
    // the writing too.
    return reporter.last_code() == 0;
}

int16_t write_chosen(file_handle& file, const std::vector<const locus*>& chosen)
{
    // The sex-linked value and the result come from the second locus, which
    // the analysis scripts vary against the first; a lone locus stands in.
    const locus* deciding = chosen.size() >= 2 ? chosen[1] : chosen.empty() ? nullptr : chosen[0];
    // Chromosome -1 marks a sex-linked locus. The flag of this one locus holds for the whole file,
    // and so decides the male rows of every block.
    bool sex_linked = deciding != nullptr && deciding->chromosome == -1;

    file.print(" %zu   0   %d   1  << no loci, risk locus, sexlinked(if 1)%s", chosen.size(), sex_linked ? 1 : 0,
               line_end);
    file.print(" 0  0.0  0.0  0  << mut locus, mut rate, haplotype freq(if 1)%s", line_end);
    // The loci are already in the order asked for, so the order line simply counts: three loci
    // give " 1 2 3".
    for (std::size_t i = 1; i <= chosen.size(); ++i)
        file.print(" %zu", i);
    file.print(" << order of loci%s%s", line_end, line_end);
    // Cleared so that the reason given below cannot be an error left over from some earlier call.
    errno = 0;
    for (const locus* l : chosen)
        write_block(file, *l, sex_linked);
    // A full disk must not pass for a written file.
    if (std::fflush(file.stream()) != 0 || std::ferror(file.stream()))
        return reporter.report(report_code::file_error, "Could not write file %s: %s\n", file.name_text(),
                               system_reason(errno));
    // Chromosome 0 and a failure look alike to the caller, who must ask the reporter to tell them
    // apart.
    return deciding != nullptr ? deciding->chromosome : 0;
}

} // namespace

int16_t write_par(const locus_table& table, std::string& base_name, std::span<const std::string> names)
{
    // "data.v2.ped" becomes "data.PAR". The caller's string changes even when a lookup or the
    // opening then fails.
    base_name = cut_at_first_stop(base_name) + ".PAR";
    std::vector<const locus*> chosen;
    if (!chosen_loci(table, names, chosen))
        return 0;
    file_handle file;
    // Mode "wb" empties an existing file, so opening has to wait until all names have passed.
    if (!file.open(base_name, "wb"))
        return 0;
    return write_chosen(file, chosen);
}

int16_t write_par(const locus_table& table, file_handle& file, std::span<const std::string> names)
{
    std::vector<const locus*> chosen;
    if (!chosen_loci(table, names, chosen))
        return 0;
    return write_chosen(file, chosen);
}

bool par_text(const locus_table& table, std::span<const std::string> names, const std::string& name,
              std::string& text)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&buffer, &size);
    if (memory == nullptr)
        return reporter.fail(report_code::out_of_memory, nullptr);
    file_handle par;
    par.attach(memory, name);
    // A 0 from write_par() may be a chromosome as well as a failure, so the result is taken from
    // whether the error count has moved.
    const int32_t before = reporter.error_count();
    write_par(table, par, names);
    // A memory stream sets buffer and size only when it is flushed or closed, so closing must come
    // before the copy.
    par.close();
    text.assign(buffer, size);
    // open_memstream allocates the buffer with malloc and leaves freeing it to the caller.
    std::free(buffer);
    return reporter.error_count() == before;
}
