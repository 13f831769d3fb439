/*
 * Creates empty descriptors for the list, or null without memory.
 */
#include "dbase/dbf_field_list.h"

#include <new>

std::unique_ptr<item> dbf_field_list::create_element()
{
    return std::unique_ptr<item>(new (std::nothrow) dbf_field());
}
