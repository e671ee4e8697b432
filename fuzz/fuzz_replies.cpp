// Reply parsing over any bytes (zero bytes, 0xFF, text that is not UTF-8).
// The reply is handed over in buffers of exactly its own size, so reading
// past its end stops the run under AddressSanitizer; every value taken out
// is also held against where the rules place it in the reply.

#include "link/transaction.h"
#include "rules/commandset.h"

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "reply parsing: %s\n", what);
    std::abort();
}

// The value's start, counted from 0, as the rules give it: two past the
// first ": ", or the second character when there is none.
std::size_t ValueStart(const std::string &reply)
{
    const std::size_t separator = reply.find(": ");
    return separator == std::string::npos ? 1 : separator + 2;
}

std::string Fixed(const std::string &reply, int width)
{
    const std::size_t start = ValueStart(reply);
    if (start >= reply.size() || width <= 0)
        return {};
    return reply.substr(start, std::size_t(width));
}

std::string TrimmedControls(const std::string &text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= 32)
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32)
        --last;
    return text.substr(first, last - first);
}

std::string Server(const std::string &reply)
{
    const std::size_t start = ValueStart(reply);
    if (start >= reply.size() || reply.size() - start < 2)
        return {};
    return reply.substr(start, reply.size() - start - 2);
}

bool Same(const QString &text, const std::string &expected)
{
    return text == QString::fromLatin1(expected.data(), qsizetype(expected.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    const std::string reply(bytes, size);

    // The fuzzer's own buffer is exactly the reply's size.
    const QByteArray raw = QByteArray::fromRawData(bytes, qsizetype(size));
    const bool endsWithOk = size >= 4 && reply[size - 4] == 'O' && reply[size - 3] == 'K';
    if (cmd::EndsWithOk(raw) != endsWithOk)
        Fail("the transaction's success test");

    const QString copied = ReplyText(raw);
    if (copied.size() != qsizetype(size))
        Fail("reply text length");
    for (std::size_t i = 0; i < size; ++i) {
        if (copied.at(qsizetype(i)).unicode() != static_cast<unsigned char>(reply[i]))
            Fail("reply text character");
    }

    // The same text in a buffer of exactly its length, without the spare
    // room and terminator a QString allocation has.
    const std::unique_ptr<char16_t[]> exact(new char16_t[size ? size : 1]);
    std::memcpy(exact.get(), copied.utf16(), size * sizeof(char16_t));
    const QString text =
        QString::fromRawData(reinterpret_cast<const QChar *>(exact.get()), qsizetype(size));

    if (cmd::IsAcknowledged(text) != (reply.find("OK") != std::string::npos))
        Fail("acknowledgement");
    if (cmd::HasBanner(text) != (reply.find(cmd::Banner) != std::string::npos))
        Fail("banner");
    for (const int width : {-1, 0, 1, 2, 5, 64}) {
        if (!Same(cmd::ExtractFixed(text, width), Fixed(reply, width)))
            Fail("fixed-width value");
    }
    if (!Same(cmd::ExtractPort(text), TrimmedControls(Fixed(reply, 5))))
        Fail("port value");
    if (!Same(cmd::ExtractServer(text), Server(reply)))
        Fail("server value");
    return 0;
}
