#include "corvellaversion.h"
#include "shell/app.h"
#include "link/systemports.h"

int main(int argc, char **argv)
{
    // For packaging and support only; the window itself reads no command line.
    if (AnswerVersionRequest(argc, argv, "corvella"))
        return 0;
    return RunCorvella(argc, argv, SystemSerialPorts);
}
