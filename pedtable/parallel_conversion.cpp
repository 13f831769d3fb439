/*
 * Converts or checks a pedigree file on several threads while results come out in input order. The
 * calling thread reads blocks into a ring of slots, workers convert queued slots, and the calling
 * thread passes finished blocks to a function given by fill, check or speculate, then refills
 * their slots. Those three differ in their recipe and in whether that function writes records,
 * gathers the needed columns, or does both. One mutex guards the slot states and counters; a
 * slot's contents belong to the thread that last moved its state.
 */
#include "pedtable/parallel_conversion.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <new>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "dbase/dbf_record.h"
#include "dbase/dbf_table.h"
#include "pedtable/block_conversion.h"
#include "pedtable/block_reader.h"
#include "pedtable/conversion_switches.h"
#include "pedtable/run_warnings.h"
#include "pedtable/table_records.h"

namespace {

// A whole number from `least` to `most` in the variable, or none.
std::optional<long> environment_number(const char* name, long least, long most)
{
    const char* text = std::getenv(name);
    if (text == nullptr)
        return std::nullopt;
    std::string_view s(text);
    long value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars skips no blanks and takes no plus sign, and the end test refuses trailing text,
    // so "", " 4" and "4x" all count as unset, just like a number out of range.
    if (error != std::errc() || end != s.data() + s.size() || value < least || value > most)
        return std::nullopt;
    return value;
}

// Counts the processors in this process's affinity mask, which may be fewer than the machine has.
// hardware_concurrency may return 0 when it cannot tell, hence the floor of 1.
int processors()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// A block's records stay near this size whatever the record length, so
// that the blocks in flight hold a bounded amount of memory; a person line
// takes at least this many bytes.
constexpr std::size_t records_per_block_bytes = std::size_t{2} << 20;
constexpr std::size_t shortest_person_line = 8;
constexpr std::size_t smallest_block = std::size_t{1} << 16;

// Estimates how much input fills 2 MiB of records: with 64-byte records, 2 MiB * 8 / 64 gives 256
// KiB. Records of 32 bytes or less reach the 512 KiB ceiling, those of 256 bytes or more the 64
// KiB floor. A size of 0 means no records are made, and is caught before the division.
std::size_t block_bytes_for(const parallel_settings& settings, std::size_t record_size)
{
    if (settings.block_bytes != 0)
        return settings.block_bytes;
    if (record_size == 0)
        return parallel_settings::largest_block;
    return std::clamp(records_per_block_bytes * shortest_person_line / record_size, smallest_block,
                      parallel_settings::largest_block);
}

} // namespace

parallel_settings parallel_settings::from_environment()
{
    parallel_settings s;
    // A value out of range is ignored rather than clamped: 100 threads falls back to the processor
    // count, at most 8, not to 64.
    if (auto n = environment_number("PEDTABLE_THREADS", 1, most_threads))
        s.threads = static_cast<int>(*n);
    else
        s.threads = std::min(processors(), default_most_threads);
    if (auto n = environment_number("PEDTABLE_BLOCK_BYTES", 1, long{1} << 30))
        s.block_bytes = static_cast<std::size_t>(*n);
    return s;
}

// Blocks read here, converted by the workers (or here, when none is free
// to take the oldest), and handed back here in input order.
class parallel_conversion::pipeline {
public:
    // Two slots per thread let one block wait while another is converted. The recipe is kept by
    // reference, so it must outlive the pipeline.
    pipeline(std::FILE* input, const block_recipe& recipe, int threads, std::size_t block_bytes)
        : reader_(input, block_bytes), recipe_(recipe), slots_(static_cast<std::size_t>(2 * std::max(threads, 1)))
    {
        // The workers start with every signal blocked, so that signals go
        // to this thread, whose mask decides when the program may be ended
        // while it changes files.
        workers_.reserve(static_cast<std::size_t>(std::max(threads, 0)));
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before);
        for (int i = 0; i < threads; ++i) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // Fewer threads; this one converts what none takes.
                break;
            }
        }
        // The workers have inherited the blocked mask by now, so only this thread gets its former
        // mask back.
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    ~pipeline() { stop(); }
    pipeline(const pipeline&) = delete;
    pipeline& operator=(const pipeline&) = delete;

    // Hands every block to `take` in input order while it returns true.
    // The workers have stopped when this returns; the block `take` stopped
    // at stays readable, and is returned (none when all were taken).
    // lines_before() then counts the lines of the blocks before it.
    template <class Take> const converted_block* run(Take take)
    {
        // Fills the whole ring before the first wait, so the workers have blocks to convert while
        // this thread waits for the oldest.
        for (slot& s : slots_)
            if (!publish(s))
                break;
        // Reading published_ without the mutex is fine here, because only this thread changes it.
        // The loop ends once publish has stopped adding blocks and the ones in flight are used up.
        for (std::size_t next = 0; next < published_; ++next) {
            slot& s = slots_[next % slots_.size()];
            wait_for(s);
            // Returning before publish keeps the refused block from being overwritten. The pointer
            // leads into slots_, so it is good only while the pipeline lives.
            if (!take(static_cast<const converted_block&>(s.result))) {
                stop();
                return &s.result;
            }
            lines_before_ += s.result.lines;
            // The slot just emptied is the one the next block number maps to: with 8 slots, block
            // 8 goes into slot 0 after block 0 was taken.
            publish(s);
        }
        stop();
        return nullptr;
    }

    int64_t lines_before() const { return lines_before_; }

