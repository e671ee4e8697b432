#pragma once

// The modem's command set: the command texts, the write commands made from
// each setting's row, the acknowledgement rule and the value extraction from
// query replies. Plain Qt Core, so a headless tool can speak to the modem
// too.

#include "rules/settings.h"

#include <QByteArray>
#include <QString>

namespace cmd
{

// Each setting's query and write command are in rules/settings.h.
inline constexpr char Clear[] = "AT+CLEAR";
inline constexpr char Config[] = "AT+CONFIG?";

// The word by which the presence poll recognises the modem's report.
inline constexpr char Banner[] = "CONFIGURACOES";

// A setting's value as the form holds it: the position of a choice's
// selected entry (-1 for none), or a field's text.
struct FormValue {
    int entry = -1;
    QString text = {};
};

// The setting's complete write command: its write text and the argument its
// row makes of the form's value (the choice's wire value, or the field's
// text, trimmed where the row says so).
QByteArray WriteCommand(settings::Setting setting, const FormValue &value);

// The value a query's reply holds for the setting, taken out as its row says.
QString ReplyValue(settings::Setting setting, const QString &replyText);
// The whole value the reply holds, whatever the setting's width: all of it
// but the reply's two closing characters, trimmed where the row says. Unlike
// the window's fixed-width pieces, a modem that reports more, less or
// something else than was written cannot pass for it.
QString WholeReplyValue(settings::Setting setting, const QString &replyText);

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
