#include "pedtable/column_sampling.h"

#include <sys/stat.h>

#include "pedtable/person_source.h"

int64_t regular_size(std::FILE* stream)
{
    struct stat st {};
    if (fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

// Pedigree numbers mostly grow through a file, so its end tends to hold the
// longest identifiers. Only persons the input really holds are taken, so
// the guess never exceeds what the whole input needs.
table_plan sample_plan(std::FILE* stream, int16_t layout, int64_t size)
{
    constexpr int32_t first_persons = 1000;
    constexpr int64_t last_stretch = int64_t{1} << 18;
    table_plan plan;
    bool is_person = false;
    if (auto head = make_person_source(stream, layout)) {
        for (int32_t n = 0; n < first_persons && head->next_quietly(is_person) && is_person; ++n)
            plan.take(*head);
    }
    if (size > last_stretch && fseeko(stream, static_cast<off_t>(size - last_stretch), SEEK_SET) == 0) {
        if (auto tail = make_person_source(stream, layout)) {
            tail->skip_line();
            while (tail->next_quietly(is_person))
                if (is_person)
                    plan.take(*tail);
        }
    }
    return plan;
}
