#include "profile/profile.h"

#include "profile/jsonfault.h"
#include "text/localetext.h"
#include "text/orderedjson.h"
#include "rules/characters.h"
#include "rules/fieldrules.h"
#include "rules/numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <QJsonObject>
#include <QSet>
#include <cerrno>
#include <cmath>
#include <cstring>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cli
{

namespace
{

// --- Reading a given value ---

// A yes or no: JSON true or false, 1 or 0, or the words true/false, on/off,
// 1/0 and the two extra letters given (any case).
std::optional<bool> AsBoolean(const QJsonValue &value, QChar yes = {}, QChar no = {})
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble()) {
        if (value.toDouble() == 1)
            return true;
        if (value.toDouble() == 0)
            return false;
        return std::nullopt;
    }
    if (!value.isString())
        return std::nullopt;
    const QString word = value.toString().trimmed().toLower();
    if (word == u"true" || word == u"on" || word == u"1" || (!yes.isNull() && word == yes))
        return true;
    if (word == u"false" || word == u"off" || word == u"0" || (!no.isNull() && word == no))
        return false;
    return std::nullopt;
}

// A whole number: a JSON number without a fraction, or a text the window's
// number rule converts.
std::optional<qint32> AsNumber(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::floor(d) != d || d < -2147483648.0 || d > 2147483647.0)
            return std::nullopt;
        return qint32(d);
    }
    if (value.isString())
        return StrToIntStrict(value.toString());
    return std::nullopt;
}

