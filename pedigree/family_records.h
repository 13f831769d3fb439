#pragma once
// A file of fixed-column person records holding many families, read one
// family at a time. Opening reads the file once and keeps, per family, its
// word and where its records stand; a family's records may be spread
// through the file, and families keep the order of their first record.
// Loading a family then reads just its records into a fresh pedigree, so
// memory holds one family and a few numbers per record, not the file.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pedigree/family_source.h"
#include "pedigree/tarvik_pedigree.h"
#include "support/file_handle.h"

class family_records : public family_source {
public:
    family_records();
    ~family_records() override;
    family_records(const family_records&) = delete;
    family_records& operator=(const family_records&) = delete;

    // Reads RECORDS through once. Blank lines are skipped. Every record must
    // name a family and an individual, hold no tab and carry the marker
    // names of the first record in the same entries. Reports name the file
    // and the line (code 2); false after one, or when the file cannot be
    // opened or read.
    bool open(const std::string& records);

    std::size_t family_count() const override { return families_.size(); }
    std::size_t record_count() const { return record_count_; }
    const std::string& word(std::size_t index) const override { return families_[index].word; }
    // The LINKAGE pedigree number of every person of the family.
    int32_t number(std::size_t index) const override { return families_[index].number; }
    // True when the numbers are the family words themselves; otherwise
    // they count the families 1, 2, ... and need the key file.
    bool numbers_from_words() const override { return numbers_from_words_; }
    // The first record of the file, whose marker names every family shares.
    const tarvik_person& first_record() const { return first_; }

    // The family's records, in file order, in a new pedigree named by its
    // word. A person named twice in a family is reported with both lines
    // (code 2); none then, as when the file cannot be read again, or has
    // changed since it was opened (its size, its time of change, or the
    // text of the family's records), which is reported too (code 2).
    std::unique_ptr<tarvik_pedigree> load(std::size_t family) override;
    // Takes back a family done with: its records serve, as new, the
    // families loaded after it, so that a file of a million persons is not
    // a million allocations of a record. Keeps at most the largest family.
    void give_back(std::unique_ptr<tarvik_pedigree> persons) override;

    // True when every line read so far rather looks like a PED or PPD line:
    // at least five words, the first five whole numbers, and nothing in the
    // marker columns.
    bool looks_like_ped_lines() const { return lines_seen_ && ped_like_; }

    // The family key: one "%d %s\n" line per family, number and word.
    std::string family_key_text() const override;
    std::vector<std::string> marker_names() const override;

private:
    struct place {
        int64_t offset;
        uint32_t length;
        int32_t line;
    };
    struct family {
        std::string word;
        int32_t number = 0;
        std::vector<place> records;
        // Of the records' text as the first reading saw it, in file order,
        // to tell a file rewritten since from the one that was indexed.
        uint64_t checksum = fnv_offset;
    };
    static constexpr uint64_t fnv_offset = 14695981039346656037ull;
    static uint64_t checksum_of(uint64_t sum, std::string_view text);

    bool check_record(std::string_view line, int32_t line_number, tarvik_key& key);
    bool checked_record(std::string_view line, int32_t line_number, tarvik_key& key);
    bool changed_since_open() const;
    bool reads_as_before(int32_t lines) const;
    bool report_change(const std::string& when) const;
    bool read_bytes(int64_t offset, std::size_t length);
    bool unchanged(const family& f, std::optional<uint64_t> checksum) const;
    bool report_person_named_twice(const tarvik_pedigree& persons, const std::vector<place>& places) const;
    void number_families();

    std::string name_;
    file_handle file_;
    int descriptor_ = -1;
    // The file's size and time of change when it was indexed.
    int64_t size_ = 0;
    int64_t changed_ns_ = 0;
    // Of every line the index read, in order.
    uint64_t read_sum_ = fnv_offset;
    // Input that cannot be read twice (a pipe) is kept whole instead.
    bool kept_ = false;
    std::string kept_text_;
    std::vector<family> families_;
    std::size_t record_count_ = 0;
    bool numbers_from_words_ = true;
    tarvik_person first_;
    bool have_first_ = false;
    bool lines_seen_ = false;
    bool ped_like_ = true;
    std::string buffer_;
    // Records given back, each as a new one.
    std::vector<std::unique_ptr<tarvik_person>> spare_;
};
