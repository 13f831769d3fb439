/*
 * Cuts the pedigree and data text written for all the loci down to the input of a single run,
 * working on text in memory without opening a file. Pedigree lines are split into byte spans
 * rather than copied words, so select_loci can pick loci by copying stretches of the original line
 * with their spacing intact; the widths from phenotype_widths tell it which fields belong to which
 * locus. family_blocks uses the same splitter to divide the text by family. For LINKMAP,
 * linkmap_places works out an order and fractions for each position of locus 1, and
 * linkmap_datafile writes such a trailer into a .PAR text.
 */
#include "linkprep/run_inputs.h"

#include <cstdio>
#include <cstdlib>

#include "loci/locus_table.h"
#include "loci/run_plan.h"
#include "support/line_end.h"

namespace {

const locus* find(const locus_table& table, const std::string& name)
{
    for (int16_t i = 0; i < table.in_use(); ++i)
        if (table.loci[static_cast<std::size_t>(i)].locus_name == name)
            return &table.loci[static_cast<std::size_t>(i)];
    return nullptr;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::vector<field_span> pedigree_fields(std::string_view line, std::size_t& rest)
{
    std::vector<field_span> out;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && is_blank(line[i]))
            ++i;
        // Tested only where a field would start, so "<<" ends the fields after a blank, while
        // "5<<" stays one field.
        if (i == line.size() || line.substr(i, 2) == "<<")
            break;
        std::size_t start = i;
        while (i < line.size() && !is_blank(line[i]))
            ++i;
        out.push_back({start, i});
    }
    // Taken at the end of the last field, so the blanks before the comment stay with it when
    // select_loci appends the remainder. A line without fields gives 0.
    rest = out.empty() ? 0 : out.back().end;
    return out;
}

