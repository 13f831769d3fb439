#include "pedtable/pedtable_main.h"

int main(int argc, char** argv)
{
    return pedtable_main(argc, argv);
}
