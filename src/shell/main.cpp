#include "shell/app.h"
#include "link/systemports.h"

int main(int argc, char **argv)
{
    return RunCorvella(argc, argv, SystemSerialPorts);
}