// The keys of the top-level object of a document already known to be a
// valid JSON object, in the order written, repeats included (the parser
// keeps only the last of two equal keys). Each key is decoded by the JSON
// parser itself, so that "\u0064ns" is "dns".
QStringList TopLevelKeys(const QByteArray &json)
{
    QStringList keys;
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = json.size();
    while (i < n) {
        const char c = json.at(i);
        if (c == '"') {
            const qsizetype start = i;
            ++i;
            while (i < n && json.at(i) != '"')
                i += json.at(i) == '\\' ? 2 : 1;
            ++i; // past the closing quote
            if (depth != 1)
                continue;
            qsizetype next = i;
            while (next < n && QChar::isSpace(uchar(json.at(next))))
                ++next;
            if (next < n && json.at(next) == ':') {
                const QByteArray token = json.mid(start, i - start);
                keys << QJsonDocument::fromJson("[" + token + "]").array().at(0).toString();
            }
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
            --depth;
        ++i;
    }
    return keys;
}

// --- The checks: the wire value, or the reason for refusing ---

struct Verdict {
    QString wire;
    QString refusal; // empty when accepted
};

Verdict Accept(const QString &wire)
{
    return {wire, QString()};
}

Verdict Refuse(const QString &reason)
{
    return {QString(), reason};
}

// A choice given as true or false, for the entry each selects.
Verdict CheckYesNo(const settings::Definition &definition, const QJsonValue &value)
{
    const char16_t yesLetter = definition.yesLetter;
    const char16_t noLetter = definition.noLetter;
    const std::optional<bool> yes = AsBoolean(value, QChar(yesLetter), QChar(noLetter));
    if (!yes) {
        const QString letters = yesLetter
                                    ? QString(QChar(yesLetter)).toUpper() + QLatin1Char('/') +
                                          QString(QChar(noLetter)).toUpper() + QStringLiteral(", ")
                                    : QString();
        return Refuse(QStringLiteral("use true ou false (também ") + letters +
                      QStringLiteral("on/off ou 1/0)"));
    }
    // The other entry of the two is the one false selects.
    const int entry = *yes ? definition.yesEntry : 1 - definition.yesEntry;
    return Accept(settings::ChoiceWire(definition.setting, entry));
}

// dnsOn: unset while the DNS choice is not known yet.
Verdict CheckServer(const QJsonValue &value, std::optional<bool> dnsOn)
{
    if (!value.isString())
        return Refuse(QStringLiteral("o servidor deve ser um texto"));
    const QString text = value.toString();
    if (text.trimmed().isEmpty())
        return Refuse(QStringLiteral("o servidor não pode ficar vazio"));
    // On the wire it would end the command early.
    if (chars::HoldsControlCharacter(text, chars::Controls::Latin1))
        return Refuse(QStringLiteral("o servidor tem um caractere de controle"));
    // It would go out as "?" and the modem would keep another name.
    if (const std::optional<QChar> c = chars::FirstBeyondLatin1(text))
        return Refuse(QStringLiteral("o servidor tem o caractere \"") + *c +
                      QStringLiteral("\", que a linha do modem não leva (só Latin-1)"));
    const int maxLength = settings::Define(Setting::Server).maxLength;
    if (text.size() > maxLength)
        return Refuse(QStringLiteral("o servidor tem ") + QString::number(text.size()) +
                      QStringLiteral(" caracteres; um nome de servidor tem no máximo ") +
                      QString::number(maxLength));
    QString copy = text;
    copy.remove(QLatin1Char(' '));
    const QStringList pieces = copy.split(QLatin1Char('.'));
    // Four numbers with one above 255 are a mistyped address whatever the
    // DNS choice (no host name is all numbers): refused before the modem is
    // even asked for its DNS choice.
    const bool fourNumbers =
        pieces.size() == 4 && std::all_of(pieces.begin(), pieces.end(), chars::AllDecimalDigits);
    if (fourNumbers && !dnsOn)
        for (const QString &piece : pieces)
            if (!IsByteValue(piece))
                return Refuse(QStringLiteral("o número ") + piece +
                              QStringLiteral(" passa de 255: um endereço IP tem quatro números de "
                                             "0 a 255"));
    // With DNS on the modem resolves the name itself: the text goes as it
    // stands, as from the window.
    if (!dnsOn || *dnsOn)
        return Accept(text);

    const fields::ServerVerdict verdict = fields::CheckServerAddress(copy);
    switch (verdict.kind) {
    case fields::ServerVerdict::Kind::HasLetter:
        // The window would send 0.0.0.0 instead.
        return Refuse(QStringLiteral(
            "com o DNS desativado o servidor deve ser um endereço IP; para um nome, ative o DNS"));
    case fields::ServerVerdict::Kind::BadFormat:
        return Refuse(
            QStringLiteral("endereço IP inválido: são quatro números separados por três pontos"));
    case fields::ServerVerdict::Kind::Accepted:
        break;
    }
    // The window's own rule lets an empty piece, a sign or a hexadecimal
    // number through ("..." goes out as 0.0.0.0, "10..0.1" as 10.0.0.1):
    // a profile's address is four numbers of decimal digits, nothing else.
    if (!fourNumbers)
        return Refuse(QStringLiteral("endereço IP inválido: são quatro números de 0 a 255, só "
                                     "algarismos, separados por três pontos"));
    // A piece beyond 255 turns the whole address into 0.0.0.0 in the
    // window; a profile that says 10.0.0.300 surely did not mean that.
    for (const QString &piece : pieces)
        if (!IsByteValue(piece))
            return Refuse(QStringLiteral("o número ") + piece +
                          QStringLiteral(" passa de 255: um endereço IP tem quatro números de 0 "
                                         "a 255"));
    return Accept(verdict.normalized);
}

// How the tool names a number or a list when it refuses its value; none for
// the others, whose refusals name no setting.
QString Noun(Setting setting)
{
    struct NounRow {
        Setting setting;
        const char16_t *noun;
    };
    static constexpr NounRow kNouns[] = {
        {Setting::Dns, nullptr},
        {Setting::Server, nullptr},
        {Setting::Port, u"a porta"},
        {Setting::Operator, u"a operadora"},
        {Setting::Confirmation, nullptr},
        {Setting::Idle, u"a checagem de conexão (minutos)"},
        {Setting::Signal, u"a qualidade mínima do sinal"},
    };
    static_assert(settings::OneRowEach(kNouns));
    const char16_t *noun = kNouns[settings::IndexOf(setting)].noun;
    return noun ? QString::fromUtf16(noun) : QString();
}

QString RangeText(const settings::Definition &definition)
{
    return Noun(definition.setting) + QStringLiteral(" vai de ") +
           QString::number(definition.range->lowest) + QStringLiteral(" a ") +
           QString::number(definition.range->highest);
}

// A list's entry by its number, by its whole entry ("3 - Claro") or by its
// name alone ("Claro").
Verdict CheckNumberOrName(const settings::Definition &definition, const QJsonValue &value)
{
    const QStringList entries = settings::EntryCaptions(definition.setting);
    std::optional<qint32> n = AsNumber(value);
    if (!n && value.isString()) {
        const QString given = value.toString().trimmed();
        for (int i = 0; i < entries.size(); ++i) {
            const QString name = entries[i].section(QStringLiteral(" - "), 1);
            if (given.compare(entries[i], Qt::CaseInsensitive) == 0 ||
                given.compare(name, Qt::CaseInsensitive) == 0)
                n = StrToIntStrict(QString::fromUtf16(definition.entries[i].wire));
        }
    }
    if (!n || !definition.range->holds(*n)) {
        QStringList names;
        for (const QString &entry : entries)
            names << entry.section(QStringLiteral(" - "), 1);
        return Refuse(RangeText(definition) + QStringLiteral(" ou é um destes nomes: ") +
                      names.join(QStringLiteral(", ")));
    }
    return Accept(QString::number(*n));
}

Verdict CheckNumber(const settings::Definition &definition, const QJsonValue &value)
{
    const std::optional<qint32> n = AsNumber(value);
    if (!n)
        return Refuse(Noun(definition.setting) + QStringLiteral(" deve ser um número"));
    if (!definition.range->holds(*n))
        return Refuse(RangeText(definition));
    return Accept(fields::InDigits(*n, definition.width));
}

Verdict Check(Setting setting, const QJsonValue &value, std::optional<bool> dnsOn)
{
    const settings::Definition &definition = settings::Define(setting);
    switch (definition.kind) {
    case settings::Kind::Choice:
        return definition.profileForm == settings::ProfileForm::YesNo
                   ? CheckYesNo(definition, value)
                   : CheckNumberOrName(definition, value);
    case settings::Kind::Number:
        return CheckNumber(definition, value);
    case settings::Kind::Text:
        return CheckServer(value, dnsOn);
    }
    return Refuse(QString());
}

} // namespace

