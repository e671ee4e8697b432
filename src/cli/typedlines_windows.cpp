// Standard input on Windows: a console cannot be waited on as a descriptor
// is, so a thread of its own reads it (ReadConsoleW, in UTF-16, where it is
// a console; ReadFile, in UTF-8, where it is a pipe or a file) and hands
// each piece to the reader's thread by a queued call. The thread is never
// waited for: it may sit in a read the user never ends, and the program's
// end takes it. Once the reader is gone, what the thread reads is dropped.

#include "cli/typedlines.h"

#include <QMetaObject>
#include <QStringDecoder>

#include <mutex>
#include <thread>
#include <windows.h>

namespace cli
{

namespace
{

// What the reading thread and the reader share: the reader while it is
// there, under the lock.
struct Shared {
    std::mutex lock;
    TypedLines *reader = nullptr;
};

} // namespace

struct TypedLines::Platform {
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    bool started = false;
};

TypedLines::TypedLines(QObject *parent) : QObject(parent), m_platform(std::make_unique<Platform>())
{
    m_platform->shared->reader = this;
}

TypedLines::~TypedLines()
{
    const std::lock_guard<std::mutex> held(m_platform->shared->lock);
    m_platform->shared->reader = nullptr;
}

void TypedLines::start()
{
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (m_platform->started || input == nullptr || input == INVALID_HANDLE_VALUE)
        return;
    m_platform->started = true;
    std::thread([shared = m_platform->shared, input] {
        // Hands text over, or says the input is over (done).
        const auto hand = [&shared](const QString &text, bool done) {
            const std::lock_guard<std::mutex> held(shared->lock);
            TypedLines *reader = shared->reader;
            if (!reader)
                return false;
            QMetaObject::invokeMethod(
                reader,
                [reader, text, done] {
                    if (done)
                        reader->ended();
                    else
                        reader->received(text);
                },
                Qt::QueuedConnection);
            return true;
        };
        DWORD mode = 0;
        if (::GetConsoleMode(input, &mode)) {
            wchar_t characters[1024];
            for (;;) {
                DWORD got = 0;
                if (!::ReadConsoleW(input, characters, DWORD(std::size(characters)), &got,
                                    nullptr)) {
                    // Ctrl+C cuts a console read short: the shift's end,
                    // while its writes go on, still takes labels.
                    if (::GetLastError() == ERROR_OPERATION_ABORTED)
                        continue;
                    break;
                }
                if (got == 0)
                    continue;
                if (!hand(QString::fromWCharArray(characters, int(got)), false))
                    return;
            }
        } else {
            QStringDecoder decoder(QStringDecoder::Utf8);
            char bytes[4096];
            DWORD got = 0;
            while (::ReadFile(input, bytes, DWORD(sizeof bytes), &got, nullptr) && got > 0)
                if (!hand(decoder.decode(QByteArrayView(bytes, qsizetype(got))), false))
                    return;
        }
        hand(QString(), true);
    }).detach();
}

} // namespace cli
