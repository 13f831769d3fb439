/*
 * Runs units on worker threads that share one counter, and hands the outcomes back through a
 * queue. Each worker claims the next index, executes that folder's unit and queues the result
 * under the lock. The calling thread takes one result per unit, passes it to the callback, and
 * joins the workers at the end.
 */
#include "linkprep/local_engine.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "linkprep/unit_execution.h"
#include "support/ending_signals.h"

namespace {

struct ended {
    std::size_t index;
    unit_outcome outcome;
    bool executed;
    bool usable;
};

// The ending signals reach the calling thread alone, whose handler ends
// the units' programs.
void hold_ending_signals_in_this_thread()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : ending_signals)
        sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

} // namespace

bool execute_locally(const std::vector<std::string>& folders, unsigned jobs, const unit_finished& finished)
{
    const std::size_t total = folders.size();
    if (total == 0)
        return true;
    child_groups_ended_on_signal ending;
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::condition_variable one_ended;
    std::deque<ended> done;
    auto work = [&] {
        // The atomic increment gives each index to one worker only. Every claimed index queues one
        // entry, usable or not, and the collecting loop counts on that to reach total.
        for (std::size_t i = next++; i < total; i = next++) {
            ended e{i, {}, false, false};
            e.usable = execute_unit(folders[i], e.outcome, e.executed);
            std::lock_guard<std::mutex> guard(lock);
            done.push_back(std::move(e));
            one_ended.notify_one();
        }
    };
    // At least one thread and no more than there are units: 0 jobs become 1, and 8 jobs for 3
    // units become 3.
    jobs = static_cast<unsigned>(std::min<std::size_t>(std::max(1u, jobs), total));
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < jobs; ++w) {
        try {
            workers.emplace_back([&] {
                hold_ending_signals_in_this_thread();
                work();
            });
        } catch (const std::system_error&) {
            break; // fewer threads than asked for: the others share the work
        }
    }
    // With no thread started, the calling thread executes every unit first, and the callbacks
    // follow from the filled queue.
    if (workers.empty())
        work();
    bool all_usable = true;
    // Messages come from this thread alone, as each unit ends.
    for (std::size_t count = 0; count < total; ++count) {
        ended e;
        {
            std::unique_lock<std::mutex> guard(lock);
            one_ended.wait(guard, [&] { return !done.empty(); });
            e = std::move(done.front());
            done.pop_front();
        }
        all_usable = all_usable && e.usable;
        // Called with the lock released, so a slow callback does not keep workers from queueing.
        finished(e.index, e.outcome, e.executed);
    }
    for (std::thread& w : workers)
        w.join();
    return all_usable;
}
