/*
 * Keeps owned elements in a vector, but lets it fill only up to a separate limit, capacity_, which
 * rises in steps of grow_by_. add() calls enlarge() when the count reaches that limit, and
 * enlarge() calls reserve_room() before raising it, so capacity_ never exceeds the storage really
 * reserved. When memory runs short, the step is halved until it fits or reaches zero. load() and
 * save() leave the format of an element to its own input() and output().
 */
#include "support/dcarray.h"
#include "support/ascii.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>
#include <string>

#include "support/error_reporter.h"
#include "support/file_handle.h"

namespace {

} // namespace

// Halves the size until a reservation succeeds: 1000 is followed by 500, then 250. The size that
// fits also becomes the growth step. A size of zero or less skips the loop and is reported as out
// of memory.
dcarray::dcarray(int32_t size)
{
    capacity_ = size;
    while (capacity_ > 0) {
        try {
            items_.reserve(static_cast<std::size_t>(capacity_));
            grow_by_ = capacity_;
            break;
        } catch (const std::bad_alloc&) {
            capacity_ /= 2;
        } catch (const std::length_error&) {
            capacity_ /= 2;
        }
    }
    if (capacity_ <= 0) {
        capacity_ = 0;
        grow_by_ = 0;
        reporter.report(report_code::out_of_memory, "Out of memory in dcarray::dcarray()");
    }
}

dcarray::~dcarray()
{
    clear();
}

void dcarray::clear()
{
    items_.clear();
}

// The capacity grows by `grow_by` as the array's users see it, but the
// storage beneath grows by half again at least, so that filling an array of
// a million elements in steps of four does not copy it a quarter million
// times.
void dcarray::reserve_room(std::size_t wanted)
{
    if (wanted <= items_.capacity())
        return;
    std::size_t ample = std::max(wanted, items_.capacity() + items_.capacity() / 2);
    try {
        items_.reserve(ample);
    } catch (const std::bad_alloc&) {
        // The extra half is optional. A failure here goes on to enlarge(), which tries a smaller
        // step.
        items_.reserve(wanted);
    } catch (const std::length_error&) {
        items_.reserve(wanted);
    }
}

// With capacity 8 and step 4 it tries 12, then 10, then 9. A halved step stays halved for later
// calls, and a step of zero makes later calls fail at once.
bool dcarray::enlarge()
{
    while (grow_by_ > 0) {
        // Grow in 64 bits so that a large array never wraps its capacity.
        int64_t wanted = static_cast<int64_t>(capacity_) + grow_by_;
        if (wanted > INT32_MAX)
            wanted = INT32_MAX;
        if (wanted <= capacity_) {
            grow_by_ = 0;
            break;
        }
        try {
            reserve_room(static_cast<std::size_t>(wanted));
            capacity_ = static_cast<int32_t>(wanted);
            return true;
        } catch (const std::bad_alloc&) {
            grow_by_ /= 2;
        } catch (const std::length_error&) {
            grow_by_ /= 2;
        }
    }
    reporter.report(report_code::out_of_memory, nullptr);
    return false;
}

int16_t dcarray::add(std::unique_ptr<item> element)
{
    if (count() >= capacity_ && !enlarge())
        return 0;
    // Room is already reserved, so this push does not reallocate.
    items_.push_back(std::move(element));
    return 1;
}

bool dcarray::names_match(std::string_view a, std::string_view b) const
{
    if (case_sensitive_)
        return a == b;
    return equal_ignoring_case(a, b);
}

int32_t dcarray::find(std::string_view name)
{
    for (int32_t i = 0; i < count(); ++i) {
        const item* e = element(i);
        if (e == nullptr)
            continue;
        // Elements without a name are never found.
        auto n = e->name();
        if (n && names_match(*n, name))
            return i;
    }
    return -1;
}

void dcarray::release_all(std::vector<std::unique_ptr<item>>& into)
{
    into.insert(into.end(), std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
    items_.clear();
}

int16_t dcarray::remove(int32_t i)
{
    if (i < 0 || i >= count())
        return 0;
    items_.erase(items_.begin() + i);
    return 1;
}

// Shifts kept elements down: with element 1 of A B C marked, C moves to slot 1, which destroys B,
// and the emptied last slot is cut off. Elements beyond the end of `marked` are kept.
int32_t dcarray::remove_marked(const std::vector<bool>& marked)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i < marked.size() && marked[i])
            continue;
        if (kept != i)
            items_[kept] = std::move(items_[i]);
        ++kept;
    }
    const auto removed = static_cast<int32_t>(items_.size() - kept);
    items_.resize(kept);
    return removed;
}

int16_t dcarray::move_to_front(int32_t i)
{
    if (i < 0 || i >= count())
        return 0;
    // With i = 2, A B C D becomes C A B D.
    std::rotate(items_.begin(), items_.begin() + i, items_.begin() + i + 1);
    return 1;
}

int16_t dcarray::move_to_back(int32_t i)
{
    if (i < 0 || i >= count())
        return 0;
    std::rotate(items_.begin() + i, items_.begin() + i + 1, items_.end());
    return 1;
}

int32_t dcarray::load(file_handle& file)
{
    if (!file.is_open()) {
        reporter.report(report_code::file_error, "%s is not correctly opened in load()\n", file.name_text());
        return 0;
    }
    for (;;) {
        std::unique_ptr<item> e = create_element();
        // A normal end gives the count, including elements held before the call. A read error
        // gives 0, though elements already added stay.
        if (!e || e->input(file) == 0)
            return file.read_failed() ? 0 : count();
        if (!add(std::move(e)))
            return count();
        // Any nonzero last code stops the load, even one set before it began.
        if (reporter.last_code() != 0)
            return 0;
    }
}

int16_t dcarray::save(file_handle& file)
{
    if (!file.is_open()) {
        reporter.report(report_code::file_error, "%s is not correctly opened in dcarray.save()\n",
                        file.name_text());
        return 0;
    }
    for (const auto& e : items_)
        if (e && e->output(file) == 0)
            return 0;
    return 1;
}
