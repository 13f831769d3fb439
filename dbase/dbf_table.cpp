/*
 * Reads, builds and writes a dBASE table: the header with its field descriptors, then records of
 * fixed length. The raw header bytes hold the lengths and the record count, and add_field keeps
 * them in step with the field list. Record access goes through position_at, which uses the
 * remembered stream position and direction to leave out needless seeks. Whatever moves the stream
 * by another way marks that state unknown, so the next record access seeks. The checks on layout
 * and field types rely on what read_header or add_field has gathered.
 */
#include "dbase/dbf_table.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "dbase/dbf_record.h"
#include "support/ascii.h"
#include "support/file_handle.h"

dbf_table::dbf_table(file_handle& data_file, uint8_t version, dbt_memo* memo_file)
    : data_file_(data_file), memo_file_(memo_file)
{
    header_[0] = version;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    set_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // An empty table has a 33-byte header, 32 bytes and the terminator, and a record length of 1
    // for the deletion flag alone.
    write_u16(8, static_cast<uint16_t>(header_size + 1));
    write_u16(10, 1);
    std::memset(header_.data() + 12, ' ', 20);
    // The language-driver byte: a space there makes some readers refuse
    // the table ("Unsupported codepage"), so a built header holds 0.
    header_[language_driver_offset] = 0x00;
}

void dbf_table::set_date(int year, int month, int day)
{
    // One byte holds the years since 1900, so 2024 is stored as 124.
    header_[1] = static_cast<uint8_t>(year - 1900);
    header_[2] = static_cast<uint8_t>(month);
    header_[3] = static_cast<uint8_t>(day);
}

uint16_t dbf_table::read_u16(std::size_t offset) const
{
    return static_cast<uint16_t>(header_[offset] | header_[offset + 1] << 8);
}

void dbf_table::write_u16(std::size_t offset, uint16_t value)
{
    header_[offset] = static_cast<uint8_t>(value);
    header_[offset + 1] = static_cast<uint8_t>(value >> 8);
}

int32_t dbf_table::record_count() const
{
    uint32_t n = 0;
    // The count is stored lowest byte first, so it is put together from the highest byte down.
    for (int i = 3; i >= 0; --i)
        n = n << 8 | header_[4 + static_cast<std::size_t>(i)];
    return static_cast<int32_t>(n);
}

// Replaces the field list and the header bytes with what the file holds, then leaves the stream at
// the first record. It reports no errors itself: it keeps the file size and the cut-descriptor
// mark for layout_problem, which is to be asked afterwards.
void dbf_table::read_header()
{
    std::FILE* f = data_file_.stream();
    field_count_ = 0;
    fields_.clear();
    io_ = io_kind::unknown;
    size_read_ = -1;
    descriptors_cut_ = false;
    uint32_t running_sum = 0;
    if (f == nullptr || fseeko(f, 0, SEEK_SET) != 0)
        return;
    // For anything but a regular file the size stays -1, and layout_problem then leaves out its
    // size checks.
    if (struct stat st{}; fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode))
        size_read_ = static_cast<int64_t>(st.st_size);
    std::size_t got = std::fread(header_.data(), 1, header_size, f);
    int64_t position = static_cast<int64_t>(got);
    while (got == header_size) {
        // The descriptors end at the terminator, or where the file has no full 32 bytes left.
        dbf_field::image d{};
        if (std::fread(d.data(), 1, d.size(), f) != d.size() || d[0] == terminator_byte)
            break;
        position += static_cast<int64_t>(d.size());
        // Some names are padded with spaces; the first space becomes the NUL that ends the name.
        for (std::size_t i = 0; i < dbf_field::name_size && d[i] != 0; ++i) {
            if (d[i] == ' ') {
                d[i] = 0;
                break;
            }
        }
        for (std::size_t i = 0; i < dbf_field::name_size && d[i] != 0; ++i)
            d[i] = static_cast<uint8_t>(ascii_upper(static_cast<char>(d[i])));
        // position is the end of this descriptor, and one more byte is needed for the terminator.
        // With a header length of 65 the first descriptor ends at 64 and fits; a second would end
        // at 96 and is refused.
        if (position >= header_length()) {
            // A descriptor that the header length leaves no room to end
            // behind: records would be written over the descriptors.
            descriptors_cut_ = true;
            break;
        }
        auto field = std::unique_ptr<dbf_field>(new (std::nothrow) dbf_field(d));
        if (!field)
            break;
        // Fields lie at the running sums of their lengths, as every reader
        // takes them: programs count the stored displacement from the
        // record's start, from after the deletion flag, or leave it 0.
        field->set_displacement(running_sum);
        // Lengths 10, 5 and 3 give displacements 0, 10 and 15.
        running_sum += field->length();
        if (!fields_.add(std::move(field)))
            break;
        ++field_count_;
    }
    io_ = io_kind::unknown;
    if (fseeko(f, header_length(), SEEK_SET) == 0) {
        io_position_ = header_length();
        io_ = io_kind::positioned;
    }
    current_record_ = 1;
}

