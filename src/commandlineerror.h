#pragma once

// The command-line parser's complaint in the programs' language (Qt words
// it in English), shared by every program that reads options.

#include <QCommandLineParser>
#include <QString>

inline QString CommandLineError(const QCommandLineParser &parser)
{
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().first();
        return QStringLiteral("opção desconhecida: ") +
               (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    }
    // "Missing value after '--timeout'." or "Unexpected value after
    // '--json'.": the option is the quoted part.
    const QString text = parser.errorText();
    const QString option = text.section(QLatin1Char('\''), 1, 1);
    if (text.startsWith(QStringLiteral("Missing value")))
        return QStringLiteral("falta o valor de ") + option;
    if (text.startsWith(QStringLiteral("Unexpected value")))
        return option + QStringLiteral(" não recebe valor");
    return QStringLiteral("linha de comando inválida: ") + text;
}
