/*
 * Indexes a file of person records by family, then loads one family at a time. open goes through
 * the file once, checks each record against the first and stores only its place: offset, length
 * and line. load reads a family's places back, from the open file or from text kept in memory, and
 * builds a pedigree. give_back takes that pedigree apart and keeps its records for later loads.
 * The calls share one buffer and one store of spare records without a lock, and open must succeed
 * before load.
 */
#include "pedigree/family_records.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <set>
#include <span>
#include <typeinfo>
#include <unordered_map>

#include "support/ascii.h"
#include "support/error_reporter.h"
#include "support/file_handle.h"
#include "support/line_reader.h"

namespace {

bool blank(std::string_view line)
{
    return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

const char* shown(const std::string& name)
{
    return name.empty() ? "no locus" : name.c_str();
}

const char* id_text(const tarvik_person& p)
{
    return p.id ? p.id->c_str() : "";
}

// Nine digits at most keep the value within 32 bits, so the later std::stol can neither throw nor
// lose digits when it is narrowed.
bool all_digits(const std::string& word)
{
    return !word.empty() && word.size() <= 9 && word.find_first_not_of("0123456789") == std::string::npos;
}

// A line as the line reader gives it, in place: its line end, a carriage
// return and line feed or a carriage return alone, read as a line feed.
std::string_view as_read(char* raw, std::size_t length)
{
    // The bytes "ab\r\n" become "ab\n", one shorter. The pair has to be tested before the lone
    // carriage return. A last line without a line end passes unchanged.
    if (length >= 2 && raw[length - 1] == '\n' && raw[length - 2] == '\r') {
        raw[length - 2] = '\n';
        --length;
    } else if (length >= 1 && raw[length - 1] == '\r') {
        raw[length - 1] = '\n';
    }
    return {raw, length};
}

// Tells whether a record could also be a numeric pedigree line: nothing but white space after the
// fixed part, and no character other than a digit in its first five words.
bool ped_like(std::string_view line)
{
    if (line.find_first_not_of(" \t\r\n", std::min(line.size(), tarvik_person::fixed_part)) !=
        std::string_view::npos)
        return false;
    std::size_t at = 0;
    for (int word = 0; word < 5; ++word) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos)
            return false;
        std::size_t end = line.find_first_of(" \t\r\n", at);
        if (end == std::string_view::npos)
            end = line.size();
        if (line.substr(at, end - at).find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        at = end;
    }
    return true;
}

} // namespace

family_records::family_records() = default;

family_records::~family_records() = default;

// The marker names must be the first record's, entry by entry, since the
// locus table of every family is read from those of the first person.
bool family_records::check_record(std::string_view line, int32_t line_number, tarvik_key& key)
{
    // Made only for a report: the file may hold millions of records.
    auto where = [&] { return name_ + ":" + std::to_string(line_number); };
    // Both flags are set before the checks, so a record that is refused below still counts. One
    // record that is not like a pedigree line turns ped_like_ off for good.
    lines_seen_ = true;
    ped_like_ = ped_like_ && ped_like(line);
    if (line.find('\t') != std::string_view::npos)
        return reporter.fail(report_code::bad_input,
                             "%s: the record holds a tab; its columns are counted in spaces, "
                             "so write blanks instead\n",
                             where().c_str());
    // Entries past the 20th would be dropped without a word.
    const std::size_t end = line.find_last_not_of(" \r\n") + 1;
    constexpr std::size_t last_column =
        tarvik_person::fixed_part + tarvik_person::marker_width * tarvik_person::max_markers;
    // Trailing blanks do not count. The reported number is rounded up, so a single character past
    // the last column already makes one entry more than the maximum.
    if (end > last_column)
        return reporter.fail(report_code::bad_input,
                             "%s: the record has %zu marker entries, and a record holds at most %d; give a "
                             "larger study as a LINKAGE pedigree file with its parameter file instead\n",
                             where().c_str(),
                             (end - tarvik_person::fixed_part + tarvik_person::marker_width - 1) /
                                 tarvik_person::marker_width,
                             tarvik_person::max_markers);
    key = tarvik_person::key_of(line);
    if (key.family_word.empty())
        return reporter.fail(report_code::bad_input, "%s: no family in columns 1-8\n", where().c_str());
    if (key.individual.empty())
        return reporter.fail(report_code::bad_input, "%s: no individual in columns 9-12\n", where().c_str());
    // The first record has nothing to be compared with; it is read in full and becomes the
    // reference. open sets have_first_ only after this has succeeded.
    if (!have_first_)
        return first_.read(line) != 0;
    // Entries without a name are compared as well, so a record with a marker more or fewer than
    // the first is refused.
    for (std::size_t i = 0; i < tarvik_person::max_markers; ++i) {
        const std::string& theirs = first_.markers[i].marker_name;
        if (key.marker_names[i] != theirs) {
            const std::string mine(key.marker_names[i]);
            const std::string id = std::string(key.family_word) + std::string(key.individual);
            reporter.report(report_code::bad_input,
                            "%s: person %s has %s in marker entry %zu, but the first person, %s, has %s\n",
                            where().c_str(), id.c_str(), shown(mine), i + 1, id_text(first_), shown(theirs));
            return false;
        }
    }
    return true;
}

