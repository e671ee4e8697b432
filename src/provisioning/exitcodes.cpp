#include "provisioning/exitcodes.h"

#include <iterator>

namespace cli
{

namespace
{

// One row per code from 0 to LastPlainCode, in their order. No port's job
// ends with a usage error or lost output (the run as a whole does), so a
// table of ports shows those as unexpected.
constexpr ExitCodeWords kExitCodeRows[] = {
    {Success, "ok", u"ok"},
    {Unexpected, "error", u"erro inesperado"},
    {UsageError, "usage_error", u"erro inesperado"},
    {InvalidValue, "invalid_value", u"valor inválido"},
    {PortUnavailable, "port_unavailable", u"porta indisponível"},
    {NoAnswer, "no_answer", u"sem resposta"},
    {Refused, "refused", u"comando recusado"},
    {Mismatch, "mismatch", u"divergência"},
    {PartialWrite, "partial_write", u"gravado em parte"},
    {OutputLost, "error", u"erro inesperado"},
};

constexpr ExitCodeWords kInterruptedRow = {InterruptedBase, "interrupted", u"interrompido"};

constexpr bool RowsInCodeOrder()
{
    for (int i = 0; i < int(std::size(kExitCodeRows)); ++i)
        if (kExitCodeRows[i].code != i)
            return false;
    return true;
}

static_assert(std::size(kExitCodeRows) == LastPlainCode + 1, "every exit code needs its row");
static_assert(RowsInCodeOrder(), "the rows follow the codes, one per code");

} // namespace

const ExitCodeWords &WordsForCode(int code)
{
    if (code >= 0 && code <= LastPlainCode)
        return kExitCodeRows[code];
    if (IsInterrupted(code))
        return kInterruptedRow;
    return kExitCodeRows[Unexpected];
}

QString ResultName(int code)
{
    return QString::fromLatin1(WordsForCode(code).name);
}

QString ResultText(int code)
{
    return QString::fromUtf16(WordsForCode(code).text);
}

} // namespace cli