namespace {

std::string formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

std::vector<int> phenotype_widths(const locus_table& table, std::span<const std::string> names)
{
    std::vector<int> widths;
    for (const std::string& name : names) {
        const locus* l = find(table, name);
        // A name missing from the table gets width 0, which keeps the widths in step with the
        // names; select_loci then expects and writes no fields for it.
        widths.push_back(l != nullptr ? l->pedigree_fields() : 0);
    }
    return widths;
}

bool select_loci(std::string_view pedigree, const std::string& file_name, std::span<const int> widths,
                 std::span<const int> keep, std::string& out, std::string& message)
{
    // Running sums: locus i owns the fields from first[i] up to but not including first[i + 1],
    // and the last entry is the field count that a line must have. Widths 2, 1, 2 give 9, 11, 12,
    // 14.
    std::vector<std::size_t> first(widths.size() + 1, pedigree_leading_fields);
    for (std::size_t i = 0; i < widths.size(); ++i)
        first[i + 1] = first[i] + static_cast<std::size_t>(widths[i]);
    out.clear();
    out.reserve(pedigree.size());
    long number = 0;
    std::size_t at = 0;
    while (at < pedigree.size()) {
        std::size_t end = pedigree.find('\n', at);
        std::size_t next = end == std::string_view::npos ? pedigree.size() : end + 1;
        std::string_view line = pedigree.substr(at, next - at);
        at = next;
        // Blank lines are counted too, though they are left out of the output, so that the message
        // gives the line number of the file.
        ++number;
        std::string_view body = line;
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
            body.remove_suffix(1);
        if (body.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        std::size_t rest = 0;
        std::vector<field_span> f = pedigree_fields(body, rest);
        // The match must be exact, because the copying below indexes the fields through `first`
        // without further checks. A line with only a comment has no fields and is refused as well.
        if (f.size() != first.back()) {
            message = file_name + ":" + std::to_string(number) + ": " + std::to_string(f.size()) +
                      " fields, and the pedigree numbers and the loci need " + std::to_string(first.back());
            return false;
        }
        out.append(body.substr(0, f[pedigree_leading_fields - 1].end));
        for (int k : keep) {
            const std::size_t from = first[static_cast<std::size_t>(k)];
            const std::size_t to = first[static_cast<std::size_t>(k) + 1];
            // A locus of width 0 has no first field to copy from: f[from] would be the next
            // locus's field, or lie past the end.
            if (from == to)
                continue;
            out.append("  ");
            out.append(body.substr(f[from].start, f[to - 1].end - f[from].start));
        }
        out.append(body.substr(rest));
        out.append(line_end);
    }
    return true;
}

std::vector<pedigree_block> family_blocks(std::string_view pedigree)
{
    std::vector<pedigree_block> blocks;
    std::size_t at = 0;
    while (at < pedigree.size()) {
        const std::size_t end = pedigree.find('\n', at);
        const std::size_t next = end == std::string_view::npos ? pedigree.size() : end + 1;
        const std::string_view line = pedigree.substr(at, next - at);
        std::size_t rest = 0;
        const std::vector<field_span> f = pedigree_fields(line, rest);
        if (!f.empty()) {
            const int32_t number = static_cast<int32_t>(
                std::strtol(std::string(line.substr(f[0].start, f[0].end - f[0].start)).c_str(), nullptr, 10));
            // A number that returns after another family opens a new block: 1 1 2 1 gives three
            // blocks. The empty view only fixes where the text starts.
            if (blocks.empty() || blocks.back().pedigree != number)
                blocks.push_back({number, pedigree.substr(at, 0), 0});
            pedigree_block& b = blocks.back();
            // The view is stretched to the end of this line within the caller's text, which must
            // therefore outlive the blocks.
            b.text = std::string_view(b.text.data(), line.data() + line.size() - b.text.data());
            b.persons += 1;
        } else if (!blocks.empty()) {
            // A blank or comment line goes with the family before it but counts no person; ahead
            // of the first family it belongs to no block.
            pedigree_block& b = blocks.back();
            b.text = std::string_view(b.text.data(), line.data() + line.size() - b.text.data());
        }
        at = next;
    }
    return blocks;
}

std::string linkmap_datafile(const std::string& par_text, const linkmap_trailer& trailer)
{
    int loci = 0, risk = 0, sex_linked = 0, code = 0;
    const std::size_t first_end = par_text.find('\n');
    if (first_end == std::string::npos ||
        std::sscanf(par_text.c_str(), " %d %d %d %d", &loci, &risk, &sex_linked, &code) != 4)
        return {};
    const std::size_t second_end = par_text.find('\n', first_end + 1);
    const std::size_t third_end =
        second_end == std::string::npos ? second_end : par_text.find('\n', second_end + 1);
    // Three complete lines are needed: the first is rewritten, the second kept, and the third
    // replaced by the new locus order.
    if (third_end == std::string::npos)
        return {};
    const std::string eol = line_end;
    char first[128];
    std::snprintf(first, sizeof first, " %d   %d   %d   %d  << no loci, risk locus, sexlinked(if 1), program%s",
                  loci, risk, sex_linked, linkmap_program_code, eol.c_str());
    std::string text = first;
    text += par_text.substr(first_end + 1, second_end - first_end);
    for (int l : trailer.order)
        text += " " + std::to_string(l);
    text += " << order of loci" + eol;
    text += par_text.substr(third_end + 1);
    // The flag and the ratio line further down hang on the same test, so the ratio is written
    // exactly when the flag is 1.
    const bool sex_difference = trailer.ratio != 1.0;
    text += std::string(sex_difference ? " 1" : " 0") + " 0  << sex difference, interference (if 1 or 2)" + eol;
    for (double f : trailer.fractions)
        text += formatted(" %7.5f", f);
    text += "  << recombination values" + eol;
    if (sex_difference)
        text += formatted(" %7.5f", trailer.ratio) + "  << female/male ratio" + eol;
    text += " 1" + formatted(" %7.5f", trailer.finishing) + " " + std::to_string(trailer.evaluations) +
            "  << locus varied, finishing value, number of evaluations" + eol;
    return text;
}

std::vector<linkmap_place> linkmap_places(int n, std::span<const float> thetas, double ratio)
{
    std::vector<linkmap_place> places;
    for (int i = 0; i < n; ++i) {
        const bool inner = i > 0 && i < n - 1;
        const double before = i > 0 && i - 1 < static_cast<int>(thetas.size())
                                  ? static_cast<double>(thetas[static_cast<std::size_t>(i - 1)])
                                  : 0.0;
        // Only inner places can be dropped; the places before and after the whole map are kept
        // whatever the fractions.
        if (inner && before < closest_map_interval)
            continue;
        linkmap_place place;
        place.position = i;
        place.varied = i == 0 ? 0 : i - 1;
        linkmap_trailer& t = place.trailer;
        t.ratio = ratio;
        // Before the map the fraction moves from 0.5 down to 0, after it from 0 up to 0.5, and
        // between two loci from 0 up to their own fraction.
        t.finishing = i == 0 ? 0.0 : i == n - 1 ? 0.5 : before;
        // Locus 1 follows the first i map loci: at 0.5 before the map, and
        // otherwise on top of its left neighbour, from where it moves on.
        for (int j = 0; j < n; ++j) {
            if (j != 0)
                t.order.push_back(j + 1);
            // Map locus j + 1 adds its distance from its left map neighbour. With n = 4 and i = 2
            // the order becomes 2 3 1 4 and the fractions thetas[0], 0, thetas[1]; `varied` is
            // then 1, the index of the 0 that moves.
            if (j > 1)
                t.fractions.push_back(static_cast<double>(thetas[static_cast<std::size_t>(j - 2)]));
            if (j == i) {
                t.order.push_back(1);
                t.fractions.push_back(i == 0 ? 0.5 : 0.0);
            }
        }
        places.push_back(std::move(place));
    }
    return places;
}
