#pragma once
// The persons of the input, one per line, as the converter takes them: the
// lines are read through one large block and taken apart in place, the
// way the PED and PPD person classes check and build them, so a person
// costs no copy and no allocation.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "pedigree/ped_line.h"
#include "support/line_reader.h"

class person_source {
public:
    // `file_name` names the input in messages, also of a read error; the
    // source keeps a view of it.
    person_source(std::FILE* input, int16_t layout, std::string_view file_name = {});

    // Reads the next person; false at the end of the file or after a
    // reported format error or read error.
    bool read();
    // Back to the first person; false when the input cannot be read again.
    bool rewind() { return reader_.rewind(); }
    // The next line that read() would not skip, without a report: false at
    // the end of the input and after a read error. `is_person` tells a
    // person from a line that read() would report. For sampling the input.
    bool next_quietly(bool& is_person);
    // Drops the next line: a sample that starts inside one.
    void skip_line();

    std::string_view id() const { return line_.id.text(); }
    std::string_view father_id() const { return line_.father_id.text(); }
    std::string_view mother_id() const { return line_.mother_id.text(); }
    char sex() const { return line_.sex; }
    // The sex character as the line holds it.
    char sex_code() const { return line_.scan.sex; }
    int32_t phenotype_count() const { return line_.phenotype_count; }
    std::string_view phenotype(int32_t index) const { return line_.phenotypes[static_cast<std::size_t>(index)]; }
    // Where the person's line was read, for messages.
    line_place place() const { return {file_name_, reader_.line_number()}; }
    // The person as its line was taken apart.
    const ped_line& line() const { return line_; }

private:
    // The next line that is not skipped; blank at the end of the input.
    ped_line_status next_line();

    line_reader reader_;
    const ped_line_format& format_;
    std::string_view file_name_;
    ped_line line_;
};

// A reader of the layout (layout_ped or layout_ppd), or none when memory
// runs out.
std::unique_ptr<person_source> make_person_source(std::FILE* input, int16_t layout,
                                                  std::string_view file_name = {});
