#include "cli/commanddispatch.h"

#include "cli/commandtable.h"
#include "cli/diagnostics.h"

#include <QFileInfo>
#include <QSet>

#include <functional>

namespace cli
{

namespace
{

// Options a command does not take are refused before anything else is
// looked at, a group at a time in this order, naming the commands that take
// them; a profile and the values given with --set go together.
const Options kGuardedGroups[] = {Option::Profile | Option::Set,
                                  Option::Audit,
                                  Option::Yes,
                                  Option::Csv,
                                  Option::CsvBr,
                                  Option::Since | Option::Until,
                                  Option::Result,
                                  Option::Outcome,
                                  Option::NewShift,
                                  Option::Station | Option::Operator,
                                  Option::Store | Option::StoreDriver};

// "a", "a e b", "a, b e c"
QString Enumeration(const QStringList &items, const QString &last)
{
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + last + items.last();
}

QStringList OptionNames(Options options)
{
    QStringList names;
    for (const Option option : kAllOptions)
        if (options.testFlag(option))
            names << OptionName(option);
    return names;
}

// "--audit é de watch", "--profile e --set são de write, provision e watch"
QString NotTheirs(Options group)
{
    QStringList takers;
    for (const CommandRow &row : CommandTable())
        if (row.options & group)
            takers << row.name.toString();
    const QStringList names = OptionNames(group);
    return Enumeration(names, QStringLiteral(" e ")) +
           (names.size() == 1 ? QStringLiteral(" é de ") : QStringLiteral(" são de ")) +
           Enumeration(takers, QStringLiteral(" e "));
}

// The first group an option of which was given to a command that takes
// none of it.
QString GroupComplaint(Options taken, Options given)
{
    for (const Options group : kGuardedGroups)
        if ((given & group) && !(taken & group))
            return NotTheirs(group);
    return {};
}

// An empty name would be taken for the working directory.
QString EmptyNameComplaint(const QStringList &ports)
{
    if (ports.contains(QString()))
        return QStringLiteral("o nome da porta está vazio");
    return {};
}

QString CountComplaint(const PortRule &rule, const QStringList &ports)
{
    switch (rule.count) {
    case PortCount::None:
        return ports.isEmpty() ? QString() : rule.tooMany.toString();
    case PortCount::One:
        if (ports.isEmpty())
            return rule.missing.toString();
        return ports.size() == 1 ? QString() : rule.tooMany.toString();
    case PortCount::NoneOrOne:
        return ports.size() <= 1 ? QString() : rule.tooMany.toString();
    case PortCount::OneOrMore:
        return ports.isEmpty() ? rule.missing.toString() : QString();
    case PortCount::Any:
        break;
    }
    return {};
}

QString RequiredComplaint(const CommandRow &row, Options given)
{
    if (!row.required || (given & row.required))
        return {};
    if (!row.missingOption.isEmpty())
        return row.missingOption.toString();
    return row.name.toString() + QStringLiteral(" precisa de ") +
           OptionNames(row.required).join(QStringLiteral(" ou "));
}

// An option given that the command does not take, though its group let it
// pass: in the command's own words where it has some.
QString RefusalComplaint(const CommandRow &row, Options given)
{
    const Options refused = given & ~row.options;
    for (const Refusal &refusal : row.refusals)
        if (refused.testFlag(refusal.option))
            return refusal.text.toString();
    for (const Option option : kAllOptions)
        if (refused.testFlag(option))
            return OptionName(option) + QStringLiteral(" não é de ") + row.name.toString();
    return {};
}

QString DeviceIdentity(const QString &port)
{
    const QFileInfo info(port);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QString DistinctComplaint(const QStringList &ports)
{
    QSet<QString> devices;
    for (const QString &port : ports) {
        if (devices.contains(DeviceIdentity(port)))
            return QStringLiteral("a porta ") + port + QStringLiteral(" aparece mais de uma vez");
        devices.insert(DeviceIdentity(port));
    }
    return {};
}

// What is wrong with the request for the command of row, the first fault
// in the order the checks are listed; empty when nothing is.
QString Complaint(const CommandRow &row, const CommandRequest &request)
{
    const QStringList &ports = request.arguments;
    const QList<std::function<QString()>> checks{
        [&] { return GroupComplaint(row.options, request.given); },
        [&] { return row.ports.refuseEmptyName ? EmptyNameComplaint(ports) : QString(); },
        [&] { return CountComplaint(row.ports, ports); },
        [&] { return RequiredComplaint(row, request.given); },
        [&] { return RefusalComplaint(row, request.given); },
        [&] { return row.ports.distinctDevices ? DistinctComplaint(ports) : QString(); },
    };
    for (const auto &check : checks)
        if (const QString complaint = check(); !complaint.isEmpty())
            return complaint;
    return {};
}

// A name no row has takes no option and, as most commands do, ports: what
// is wrong with those is said first.
QString UnknownComplaint(const CommandRequest &request)
{
    QString complaint = GroupComplaint({}, request.given);
    if (complaint.isEmpty())
        complaint = EmptyNameComplaint(request.arguments);
    if (complaint.isEmpty())
        complaint = QStringLiteral("comando desconhecido: ") + request.command;
    return complaint;
}

} // namespace

int RunCommand(const CommandRequest &request)
{
    const CommandRow *row = FindCommand(request.command);
    if (!row)
        return ReportUsageError(UnknownComplaint(request), request.modem.json);
    if (const QString complaint = Complaint(*row, request); !complaint.isEmpty())
        return ReportUsageError(complaint, request.modem.json);
    return row->run(request);
}

} // namespace cli