bool family_records::open(const std::string& records)
{
    name_ = records;
    file_handle& file = file_;
    if (!file.open(records, "rb"))
        return false;
    struct stat st;
    // A pipe or other special file cannot be read again by position, so its records are kept in
    // memory. A failed fstat is treated the same way.
    kept_ = fstat(fileno(file.stream()), &st) != 0 || !S_ISREG(st.st_mode);
    std::unordered_map<std::string, std::size_t> family_of_word;
    try {
        line_reader lines(file.stream());
        std::span<char> line;
        int64_t offset = 0;
        for (int32_t line_number = 1; lines.next(line); ++line_number) {
            // The start is taken before the blank test, so that skipped lines still move the
            // offset on. consumed() is used because the line's own size can differ from its bytes
            // in the file.
            const int64_t start = offset;
            offset = lines.consumed();
            std::string_view text(line.data(), line.size());
            if (blank(text))
                continue;
            tarvik_key key;
            if (!check_record(text, line_number, key))
                return false;
            if (kept_)
                kept_text_.append(text);
            // A place describes what load will read: the bytes in the file with their original
            // line end, or the line as the reader gave it within the kept text. A 40-byte line
            // ending in a carriage return and line feed has length 40 in the file but 39 when
            // kept.
            const auto length = static_cast<uint32_t>(kept_ ? text.size() : offset - start);
            const int64_t at = kept_ ? static_cast<int64_t>(kept_text_.size() - text.size()) : start;
            // The current size is the index a new family will get, so families stand in order of
            // first appearance. A family's records need not be next to each other in the file.
            auto [slot, is_new] = family_of_word.try_emplace(std::string(key.family_word), families_.size());
            if (is_new) {
                families_.emplace_back();
                families_.back().word = slot->first;
            }
            families_[slot->second].records.push_back(place{at, length, line_number});
            ++record_count_;
            have_first_ = true;
        }
        // next() also returns false after a read error, which would otherwise pass for the end of
        // the file.
        if (lines.failed())
            return reporter.fail(report_code::file_error, "Could not read %s: %s\n", records.c_str(),
                                 std::strerror(lines.error_number()));
    } catch (const std::bad_alloc&) {
        return reporter.fail(report_code::out_of_memory, "Out of memory in family_records::open()");
    }
    if (families_.empty())
        return reporter.fail(report_code::missing_item, "%s: no person records\n", records.c_str());
    // Families are read again through the same open file, by position.
    if (kept_)
        file.close();
    else
        descriptor_ = fileno(file.stream());
    // Numbering needs the complete list of families, so it comes last.
    number_families();
    return true;
}

// Family words serve as numbers only when they all can: "10" and "20" stay 10 and 20, but "10" and
// "A" become 1 and 2. "7" and "007" have the same value, and 0 is not accepted, so either case
// also makes the whole file count from 1.
void family_records::number_families()
{
    std::set<int32_t> seen;
    numbers_from_words_ = true;
    for (const family& f : families_) {
        // A word that is not a number becomes 0, which the next test refuses.
        int32_t value = all_digits(f.word) ? static_cast<int32_t>(std::stol(f.word)) : 0;
        if (value <= 0 || !seen.insert(value).second) {
            numbers_from_words_ = false;
            break;
        }
    }
    int32_t next = 1;
    for (family& f : families_)
        f.number = numbers_from_words_ ? static_cast<int32_t>(std::stol(f.word)) : next++;
}