private:
    // A slot goes from free to queued, taken, done and back to free. A block that could not be
    // read for lack of memory skips straight to done.
    enum class state : uint8_t { free, queued, taken, done };
    struct slot {
        byte_buffer text;
        int read_error = 0;
        converted_block result;
        state now = state::free;
    };
    // What one thread converts with.
    struct tools {
        explicit tools(const block_recipe& recipe)
        {
            // A checking recipe has no blank record, so `record` stays empty and convert passes a
            // null pointer on. Otherwise each thread gets its own copy to fill.
            if (recipe.blank_record != nullptr)
                record.emplace(*recipe.blank_record);
        }
        std::optional<dbf_record> record;
        ped_line person;
    };

    // Reads the next block into `s` and queues it; false at the end of the
    // input. A lack of memory becomes the block's failure, in its place.
    bool publish(slot& s)
    {
        if (input_done_)
            return false;
        bool read = false;
        bool failed = false;
        try {
            read = reader_.next(s.text);
            s.read_error = reader_.error_number();
        } catch (const std::bad_alloc&) {
            // Setting `read` too makes the failed block count as published, so the failure
            // surfaces only after the blocks before it were taken.
            read = failed = true;
        }
        if (!read) {
            input_done_ = true;
            return false;
        }
        // The state and published_ change under the mutex, so a worker between its test and its
        // sleep cannot miss the new block.
        std::lock_guard lock(mutex_);
        if (failed) {
            s.result = converted_block{};
            s.result.failed = converted_block::failure::memory;
            s.now = state::done;
        } else {
            s.now = state::queued;
        }
        ++published_;
        work_ready_.notify_one();
        return true;
    }

    // Makes sure the block is done, converting it on this thread if no worker has taken it. With
    // no workers at all, every block goes this way. The mutex is released during the conversion so
    // that workers can go on.
    void wait_for(slot& s)
    {
        std::unique_lock lock(mutex_);
        if (s.now == state::queued) {
            s.now = state::taken;
            lock.unlock();
            convert(s, own_tools());
            lock.lock();
            s.now = state::done;
        }
        block_done_.wait(lock, [&] { return s.now == state::done; });
        s.now = state::free;
    }

    // Built only when this thread first has to convert a block, then reused.
    tools& own_tools()
    {
        if (!own_)
            own_.emplace(recipe_);
        return *own_;
    }

    void convert(slot& s, tools& t)
    {
        convert_block(s.text.bytes(), s.read_error, recipe_, t.record ? &*t.record : nullptr, t.person, s.result);
    }

    void work()
    {
        std::optional<tools> mine;
        try {
            mine.emplace(recipe_);
        } catch (const std::bad_alloc&) {
            // A worker without memory for its tools just leaves; the blocks it would have taken
            // fall to the other threads.
            return;
        }
        std::unique_lock lock(mutex_);
        for (;;) {
            work_ready_.wait(lock, [&] { return stopping_ || taken_ < published_; });
            if (stopping_)
                return;
            // taken_ may lag behind the blocks this thread converted itself. With 8 slots, a
            // worker at 1 may find block 9 already in slot 1 and convert it early; when the count
            // reaches 9, the state is no longer queued and the slot is skipped.
            slot& s = slots_[taken_++ % slots_.size()];
            if (s.now != state::queued)
                continue;
            s.now = state::taken;
            lock.unlock();
            convert(s, *mine);
            lock.lock();
            s.now = state::done;
            block_done_.notify_all();
        }
    }

    // Workers finish the block in hand and leave queued ones unconverted. Clearing the list makes
    // a second call harmless, which matters because the destructor calls this again after run.
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_ready_.notify_all();
        for (std::thread& t : workers_)
            t.join();
        workers_.clear();
    }

    block_reader reader_;
    const block_recipe& recipe_;
    // Never resized after construction, since threads hold references to its elements.
    std::vector<slot> slots_;
    std::vector<std::thread> workers_;
    std::optional<tools> own_;
    bool input_done_ = false;
    int64_t lines_before_ = 0;

    // Guards each slot's `now`, published_, taken_ and stopping_.
    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable block_done_;
    // Blocks queued so far, and the next a worker looks at.
    std::size_t published_ = 0;
    std::size_t taken_ = 0;
    bool stopping_ = false;
};

