#pragma once
// What the converter takes from each person it reads: the PED or PPD
// person classes behind one small interface.

#include <cstdint>
#include <memory>
#include <string_view>

class file_handle;

class person_source {
public:
    virtual ~person_source() = default;
    // Reads the next person; false at the end of the file or after a
    // reported format error.
    virtual bool read(file_handle& input) = 0;
    virtual std::string_view id() const = 0;
    virtual std::string_view father_id() const = 0;
    virtual std::string_view mother_id() const = 0;
    virtual char sex() const = 0;
    virtual int32_t phenotype_count() const = 0;
    virtual std::string_view phenotype(int32_t index) const = 0;
};

// A reader of the layout (layout_ped or layout_ppd), or none when memory
// runs out.
std::unique_ptr<person_source> make_person_source(int16_t layout);
