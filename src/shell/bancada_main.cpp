/*
 * Passes the command line to RunBancada and exits with its result.
 */
#include "shell/bancadawindow.h"

int main(int argc, char **argv)
{
    return RunBancada(argc, argv);
}
