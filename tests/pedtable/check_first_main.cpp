// pedtable as it was before the one-pass creation of tables: every line is
// checked before a created table is written. The creation test compares
// the real program against it.
#include "pedtable/convert.h"
#include "pedtable/pedtable_main.h"

int main(int argc, char** argv)
{
    return pedtable_main(argc, argv, table_creation_kind::check_first);
}
