#pragma once

// The lines typed or scanned on the program's standard input while it runs:
// a barcode scanner types a unit's label and Enter, or the operator types
// it. Each whole line is handed over by line() on the thread that made the
// reader, without ever blocking its event loop; a standard input that is
// at its end, closed or not readable gives no line and no error. How the
// system is read is one file per platform: typedlines_posix.cpp (a notifier
// on the descriptor), typedlines_windows.cpp (a thread of its own for the
// console or pipe).

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace cli
{

// Cuts text as it comes into lines, at "\n" (a "\r" before it, as from a
// Windows pipe, is no part of the line). A line longer than kTypedLineLimit
// is kept to its first kTypedLineLimit characters (the rest, up to its end,
// is dropped), so that a stream with no new line cannot fill the memory.
inline constexpr qsizetype kTypedLineLimit = 1024;
class LineCutter
{
public:
    // The whole lines that text completes.
    QStringList take(const QString &text);
    // The last line, at the end of the input, if it had any text.
    QStringList end();

private:
    QString m_line;
    bool m_dropping = false;
};

class TypedLines : public QObject
{
    Q_OBJECT
public:
    explicit TypedLines(QObject *parent = nullptr);
    ~TypedLines() override;

    // Begins reading standard input.
    void start();

signals:
    void line(const QString &text);

private:
    // Text read, from the platform's part, on this object's thread.
    void received(const QString &text);
    // The input is over: its last line, if any.
    void ended();

    LineCutter m_cutter;
    struct Platform;
    std::unique_ptr<Platform> m_platform;
};

} // namespace cli