std::unique_ptr<parallel_conversion> parallel_conversion::open(std::FILE* input, std::string input_name,
                                                               int16_t layout, const binary_flags& binary,
                                                               const parallel_settings& settings)
{
    struct stat st {};
    // The null test must come before fileno. The size is that of the whole file, wherever the
    // stream stands; with the default block size, files under 1 MiB are refused.
    if (settings.threads <= 1 || input == nullptr || fstat(fileno(input), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) < settings.least_input())
        return nullptr;
    try {
        return std::make_unique<parallel_conversion>(input, std::move(input_name),
                                                     layout == layout_ppd ? ppd_format : ped_format, binary,
                                                     settings);
    } catch (const std::bad_alloc&) {
        // Too little memory gives the same answer as an unsuitable input: the caller gets none.
        return nullptr;
    }
}

// The format and the binary flags are kept by reference and must outlive this object.
parallel_conversion::parallel_conversion(std::FILE* input, std::string input_name, const ped_line_format& format,
                                         const binary_flags& binary, const parallel_settings& settings)
    : input_(input), input_name_(std::move(input_name)), format_(format), binary_(binary), settings_(settings)
{
}

namespace {

// Writes the first `count` records of the block, and tells `missing` of
// each dropped value right before the record of its person, as the one
// pass does. False when a write failed, with errno set.
bool put_block(const converted_block& b, int32_t count, std::size_t size, table_records& records,
               missing_fields& missing)
{
    const std::span<const char> bytes = b.records.bytes();
    int32_t written = 0;
    // Writes the records from `written` up to `end` in one call. With drops at persons 2 and 4 and
    // a count of 6, records 0-1, 2-3 and 4-5 go out, each drop told in between. A second drop for
    // the same person writes nothing more. This relies on the drops being in person order.
    auto put_up_to = [&](int32_t end) {
        if (end <= written)
            return true;
        const int32_t n = end - written;
        const std::span<const char> part =
            bytes.subspan(static_cast<std::size_t>(written) * size, static_cast<std::size_t>(n) * size);
        written = end;
        return records.put_many(part, n, b.beyond_ascii);
    };
    for (const converted_block::drop& d : b.drops) {
        if (!put_up_to(std::min(d.person, count)))
            return false;
        missing.dropped(d.column);
    }
    return put_up_to(count);
}

} // namespace

parallel_conversion::outcome parallel_conversion::fill(dbf_table& table, table_records& records,
                                                       missing_fields& missing, sex_code_tally& sexes)
{
    const record_columns columns(table);
    const dbf_record blank(table);
    const block_recipe recipe{&format_, &binary_, &columns, &blank};
    const std::size_t size = blank.bytes().size();
    pipeline blocks(input_, recipe, settings_.threads, block_bytes_for(settings_, size));
    outcome o;
    int write_error = 0;
    const converted_block* stopped = blocks.run([&](const converted_block& b) {
        sexes.take(b.sexes);
        if (!put_block(b, b.fitting, size, records, missing)) {
            // Saved at once, because stopping and joining the workers may change errno before the
            // caller reads it.
            write_error = errno;
            o.write_failed = true;
            return false;
        }
        // Persons ahead of a failure in the same block are written and counted before the pass
        // stops.
        o.count += b.fitting;
        return b.failed == converted_block::failure::none;
    });
    if (o.write_failed)
        errno = write_error;
    else if (stopped != nullptr) {
        report_block_failure(*stopped, format_, input_name_, blocks.lines_before());
        o.reported = true;
    }
    return o;
}

parallel_conversion::outcome parallel_conversion::check()
{
    const block_recipe recipe{&format_, &binary_};
    // No records are made, so a size of 0 picks the largest block unless the settings name one.
    pipeline blocks(input_, recipe, settings_.threads, block_bytes_for(settings_, 0));
    outcome o;
    const converted_block* stopped = blocks.run([&](const converted_block& b) {
        o.seen.take(b.plan);
        o.count += b.persons;
        return b.failed == converted_block::failure::none;
    });
    if (stopped != nullptr) {
        report_block_failure(*stopped, format_, input_name_, blocks.lines_before());
        o.reported = true;
    }
    return o;
}

parallel_conversion::outcome parallel_conversion::speculate(dbf_table& table, table_records& records,
                                                            const table_plan& guess, bool writing,
                                                            missing_fields& missing, sex_code_tally& sexes)
{
    const record_columns columns(table);
    const dbf_record blank(table);
    const block_recipe recipe{&format_, &binary_, &columns, &blank, guess};
    const std::size_t size = blank.bytes().size();
    pipeline blocks(input_, recipe, settings_.threads, block_bytes_for(settings_, size));
    outcome o;
    const converted_block* stopped = blocks.run([&](const converted_block& b) {
        if (writing) {
            sexes.take(b.sexes);
            // Once false, this stays false: if 990 of 1000 persons fit, those 990 are written and
            // later blocks only add to the plan. A failed write likewise ends the writing but not
            // the reading, so `seen` still covers the rest of the input.
            writing = put_block(b, b.fitting, size, records, missing) && b.fitting == b.persons;
            o.count += b.fitting;
        }
        o.seen.take(b.plan);
        return b.failed == converted_block::failure::none;
    });
    o.written = writing;
    if (stopped != nullptr) {
        report_block_failure(*stopped, format_, input_name_, blocks.lines_before());
        o.reported = true;
    }
    return o;
}
