/*
 * A shared counter hands out the indexes one at a time to the helpers and to the calling thread,
 * which runs the same loop, and all helpers are joined before an exception from a body is
 * rethrown.
 */
#include "support/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

void parallel_for(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& body)
{
    std::atomic<std::size_t> next{0};
    std::exception_ptr failed;
    std::mutex lock;
    auto work = [&] {
        try {
            for (std::size_t i = next++; i < count; i = next++)
                body(i);
        } catch (...) {
            std::lock_guard<std::mutex> guard(lock);
            if (!failed)
                failed = std::current_exception();
            // Moves the counter to the end, so the other threads finish the item they hold and
            // draw no more.
            next = count;
        }
    };
    std::vector<std::thread> helpers;
    // The caller is one of them: 4 threads for 3 items start two helpers.
    const std::size_t wanted = std::min<std::size_t>(std::max(1u, threads), count);
    for (std::size_t t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& h : helpers)
        h.join();
    if (failed)
        std::rethrow_exception(failed);
}