QList<Setting> AllSettings()
{
    return settings::All();
}

QString KeyList()
{
    return settings::KeyList();
}

QString SettingKey(Setting setting)
{
    return QLatin1String(settings::Define(setting).key);
}

std::optional<Setting> SettingForKey(const QString &key)
{
    return settings::ForKey(key);
}

QString SettingCaption(Setting setting)
{
    return QString::fromUtf16(settings::Define(setting).caption);
}

namespace
{

// The parser's complaint in the program's language.
QString ParseErrorText(QJsonParseError::ParseError error)
{
    switch (error) {
    case QJsonParseError::UnterminatedObject:
        return QStringLiteral("objeto sem fim (falta \"}\")");
    case QJsonParseError::MissingNameSeparator:
        return QStringLiteral("falta \":\" depois do nome");
    case QJsonParseError::UnterminatedArray:
        return QStringLiteral("lista sem fim (falta \"]\")");
    case QJsonParseError::MissingValueSeparator:
        return QStringLiteral("falta \",\" entre dois valores");
    case QJsonParseError::IllegalValue:
        return QStringLiteral("valor inválido");
    case QJsonParseError::TerminationByNumber:
        return QStringLiteral("o texto acaba no meio de um número");
    case QJsonParseError::IllegalNumber:
        return QStringLiteral("número inválido");
    case QJsonParseError::IllegalEscapeSequence:
        return QStringLiteral("sequência de escape inválida");
    case QJsonParseError::IllegalUTF8String:
        return QStringLiteral("caractere que não é UTF-8 válido");
    case QJsonParseError::UnterminatedString:
        return QStringLiteral("texto sem fim (falta \")");
    case QJsonParseError::MissingObject:
        return QStringLiteral("falta o objeto");
    case QJsonParseError::DeepNesting:
        return QStringLiteral("objetos uns dentro dos outros demais");
    case QJsonParseError::DocumentTooLarge:
        return QStringLiteral("grande demais");
    case QJsonParseError::GarbageAtEnd:
        return QStringLiteral("há algo depois do fim do objeto");
    case QJsonParseError::NoError:
        break;
    }
    return QStringLiteral("erro de sintaxe");
}

} // namespace

