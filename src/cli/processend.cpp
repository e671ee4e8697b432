#include "cli/processend.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace cli
{

void EndProcess(int exitCode)
{
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef Q_OS_WIN
    // Every port is closed and every job's thread has ended by now; the
    // files the tool writes are its standard streams, flushed above.
    ::TerminateProcess(::GetCurrentProcess(), UINT(exitCode));
#endif
    std::exit(exitCode);
}

} // namespace cli
