/*
 * Reads the loci that a LINKAGE parameter file declares and gives each a unique name. The header's
 * sex-linked flag must be known before the first block, since read_linkage_block() takes it for
 * each locus. Loci are added to the result one by one, so those read before a failure stay in it.
 */
#include "loci/parameter_file_loci.h"

#include <set>

#include "loci/linkage_locus_reader.h"
#include "loci/text_cursor.h"
#include "support/ascii.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"

namespace {

// At least three digits: 7 gives "L007" and 1000 gives "L1000".
std::string generated_name(std::size_t place)
{
    char name[16];
    std::snprintf(name, sizeof name, "L%03zu", place);
    return name;
}

// The one word of the line's "<<" comment, or empty.
std::string comment_name(const std::string& line)
{
    const std::size_t at = line.find("<<");
    if (at == std::string::npos)
        return {};
    // "<< ABO" gives "ABO", while "<< affection, #alleles [ABO]" has three words and gives no
    // name.
    std::vector<std::string_view> words;
    words_of(std::string_view(line).substr(at + 2), words);
    return words.size() == 1 ? std::string(words[0]) : std::string();
}

} // namespace

bool read_parameter_file_loci(const std::string& file, parameter_file_loci& out)
{
    file_handle in;
    if (!in.open(file, "r"))
        return false;
    std::string line;
    int32_t count = 0, risk = 0, flag = 0;
    if (!in.read_line(line))
        return in.read_failed() ? false : reporter.fail(report_code::bad_input, "%s: empty\n", file.c_str());
    text_cursor cursor(line);
    // The risk locus is read only to reach the flag behind it; its value is not used.
    if (!cursor.read_int(count) || !cursor.read_int(risk) || !cursor.read_int(flag) || count < 1)
        return reporter.fail(report_code::bad_input,
                             "%s:1: the line does not start with the number of loci, the risk locus and the "
                             "sex-linked flag\n",
                             file.c_str());
    out.sex_linked = flag != 0;
    // Passes over the mutation and order lines, whose contents are not needed here.
    if (!in.read_line(line) || !in.read_line(line))
        return reporter.fail(report_code::bad_input, "%s: the file ends before its loci\n", file.c_str());
    std::set<std::string> names;
    for (int32_t q = 0; q < count; ++q) {
        locus l(20, 20);
        std::string head;
        const std::string label = std::to_string(q + 1);
        linkage_block got = read_linkage_block(in, out.sex_linked, l, label, head);
        // q blocks have been read by now: with 3 declared and the third missing, the report says 3
        // and 2.
        if (got == linkage_block::none_left)
            return reporter.fail(report_code::bad_input, "%s: the file declares %d loci and holds %d\n",
                                 file.c_str(), count, q);
        if (got == linkage_block::failed)
            return false;
        l.locus_name = comment_name(head);
        if (l.locus_name.empty())
            l.locus_name = generated_name(static_cast<std::size_t>(q) + 1);
        // Generated names take part in the check: a first locus with the comment "L002" clashes
        // with an unnamed second one.
        if (!names.insert(l.locus_name).second)
            return reporter.fail(report_code::bad_input, "%s: two loci are named %s\n", file.c_str(),
                                 l.locus_name.c_str());
        out.loci.push_back(l);
    }
    return true;
}