ProfileParse ParseProfile(const QByteArray &json, const QString &name)
{
    ProfileParse parse;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        // The fault in words where the scan tells it, else the parser's.
        const std::optional<JsonFault> fault = FindJsonFault(json);
        const QString what = fault ? fault->what : ParseErrorText(error.error);
        const qsizetype offset = fault ? fault->offset : error.offset;
        parse.errors << QStringLiteral("o perfil ") +
                            (name.isEmpty() ? QString() : name + QLatin1Char(' ')) +
                            QStringLiteral("não é JSON válido: ") + what + QStringLiteral(" (") +
                            LineAndColumn(json, offset) + QStringLiteral(")");
        return parse;
    }
    if (!document.isObject()) {
        parse.errors << QStringLiteral("o perfil deve ser um objeto JSON: {\"dns\": false, ...}");
        return parse;
    }
    // The parser keeps the last of two equal keys; a profile that says
    // two things about one setting is refused instead.
    QSet<QString> seen;
    QSet<QString> reported;
    for (const QString &key : TopLevelKeys(json)) {
        if (seen.contains(key) && !reported.contains(key)) {
            parse.errors << QStringLiteral("a chave \"") + key +
                                QStringLiteral("\" aparece mais de uma vez no perfil");
            reported.insert(key);
        }
        seen.insert(key);
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::optional<Setting> setting = SettingForKey(it.key());
        if (!setting) {
            // A misspelt key would otherwise leave its setting as the modem
            // has it, silently.
            parse.errors << QStringLiteral("chave desconhecida \"") + it.key() +
                                QStringLiteral("\" (as chaves são: ") + KeyList() +
                                QStringLiteral(")");
            continue;
        }
        parse.values.insert(*setting, it.value());
    }
    return parse;
}

namespace
{

// What ReadProfileFile needs of the file before it is read.
struct FileKind {
    bool exists = false;
    bool regular = false;
    qint64 size = 0;
};

#ifdef Q_OS_WIN
FileKind KindOf(const QString &path)
{
    const QFileInfo info(path);
    return FileKind{info.exists(), info.isFile(), info.size()};
}

// Empty when the file is open, else why it is not.
QString OpenForReading(QFile &file, const QString &path)
{
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}
#else
// The name in the locale's bytes, as the user gave it: Qt would write it in
// UTF-8 whatever the locale, and miss a file named in Latin-1.
FileKind KindOf(const QString &path)
{
    struct stat info = {};
    if (::stat(ToLocale(path).constData(), &info) != 0)
        return FileKind{};
    return FileKind{true, S_ISREG(info.st_mode), qint64(info.st_size)};
}

// Empty when the file is open, else why it is not.
QString OpenForReading(QFile &file, const QString &path)
{
    const int fd = ::open(ToLocale(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return QStringLiteral("erro do sistema ") + QString::number(error) + QStringLiteral(": ") +
               QString::fromLocal8Bit(std::strerror(error));
    }
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) ? QString()
                                                                            : file.errorString();
}
#endif

} // namespace

