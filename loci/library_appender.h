#pragma once
// Appending entries to a locus library so that it always ends on a whole
// entry: each entry goes out in one write, and a failed write is cut back.
// A library that ends with its END line keeps that line last, so that the
// readers, which stop there, reach the new entries.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

class file_handle;
class locus;

class library_appender {
public:
    // `library` is open for appending (and for reading, to be looked
    // through); it stays the caller's.
    explicit library_appender(file_handle& library) : library_(library) {}

    // Takes the library for this run: an exclusive lock, held until the
    // handle closes (a second run waits for it), then a look through what
    // it holds. False after a report: a read error, or an END line that
    // text follows. An entry that the library's readers refuse is named in
    // a note and does not fail the run.
    bool take();
    // Names of the entries that the readers of the library find.
    const std::set<std::string>& names() const { return names_; }

    // Writes the entry; false after "Could not write %s: REASON" (code 2), the library
    // cut back to what it held before.
    bool append(locus& entry);

private:
    bool write_at_end(const std::string& text);
    bool look_through();
    bool find_end_line();

    file_handle& library_;
    std::set<std::string> names_;
    // The END line and the blank lines after it, from where they start.
    std::optional<int64_t> end_at_;
    std::string end_text_;
    // A line feed that the library's last line lacks, written before the
    // first new entry.
    std::string line_end_;
    // The reason of the last failed write.
    int write_errno_ = 0;
};
