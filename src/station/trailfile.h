#pragma once

// The bench's trail on disk: a regular file, opened (or made) before the
// first modem, to which each record is appended whole and synced. A crash
// or a full disk can leave at most the last line torn: a write the system
// cut short is taken back, so the next record never starts after half of
// one.

#include <QByteArray>
#include <QString>

namespace cli
{

class TrailFile
{
public:
    TrailFile() = default;
    ~TrailFile();
    TrailFile(const TrailFile &) = delete;
    TrailFile &operator=(const TrailFile &) = delete;

    // Opens the file at path for appending, making it and its folder when
    // missing. Anything but a regular file (a folder, a device, a FIFO, a
    // link that leads nowhere, a path under a file, a read-only file
    // system) is refused: the words why, or an empty string.
    QString open(const QString &path);

    struct Appended {
        // What went wrong, in words; empty when the line is on the disk.
        QString error;
        // The file at the path was no longer the one opened (renamed or
        // deleted during the run): a new one was made there, and this says
        // so.
        QString note;
    };
    // Appends bytes (one line, new line included) with one write, then has
    // the system put them on the disk. When the file does not end with a new
    // line (a crash's torn line), a new line goes first.
    Appended append(const QByteArray &bytes);

private:
    bool isOpen() const;
    // The file at the path is the one open.
    bool stillAtPath() const;
    // The record's one write and sync: the words for what went wrong, or
    // an empty string.
    QString writeRecord(const QByteArray &bytes);
    void close();

    QString m_path;
#ifdef Q_OS_WIN
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

} // namespace cli