int16_t dbf_table::add_field(std::string_view field_name, char type, uint8_t length)
{
    // Ten characters leave room for the NUL in the 11-byte name.
    std::string upper = ascii_upper(field_name.substr(0, 10));
    // The record length counts the deletion flag, so less 1 it is the end of the fields so far. It
    // must be read before it grows below: a first field of length 10 gets displacement 0 and makes
    // the record length 11, and the next field gets displacement 10.
    auto field = std::unique_ptr<dbf_field>(
        new (std::nothrow) dbf_field(upper, type, length, static_cast<uint32_t>(record_length() - 1), 0));
    // On failure the lengths stay untouched and the unchanged count tells the caller.
    if (!field || !fields_.add(std::move(field)))
        return field_count_;
    write_u16(10, static_cast<uint16_t>(record_length() + length));
    write_u16(8, static_cast<uint16_t>(header_length() + dbf_field::descriptor_size));
    return ++field_count_;
}

int16_t dbf_table::write_header()
{
    std::FILE* f = data_file_.stream();
    io_ = io_kind::unknown;
    if (f == nullptr || fseeko(f, 0, SEEK_SET) != 0)
        return 0;
    std::fwrite(header_.data(), 1, header_.size(), f);
    for (int32_t i = 0; i < field_count_; ++i) {
        // Works on a copy, so the list keeps its bytes. Everything behind the end of the name is
        // zeroed, not just the first space, so no leftover bytes reach the file.
        dbf_field::image d = fields_.field(i).descriptor();
        bool ended = false;
        for (std::size_t k = 0; k < dbf_field::name_size; ++k) {
            ended = ended || d[k] == 0 || d[k] == ' ';
            if (ended)
                d[k] = 0;
        }
        std::fwrite(d.data(), 1, d.size(), f);
    }
    bool done = std::fputc(terminator_, f) != EOF;
    current_record_ = 1;
    if (!done)
        return 0;
    // This is where the stream really stands: 97 for two fields. If the header length says
    // otherwise, position_at sees the difference and seeks before the first record.
    io_position_ = static_cast<int64_t>(header_size) + 32 * static_cast<int64_t>(field_count_) + 1;
    io_ = io_kind::writing;
    return 1;
}

int64_t dbf_table::record_position(int32_t record_number) const
{
    // Records count from 1: with a 97-byte header and a record length of 16, record 3 starts at 97
    // + 2 * 16 = 129. The 64-bit sums keep large tables from overflowing.
    return static_cast<int64_t>(header_length()) + (static_cast<int64_t>(record_number) - 1) * record_length();
}

int16_t dbf_table::go_to_record(int32_t record_number)
{
    std::FILE* f = data_file_.stream();
    int64_t target = record_position(record_number);
    // Set before anything can fail, so after a failed seek the old position is not relied on.
    io_ = io_kind::unknown;
    if (f == nullptr || target < 0 || fseeko(f, static_cast<off_t>(target), SEEK_SET) != 0)
        return 0;
    io_position_ = target;
    io_ = io_kind::positioned;
    current_record_ = record_number;
    return 1;
}

// Makes the stream ready for one record. Reading or writing records in order finds the stream in
// place already and costs no seek.
int16_t dbf_table::position_at(int32_t record_number, io_kind next)
{
    // A stream may switch between reading and writing only after a seek.
    if ((io_ == next || io_ == io_kind::positioned) && io_position_ == record_position(record_number)) {
        current_record_ = record_number;
        return 1;
    }
    return go_to_record(record_number);
}

// Record number 0 means the current record, which moves on by one after each success, so repeated
// calls append in order.
int16_t dbf_table::write_record(const dbf_record& record, int32_t record_number)
{
    if (record_number == 0)
        record_number = current_record_;
    if (!position_at(record_number, io_kind::writing))
        return 0;
    std::FILE* f = data_file_.stream();
    // Stays unknown if the write breaks off midway, which makes the next access seek.
    io_ = io_kind::unknown;
    std::span<const char> bytes = record.bytes();
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        return 0;
    // Counts the bytes really written; should they differ from the table's record length, the next
    // position no longer matches and position_at seeks.
    io_position_ += static_cast<int64_t>(bytes.size());
    io_ = io_kind::writing;
    ++current_record_;
    return 1;
}

