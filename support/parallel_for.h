#pragma once
// Work that splits into independent items, done on a few threads: each
// index from 0 to count - 1 is given to `body` once. With fewer threads to
// be had than asked for, the ones there are share the work; the first
// exception that a body throws is thrown again once all have ended.

#include <cstddef>
#include <functional>

void parallel_for(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& body);
