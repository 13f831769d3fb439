#include "pedtable/person_source.h"

std::unique_ptr<person_source> make_person_source(int16_t)
{
    return nullptr;
}