// Reads the bytes at `offset` into the buffer, from the kept text or the file.
bool family_records::read_bytes(int64_t offset, std::size_t length)
{
    // A copy is made because load changes line ends in the buffer, and the kept text must stay
    // intact for another load.
    if (kept_) {
        buffer_.assign(kept_text_, static_cast<std::size_t>(offset), length);
        return true;
    }
    buffer_.resize(length);
    std::size_t done = 0;
    // pread may give fewer bytes than asked, so the loop goes on from what has arrived. An
    // interrupted call is repeated, and 0 bytes means that the file ends before the place recorded
    // by open.
    while (done < length) {
        ssize_t got = ::pread(descriptor_, buffer_.data() + done, length - done,
                              static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            const char* reason = got < 0 ? std::strerror(errno) : "the file became shorter";
            return reporter.fail(report_code::file_error, "Could not read %s: %s\n", name_.c_str(), reason);
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The first record, in file order, whose identifier (case ignored) an
// earlier record of the family holds already; false after its report.
bool family_records::report_person_named_twice(const tarvik_pedigree& persons,
                                               const std::vector<place>& places) const
{
    // Sorting by identifier and then by position puts equal identifiers side by side, earliest
    // first. Position k in the pedigree must match places[k], which holds because load adds the
    // records in that order.
    std::vector<std::pair<std::string, std::size_t>> ids;
    ids.reserve(places.size());
    for (std::size_t k = 0; k < places.size(); ++k)
        ids.emplace_back(ascii_upper(text_or_empty(persons.tarvik_at(static_cast<int32_t>(k))->id)), k);
    std::sort(ids.begin(), ids.end());
    std::size_t again = places.size(), first = 0;
    for (std::size_t k = 1; k < ids.size(); ++k) {
        // Only the second entry of a run of equal identifiers is considered, so the one before it
        // is the first holder. For A, B, B, A the repeats are at positions 3 and 2; position 2
        // wins and is reported against position 1.
        if (ids[k].first == ids[k - 1].first && ids[k].second < again &&
            (k < 2 || ids[k - 2].first != ids[k].first)) {
            again = ids[k].second;
            first = ids[k - 1].second;
        }
    }
    if (again == places.size())
        return true;
    reporter.report(report_code::bad_input, "%s:%d: person %s is already on line %d\n", name_.c_str(),
                    places[again].line, text_or_empty(persons.tarvik_at(static_cast<int32_t>(again))->id),
                    places[first].line);
    return false;
}

// Returns null after any failure. The index is not checked and must be below the number of
// families.
std::unique_ptr<tarvik_pedigree> family_records::load(std::size_t index)
{
    const family& f = families_[index];
    try {
        auto persons = std::make_unique<tarvik_pedigree>(32, f.word);
        const std::vector<place>& places = f.records;
        for (std::size_t k = 0; k < places.size();) {
            // Records that follow one another in the file are read at once.
            std::size_t end = k + 1;
            // Places at offsets 0, 40 and 120, each of length 40, take two reads: one of 80 bytes
            // for the first two, and one for the third. The inner loop moves k on, so the outer
            // one has no step.
            while (end < places.size() && places[end].offset == places[end - 1].offset + places[end - 1].length)
                ++end;
            const int64_t from = places[k].offset;
            if (!read_bytes(from,
                            static_cast<std::size_t>(places[end - 1].offset + places[end - 1].length - from)))
                return nullptr;
            for (; k < end; ++k) {
                char* raw = buffer_.data() + (places[k].offset - from);
                std::size_t length = places[k].length;
                // The line reader drops a byte-order mark at the start of the file.
                if (places[k].offset == 0 && length >= 3 && std::memcmp(raw, "\xEF\xBB\xBF", 3) == 0) {
                    raw += 3;
                    length -= 3;
                }
                std::string_view line = as_read(raw, length);
                std::unique_ptr<tarvik_person> record;
                // A spare record is used before a new one is made, which saves allocations when
                // many families are loaded in turn.
                if (spare_.empty()) {
                    record = std::make_unique<tarvik_person>();
                } else {
                    record = std::move(spare_.back());
                    spare_.pop_back();
                }
                if (record->read(line) == 0 || !persons->add(std::move(record)))
                    return nullptr;
            }
        }
        // Checked only once the family is complete, since the repeated record may be anywhere in
        // it.
        if (!report_person_named_twice(*persons, places))
            return nullptr;
        return persons;
    } catch (const std::bad_alloc&) {
        reporter.report(report_code::out_of_memory, "Out of memory in family_records::load()");
        return nullptr;
    }
}

void family_records::give_back(std::unique_ptr<tarvik_pedigree> persons)
{
    if (!persons)
        return;
    try {
        std::vector<std::unique_ptr<item>> elements;
        // Room is reserved before the pedigree gives anything up; if that fails, the pedigree
        // still owns its elements and frees them.
        elements.reserve(static_cast<std::size_t>(persons->count()));
        persons->unlink_all();
        persons->release_all(elements);
        // Built once and then copied over each returned record, so nothing from one family can
        // show up in the next.
        static const tarvik_person blank;
        for (std::unique_ptr<item>& e : elements) {
            // Added parents and loop breakers' copies are records too; any
            // other element is let go.
            const item* held = e.get();
            // The exact type is required, not a derived one, so the cast below is valid and only
            // plain person records are reused.
            if (held == nullptr || typeid(*held) != typeid(tarvik_person))
                continue;
            std::unique_ptr<tarvik_person> record(static_cast<tarvik_person*>(e.release()));
            // Every field as a new record has it; the texts keep their room.
            *record = blank;
            spare_.push_back(std::move(record));
        }
    } catch (const std::bad_alloc&) {
        // Records that find no place are freed instead.
    }
}

// Writes one line for each family, its number and then its word, in order of first appearance:
// families A and B give "1 A" and "2 B".
std::string family_records::family_key_text() const
{
    std::string text;
    for (const family& f : families_)
        text += std::to_string(f.number) + " " + f.word + "\n";
    return text;
}