// Reads the flag and then the data straight into the record. A short read, as at the end of the
// file, returns 0 but may already have changed the flag and part of the data.
int16_t dbf_table::read_record(dbf_record& record, int32_t record_number)
{
    if (record_number == 0)
        record_number = current_record_;
    if (!position_at(record_number, io_kind::reading))
        return 0;
    std::FILE* f = data_file_.stream();
    io_ = io_kind::unknown;
    uint8_t flag = 0;
    if (std::fread(&flag, 1, 1, f) != 1)
        return 0;
    record.set_deletion_flag(flag);
    if (std::fread(record.data().data(), 1, record.data().size(), f) != record.data().size())
        return 0;
    io_position_ += 1 + static_cast<int64_t>(record.data().size());
    io_ = io_kind::reading;
    ++current_record_;
    return 1;
}

int16_t dbf_table::write_record_count(int32_t count)
{
    std::FILE* f = data_file_.stream();
    io_ = io_kind::unknown;
    uint8_t bytes[4];
    // The header in memory takes the new count first, even if writing it to the file then fails.
    for (int i = 0; i < 4; ++i)
        header_[4 + static_cast<std::size_t>(i)] = bytes[i] =
            static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
    if (f == nullptr || fseeko(f, 4, SEEK_SET) != 0 || std::fwrite(bytes, 1, 4, f) != 4)
        return 0;
    // Flushing also sends out records still in the stream's buffer.
    return std::fflush(f) == 0 ? 1 : 0;
}

int16_t dbf_table::truncate_after_record(int32_t count)
{
    std::FILE* f = data_file_.stream();
    io_ = io_kind::unknown;
    // Buffered bytes must go out before the cut, or a later flush could make the file longer
    // again.
    if (f == nullptr || std::fflush(f) != 0)
        return 0;
    // The cut falls where the record after the last would start, so anything behind the records
    // goes too, an end mark included.
    return ftruncate(fileno(f), static_cast<off_t>(record_position(count + 1))) == 0 ? 1 : 0;
}

namespace {

// A field name for a message: bytes that a terminal would act on are shown
// as \xHH, so a header of junk cannot garble the screen.
std::string printable(std::string_view name)
{
    std::string out;
    for (char c : name) {
        auto b = static_cast<unsigned char>(c);
        // The backslash is escaped as well, so a shown \x1B can only stand for the byte.
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out.push_back(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

} // namespace

// Gives the first reason why records cannot be placed by this header, or nothing. An empty file
// passes the size checks, so a new table can be built in it.
std::optional<std::string> dbf_table::layout_problem() const
{
    // A header cut short would be overwritten by records, and one that
    // builds from nothing would write over what the file still holds.
    if (size_read_ > 0 && size_read_ < static_cast<int64_t>(header_size))
        return "the file of " + std::to_string(size_read_) + " bytes ends inside the " +
               std::to_string(header_size) + "-byte header";
    if (size_read_ > 0 && size_read_ < header_length())
        return "the file of " + std::to_string(size_read_) + " bytes ends inside its " +
               std::to_string(header_length()) + "-byte header";
    if (descriptors_cut_)
        return "the header length " + std::to_string(header_length()) +
               " ends before the terminator of the field descriptors";
    // Fields lie at the running sums of their lengths, so the first one
    // past the record shows a record length too small for the fields.
    int64_t data_length = static_cast<int64_t>(record_length()) - 1;
    // A record length of 11 leaves 10 data bytes, so a field at 8 of length 3 ends at 11 and is
    // reported.
    for (int32_t i = 0; i < field_count_; ++i) {
        const dbf_field& f = fields_.field(i);
        if (static_cast<int64_t>(f.displacement()) + f.length() > data_length)
            return "field " + printable(f.name_text()) + " reaches past the record length of " +
                   std::to_string(record_length());
    }
    // Two fields need at least 32 + 64 + 1 = 97 bytes; a longer header is accepted.
    if (header_length() < header_size + 32 * static_cast<int64_t>(field_count_) + 1)
        return "the header length " + std::to_string(header_length()) + " is too small for the fields";
    return std::nullopt;
}

std::optional<std::string> dbf_table::unblankable_field() const
{
    // Text, numbers, dates, logicals and memo block numbers read a field of
    // spaces as empty; binary types (integers, doubles, times...) do not.
    constexpr std::string_view blankable = "CNFDLM";
    for (int32_t i = 0; i < field_count_; ++i) {
        const dbf_field& f = fields_.field(i);
        // Letter case counts: a type of small c is reported too.
        if (blankable.find(f.type()) == std::string_view::npos)
            return "field " + printable(f.name_text()) + " has type " +
                   printable(std::string_view(&f.type_byte(), 1));
    }
    return std::nullopt;
}

int16_t dbf_table::write_language_driver(uint8_t driver)
{
    std::FILE* f = data_file_.stream();
    io_ = io_kind::unknown;
    header_[language_driver_offset] = driver;
    // Changes this one byte in place; the stream now stands inside the header, which is why the
    // position was marked unknown.
    if (f == nullptr || fseeko(f, language_driver_offset, SEEK_SET) != 0 || std::fputc(driver, f) == EOF)
        return 0;
    return 1;
}