ProfileFile ReadProfileFile(const QString &path)
{
    ProfileFile profile;
    const QString prefix = QStringLiteral("não foi possível ler o perfil ") + path;
    const FileKind kind = KindOf(path);
    if (!kind.exists) {
        // A relative name is easily taken for one in another folder.
        const QString absolute = QDir::current().absoluteFilePath(path);
        profile.error =
            prefix + QStringLiteral(": arquivo não encontrado") +
            (absolute == path ? QString()
                              : QStringLiteral(" (procurado em ") + absolute + QStringLiteral(")"));
        return profile;
    }
    // Looked at before opening: opening a FIFO for reading blocks until
    // someone writes to it.
    if (!kind.regular) {
        profile.error = prefix + QStringLiteral(": não é um arquivo comum");
        return profile;
    }
    if (kind.size > kProfileMaxBytes) {
        profile.error = prefix + QStringLiteral(": maior que ") +
                        QString::number(kProfileMaxBytes / 1024) +
                        QStringLiteral(" KiB, o que nenhum perfil é");
        return profile;
    }
    QFile file;
    if (const QString error = OpenForReading(file, path); !error.isEmpty()) {
        profile.error = prefix + QStringLiteral(": ") + error;
        return profile;
    }
    // A file that grows while it is read is still cut at the cap.
    profile.bytes = file.read(kProfileMaxBytes + 1);
    if (profile.bytes.size() > kProfileMaxBytes) {
        profile.bytes.clear();
        profile.error = prefix + QStringLiteral(": maior que ") +
                        QString::number(kProfileMaxBytes / 1024) +
                        QStringLiteral(" KiB, o que nenhum perfil é");
    }
    return profile;
}

Assignment TakeAssignment(const QString &assignment, GivenSettings &settings)
{
    const qsizetype equals = assignment.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return Assignment::Malformed;
    const std::optional<Setting> setting = SettingForKey(assignment.left(equals).trimmed());
    if (!setting)
        return Assignment::UnknownName;
    settings.insert(*setting, assignment.mid(equals + 1));
    return Assignment::Taken;
}

CheckedSettings CheckSettings(const GivenSettings &given, const WireSettings &current)
{
    CheckedSettings checked;
    std::optional<bool> dnsOn;
    for (const Setting setting : AllSettings()) {
        const bool fromModem = !given.contains(setting);
        if (fromModem && !current.contains(setting))
            continue;
        const QJsonValue value = fromModem ? QJsonValue(current.value(setting)) : given[setting];
        const Verdict verdict = Check(setting, value, dnsOn);
        if (!verdict.refusal.isEmpty()) {
            checked.errors << SettingKey(setting) + QStringLiteral(" = ") +
                                  QString::fromUtf8(JsonText(value)) +
                                  (fromModem ? QStringLiteral(" (valor atual do modem)")
                                             : QString()) +
                                  QStringLiteral(": ") + verdict.refusal;
            continue;
        }
        checked.values.insert(setting, verdict.wire);
        if (setting == Setting::Dns)
            dnsOn = verdict.wire == u"1";
    }
    return checked;
}

QJsonValue WireToJson(Setting setting, const QString &wire)
{
    const settings::Definition &definition = settings::Define(setting);
    if (definition.kind == settings::Kind::Choice &&
        definition.profileForm == settings::ProfileForm::YesNo) {
        if (const std::optional<int> entry = settings::EntryFor(setting, wire))
            return *entry == definition.yesEntry;
    } else if (definition.kind != settings::Kind::Text) {
        if (const std::optional<qint32> n = StrToIntStrict(wire))
            return *n;
    }
    return wire;
}

QByteArray ProfileJson(const WireSettings &settings)
{
    JsonMembers members;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        members.append({SettingKey(it.key()), WireToJson(it.key(), it.value())});
    return OrderedJsonObject(members, false);
}

QString WireToDisplay(Setting setting, const QString &wire)
{
    if (settings::Define(setting).kind == settings::Kind::Choice)
        if (const std::optional<int> entry = settings::EntryFor(setting, wire))
            return settings::EntryCaptions(setting).at(*entry);
    return wire;
}

} // namespace cli
