#include "shell/app.h"
#include "supervision/portlist.h"

int main(int argc, char **argv)
{
    return RunCorvella(argc, argv, SystemSerialPorts);
}
