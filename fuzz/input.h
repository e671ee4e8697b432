#pragma once

// The fuzzer's bytes as the texts the program meets: one character per byte
// (a reply, a field written from a reply), and as UTF-16 (what the operator
// can type, any character at all).

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fuzzinput
{

inline std::vector<QString> Texts(const std::uint8_t *data, std::size_t size)
{
    std::vector<QString> texts;
    texts.push_back(QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size)));
    std::u16string wide(size / 2, u'\0');
    if (!wide.empty())
        std::memcpy(wide.data(), data, wide.size() * sizeof(char16_t));
    texts.push_back(QString::fromStdU16String(wide));
    return texts;
}

inline std::u16string Plain(const QString &text)
{
    return text.toStdU16String();
}

} // namespace fuzzinput
