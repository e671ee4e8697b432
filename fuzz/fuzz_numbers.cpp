// The strict number conversion against the rule written out apart from it,
// over any text; and the byte test built on it.

#include "input.h"
#include "reference.h"
#include "rules/numbers.h"

#include <cstdio>
#include <cstdlib>

namespace
{

void Check(const QString &text)
{
    const std::optional<qint32> program = StrToIntStrict(text);
    const std::optional<std::int32_t> expected = reference::Convert(fuzzinput::Plain(text));
    if (program.has_value() != expected.has_value() || (program && *program != *expected)) {
        std::fprintf(stderr, "conversion of \"%s\": program %s%d, rule %s%d\n", qPrintable(text),
                     program ? "" : "fails ", program.value_or(0), expected ? "" : "fails ",
                     expected.value_or(0));
        std::abort();
    }
    const bool byte = expected && *expected >= 0 && *expected <= 255;
    if (IsByteValue(text) != byte) {
        std::fprintf(stderr, "byte test of \"%s\" disagrees with the rule\n", qPrintable(text));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    for (const QString &text : fuzzinput::Texts(data, size))
        Check(text);
    return 0;
}
