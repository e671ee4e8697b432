#pragma once

// Another program with a serial device open that takes no lock and reads
// every byte it can, without pause, until it is destroyed: it nearly always
// takes the bytes before the program under test does.

#include <QFile>
#include <QString>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

class OtherReader
{
public:
    explicit OtherReader(const QString &device)
        : m_fd(::open(QFile::encodeName(device).constData(),
                      O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
        if (m_fd >= 0)
            m_thread = std::thread([this] {
                char buffer[256];
                while (!m_stop)
                    [[maybe_unused]] const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            });
    }
    ~OtherReader()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OtherReader(const OtherReader &) = delete;
    OtherReader &operator=(const OtherReader &) = delete;

    bool isOpen() const { return m_fd >= 0; }

private:
    const int m_fd;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
