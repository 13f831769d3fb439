/*
 * Turns a file of person lines into the pedigrees of a family_set in one pass, then numbers the
 * families in a second. read_families parses each line, finds or creates the family that its word
 * names, and hands the person over to that family's pedigree. The first person stored stays the
 * yardstick for the marker names of all later ones. Numbering waits for the whole file, because a
 * single unsuitable word changes how every family is numbered.
 */
#include "linkprep/family_records.h"

#include <cstdio>
#include <map>
#include <set>

#include "support/ascii.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"

namespace {

bool blank(const std::string& line)
{
    return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Reads one record from a line through the record's own reader.
bool parse_record(const std::string& line, tarvik_person& record)
{
    // Mode "r" never writes to the buffer, so casting away const leaves the line unchanged. The
    // caller skips blank lines, so the size is above zero.
    std::FILE* stream = fmemopen(const_cast<char*>(line.data()), line.size(), "r");
    if (stream == nullptr)
        return reporter.fail(report_code::out_of_memory, "Out of memory in read_families()");
    file_handle handle;
    handle.attach(stream, "record");
    return record.input(handle) != 0;
}

const char* shown(const std::string& name)
{
    return name.empty() ? "no locus" : name.c_str();
}

// The marker names must be the first record's, entry by entry, since the
// locus table of every family is read from those of its first person.
bool same_markers(const std::string& where, const tarvik_person& record, const tarvik_person& first)
{
    // Position counts: the same names in another order fail, and an entry empty in one record must
    // be empty in the other.
    for (int i = 0; i < tarvik_person::max_markers; ++i) {
        const std::string& mine = record.markers[static_cast<std::size_t>(i)].marker_name;
        const std::string& theirs = first.markers[static_cast<std::size_t>(i)].marker_name;
        if (mine != theirs) {
            reporter.report(report_code::bad_input, "%s: person %s has %s in marker entry %d, but the first person, %s, has %s\n",
                            where.c_str(), record.id ? record.id->c_str() : "", shown(mine), i + 1,
                            first.id ? first.id->c_str() : "", shown(theirs));
            return false;
        }
    }
    return true;
}

bool all_digits(const std::string& word)
{
    // At most nine digits, so that 999999999 still fits int32_t and std::stol cannot throw.
    return !word.empty() && word.size() <= 9 && word.find_first_not_of("0123456789") == std::string::npos;
}

void number_families(family_set& set)
{
    // Words serve as numbers only if all are positive and differ in value: 7 and 007 collide, and
    // then every family is counted instead. Words 12, 7 and 3b get the numbers 1, 2 and 3.
    std::set<int32_t> seen;
    set.numbers_from_words = true;
    for (const family& f : set.families) {
        int32_t value = all_digits(f.word) ? static_cast<int32_t>(std::stol(f.word)) : 0;
        if (value <= 0 || !seen.insert(value).second) {
            set.numbers_from_words = false;
            break;
        }
    }
    int32_t next = 1;
    for (family& f : set.families)
        f.number = set.numbers_from_words ? static_cast<int32_t>(std::stol(f.word)) : next++;
}

} // namespace

bool read_families(const std::string& records, family_set& set)
{
    file_handle file;
    if (!file.open(records, "r"))
        return false;
    // Holds positions in set.families, not pointers, since the vector may move its elements as it
    // grows. ids runs parallel to it, so the set must arrive empty.
    std::map<std::string, std::size_t> family_of_word;
    // Per family: the upper-case identifiers already read, with their lines.
    std::vector<std::map<std::string, int32_t>> ids;
    const tarvik_person* first = nullptr;
    std::string line;
    for (int32_t line_number = 1; file.read_line(line); ++line_number) {
        if (blank(line))
            continue;
        std::string where = records + ":" + std::to_string(line_number);
        auto record = std::make_unique<tarvik_person>();
        if (!parse_record(line, *record))
            return false;
        std::string word = record->family_word();
        if (word.empty())
            return reporter.fail(report_code::bad_input, "%s: no family in columns 1-8\n", where.c_str());
        if (record->individual.empty())
            return reporter.fail(report_code::bad_input, "%s: no individual in columns 9-12\n", where.c_str());
        if (first != nullptr && !same_markers(where, *record, *first))
            return false;
        auto [slot, is_new] = family_of_word.try_emplace(word, set.families.size());
        if (is_new) {
            family f;
            f.word = word;
            f.persons = std::make_unique<tarvik_pedigree>(32, word);
            set.families.push_back(std::move(f));
            ids.emplace_back();
        }
        // Upper-casing makes a1 and A1 the same person within a family; another family may use the
        // name again.
        auto [seen, fresh] = ids[slot->second].try_emplace(ascii_upper(*record->id), line_number);
        if (!fresh)
            return reporter.fail(report_code::bad_input, "%s: person %s is already on line %d\n", where.c_str(),
                                   record->id->c_str(), seen->second);
        // Taken before the move empties record. Moving a unique_ptr leaves the person at its
        // address, so first can point to it.
        tarvik_person* added = record.get();
        if (!set.families[slot->second].persons->add(std::move(record)))
            return false;
        if (first == nullptr)
            first = added;
    }
    // Checked before the test for no families, so that a failed read is not reported as a file
    // without persons.
    if (file.read_failed())
        return false;
    if (set.families.empty())
        return reporter.fail(report_code::missing_item, "%s: no person records\n", records.c_str());
    number_families(set);
    return true;
}

std::string family_key_text(const family_set& set)
{
    std::string text;
    for (const family& f : set.families)
        text += std::to_string(f.number) + " " + f.word + "\n";
    return text;
}
