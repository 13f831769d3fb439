#pragma once
// Where the toolkit sends its out-of-memory messages. The default hands
// them to the program's error reporter; a program may install its own.

#include "support/error_reporter.h"

using out_of_memory_handler = void (*)(const char* operation);

inline void report_out_of_memory(const char* operation)
{
    reporter.report(report_code::out_of_memory, "Out of memory in %s", operation);
}

inline out_of_memory_handler& current_out_of_memory_handler()
{
    static out_of_memory_handler handler = report_out_of_memory;
    return handler;
}

// Installs `handler` (the reporter's when null); returns the previous one.
inline out_of_memory_handler set_out_of_memory_handler(out_of_memory_handler handler)
{
    out_of_memory_handler previous = current_out_of_memory_handler();
    current_out_of_memory_handler() = handler ? handler : report_out_of_memory;
    return previous;
}

inline void out_of_memory(const char* operation)
{
    current_out_of_memory_handler()(operation);
}
