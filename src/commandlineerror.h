#pragma once

// The command-line parser's complaint in the programs' language, shared by
// every program that reads options. Qt words its own in English and gives
// no kind of fault with it, so the arguments are gone through again with
// the options the program knows: an option it does not know, one that needs
// a value and has none, one given a value it takes none for.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

namespace commandline
{

// The option named name among options; null when there is none.
inline const QCommandLineOption *OptionNamed(const QList<QCommandLineOption> &options,
                                             const QString &name)
{
    for (const QCommandLineOption &option : options)
        if (option.names().contains(name))
            return &option;
    return nullptr;
}

// The complaint about a value missing or not wanted, or empty. The parser
// reads every argument and keeps the last such fault, so this does too; a
// value-taking option takes the next argument whatever it looks like, and
// "--" ends the options. Short options go in one argument together ("-hv");
// one that takes a value takes the rest of it, or the next argument, and
// without one the whole argument is named.
inline QString ValueFault(const QList<QCommandLineOption> &options, const QStringList &arguments)
{
    QString fault;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--")
            break;
        if (argument.startsWith(QLatin1String("--"))) {
            const qsizetype assign = argument.indexOf(QLatin1Char('='));
            const QString name = argument.mid(2, assign < 0 ? -1 : assign - 2);
            const QCommandLineOption *option = OptionNamed(options, name);
            if (!option)
                continue;
            const bool takesValue = !option->valueName().isEmpty();
            if (takesValue && assign < 0) {
                if (i + 1 < arguments.size())
                    ++i;
                else
                    fault = QStringLiteral("falta o valor de ") + argument;
            } else if (!takesValue && assign >= 0) {
                fault = argument.left(assign) + QStringLiteral(" não recebe valor");
            }
            continue;
        }
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() < 2)
            continue;
        for (qsizetype pos = 1; pos < argument.size(); ++pos) {
            const QCommandLineOption *option = OptionNamed(options, argument.mid(pos, 1));
            if (!option || option->valueName().isEmpty())
                continue;
            if (pos + 1 == argument.size()) {
                if (i + 1 < arguments.size())
                    ++i;
                else
                    fault = QStringLiteral("falta o valor de ") + argument;
            }
            break;
        }
    }
    return fault;
}

} // namespace commandline

// What is wrong with arguments (the program's name left out), which parser,
// holding options, refused.
inline QString CommandLineError(const QCommandLineParser &parser,
                                const QList<QCommandLineOption> &options,
                                const QStringList &arguments)
{
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().first();
        return QStringLiteral("opção desconhecida: ") +
               (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    }
    const QString fault = commandline::ValueFault(options, arguments);
    if (!fault.isEmpty())
        return fault;
    return QStringLiteral("linha de comando inválida: ") + parser.errorText();
}
