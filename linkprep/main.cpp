#include "linkprep/run.h"
#include "textui/ncurses_toolkit.h"

int main(int argc, char** argv)
{
    return linkprep_main(argc, argv, open_ncurses_toolkit);
}
