#include "cli/terminal.h"

#include "text/localetext.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <io.h>
#include <qt_windows.h>
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace cli
{

#ifdef Q_OS_WIN

namespace
{

// Lets a console interpret escape sequences; nothing happens when the
// handle is a pipe or a file, or the console is too old to know them.
void EnableEscapes(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode))
        SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

} // namespace

void SetUpConsole()
{
    // The program's texts are Portuguese; the console's own code page (850
    // or 437) would show their accents as other characters.
    SetConsoleOutputCP(CP_UTF8);
    EnableEscapes(STD_OUTPUT_HANDLE);
    EnableEscapes(STD_ERROR_HANDLE);
}

QByteArray Encoded(const QString &text)
{
    return text.toUtf8();
}

bool IsTerminal(std::FILE *stream)
{
    return _isatty(_fileno(stream)) != 0;
}

#else

void SetUpConsole() {}

QByteArray Encoded(const QString &text)
{
    return ToLocale(text);
}

bool IsTerminal(std::FILE *stream)
{
    return ::isatty(::fileno(stream)) != 0;
}

#endif

bool UseColour(std::FILE *stream)
{
    return IsTerminal(stream) && qEnvironmentVariableIsEmpty("NO_COLOR");
}

TerminalSize SizeOf(std::FILE *stream)
{
    TerminalSize size;
#ifdef Q_OS_WIN
    CONSOLE_SCREEN_BUFFER_INFO info;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (::GetConsoleScreenBufferInfo(handle, &info)) {
        size.columns = info.srWindow.Right - info.srWindow.Left + 1;
        size.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    }
#else
    winsize ws = {};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &ws) == 0) {
        size.columns = ws.ws_col;
        size.rows = ws.ws_row;
    }
#endif
    return size;
}

} // namespace cli
