#pragma once

// The modem's command set: the command texts, the arguments the program
// appends, the acknowledgement rule and the value extraction from query
// replies. Plain Qt Core, so a headless tool can speak to the modem too.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace cmd
{

// Each setting's query and write command are in rules/settings.h.
inline constexpr char Clear[] = "AT+CLEAR";
inline constexpr char Config[] = "AT+CONFIG?";

// The word by which the presence poll recognises the modem's report.
inline constexpr char Banner[] = "CONFIGURACOES";

// The seven operators, in list order; the wire number is the position + 1.
QStringList OperatorNames();

// The argument builders. Each returns the complete command text: the
// setting's write command and its argument.
QByteArray DnsCommand(int dnsItemIndex);            // the write command + index
QByteArray ServCommand(const QString &serverText);  // untrimmed
QByteArray PortCommand(const QString &portText);    // blanks and controls trimmed
QByteArray OperCommand(int operatorListIndex);      // index + 1; -1 (none) gives "0"
QByteArray InicCommand(bool disabledSelected);      // "D" or "H"
QByteArray OcCommand(const QString &idleText);      // trimmed
QByteArray SinalCommand(const QString &signalText); // untrimmed

// Leading and trailing characters with codes up to 32 removed.
QString TrimControls(const QString &text);

// A sequence's success rule: "OK", case-sensitive, anywhere in the reply.
bool IsAcknowledged(const QString &replyText);

// The transaction's own success test on the raw reply: at least four bytes,
// "O" and "K" fourth and third from the end.
bool EndsWithOk(const QByteArray &reply);

// Value extraction from a query reply. The value starts after the first ": "
// (at the reply's second character when there is none).
QString ExtractFixed(const QString &replyText, int width); // untrimmed
QString ExtractPort(const QString &replyText);             // 5 characters, trimmed
QString ExtractServer(const QString &replyText);           // rest less the last two

// True when the reply text holds the modem's banner, case-sensitive.
bool HasBanner(const QString &replyText);

} // namespace cmd
