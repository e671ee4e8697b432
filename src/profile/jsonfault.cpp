#include "profile/jsonfault.h"

#include <QList>
#include <QScopeGuard>

namespace cli
{

namespace
{

struct Token {
    enum class Kind { Punctuation, String, UnterminatedString, Word, End };
    Kind kind = Kind::End;
    QByteArray text; // the punctuation mark, the string's bytes or the word
    qsizetype offset = 0;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Strings end at their closing quote or, since JSON has no line breaks
// inside a string, at the end of their line; words run up to the next
// blank or punctuation mark.
QList<Token> Tokens(const QByteArray &json)
{
    QList<Token> tokens;
    qsizetype i = 0;
    while (i < json.size()) {
        const char c = json.at(i);
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if (QByteArrayView("{}[]:,").contains(c)) {
            tokens << Token{Token::Kind::Punctuation, QByteArray(1, c), i};
            ++i;
            continue;
        }
        if (c == '"') {
            qsizetype end = i + 1;
            while (end < json.size() && json.at(end) != '"' && json.at(end) != '\n') {
                if (json.at(end) == '\\')
                    ++end;
                ++end;
            }
            if (end >= json.size() || json.at(end) != '"') {
                tokens << Token{Token::Kind::UnterminatedString, json.mid(i + 1, end - i - 1), i};
                return tokens;
            }
            tokens << Token{Token::Kind::String, json.mid(i + 1, end - i - 1), i};
            i = end + 1;
            continue;
        }
        qsizetype end = i;
        while (end < json.size() && !IsBlank(json.at(end)) &&
               !QByteArrayView("{}[]:,\"").contains(json.at(end)))
            ++end;
        tokens << Token{Token::Kind::Word, json.mid(i, end - i), i};
        i = end;
    }
    tokens << Token{Token::Kind::End, {}, json.size()};
    return tokens;
}

bool IsNumber(const QByteArray &word)
{
    bool ok = false;
    word.toDouble(&ok);
    return ok && !word.startsWith('+') && !word.startsWith('.') && !word.endsWith('.');
}

QString Quoted(const QByteArray &text)
{
    return QLatin1Char('"') + QString::fromUtf8(text) + QLatin1Char('"');
}

// A walk over the tokens that stops at the first fault.
class Walk
{
public:
    explicit Walk(const QByteArray &json) : m_tokens(Tokens(json)) {}

    std::optional<JsonFault> fault()
    {
        value();
        if (m_gaveUp)
            return std::nullopt;
        if (!m_fault && peek().kind != Token::Kind::End)
            fail(peek(), QStringLiteral("há algo depois do fim do objeto"));
        return m_fault;
    }

private:
    const Token &peek() const { return m_tokens.at(qMin(m_next, m_tokens.size() - 1)); }
    Token take()
    {
        Token token = peek();
        if (m_next < m_tokens.size())
            ++m_next;
        return token;
    }
    static constexpr int kMaxDepth = 64;

    bool is(const Token &token, char mark) const
    {
        return token.kind == Token::Kind::Punctuation && token.text == QByteArray(1, mark);
    }
    void fail(const Token &token, const QString &what)
    {
        if (m_fault)
            return;
        m_fault = JsonFault{what, token.offset};
    }
    QString shown(const Token &token) const
    {
        switch (token.kind) {
        case Token::Kind::End:
            return QStringLiteral("o fim do perfil");
        case Token::Kind::String:
            return Quoted(token.text);
        default:
            return QString::fromUtf8(token.text);
        }
    }

    void value()
    {
        // Deeper than any profile: the parser's own word for it stands.
        if (++m_depth > kMaxDepth) {
            m_gaveUp = true;
            return;
        }
        const auto back = qScopeGuard([this] { --m_depth; });
        const Token token = take();
        switch (token.kind) {
        case Token::Kind::Punctuation:
            if (is(token, '{'))
                return object();
            if (is(token, '['))
                return array();
            return fail(token, QStringLiteral("esperava um valor, veio \"") +
                                   QString::fromUtf8(token.text) + QLatin1Char('"'));
        case Token::Kind::String:
            return;
        case Token::Kind::UnterminatedString:
            return unterminated(token);
        case Token::Kind::Word:
            if (token.text == "true" || token.text == "false" || token.text == "null" ||
                IsNumber(token.text))
                return;
            return fail(token, QStringLiteral("o valor ") + QString::fromUtf8(token.text) +
                                   QStringLiteral(" não é true, false, um número nem um texto; "
                                                  "um texto vai entre aspas: ") +
                                   Quoted(token.text));
        case Token::Kind::End:
            return fail(token, QStringLiteral("o perfil acaba antes de um valor"));
        }
    }

    void unterminated(const Token &token)
    {
        fail(token, QStringLiteral("falta a aspa que fecha o texto ") + Quoted(token.text));
    }

    void object()
    {
        if (is(peek(), '}')) {
            take();
            return;
        }
        while (!m_fault && !m_gaveUp) {
            const Token name = take();
            if (name.kind == Token::Kind::UnterminatedString)
                return unterminated(name);
            if (name.kind == Token::Kind::Word)
                return fail(name, QStringLiteral("o nome ") + QString::fromUtf8(name.text) +
                                      QStringLiteral(" vai entre aspas: ") + Quoted(name.text));
            if (name.kind != Token::Kind::String)
                return fail(name,
                            QStringLiteral("esperava um nome entre aspas, veio ") + shown(name));
            const Token colon = take();
            if (!is(colon, ':'))
                return fail(colon,
                            QStringLiteral("falta \":\" depois do nome ") + Quoted(name.text));
            value();
            if (m_fault || m_gaveUp)
                return;
            const Token after = take();
            if (is(after, '}'))
                return;
            if (!is(after, ','))
                return fail(after, after.kind == Token::Kind::End
                                       ? QStringLiteral("falta \"}\" no fim do perfil")
                                       : QStringLiteral("falta \",\" antes de ") + shown(after));
            if (is(peek(), '}'))
                return fail(after, QStringLiteral("vírgula sobrando antes de \"}\""));
        }
    }

    void array()
    {
        if (is(peek(), ']')) {
            take();
            return;
        }
        while (!m_fault && !m_gaveUp) {
            value();
            if (m_fault || m_gaveUp)
                return;
            const Token after = take();
            if (is(after, ']'))
                return;
            if (!is(after, ','))
                return fail(after, QStringLiteral("falta \",\" ou \"]\" antes de ") + shown(after));
            if (is(peek(), ']'))
                return fail(after, QStringLiteral("vírgula sobrando antes de \"]\""));
        }
    }

    QList<Token> m_tokens;
    qsizetype m_next = 0;
    int m_depth = 0;
    bool m_gaveUp = false;
    std::optional<JsonFault> m_fault;
};

} // namespace

std::optional<JsonFault> FindJsonFault(const QByteArray &json)
{
    return Walk(json).fault();
}

QString LineAndColumn(const QByteArray &json, qsizetype offset)
{
    const QByteArray before = json.left(qBound(qsizetype(0), offset, json.size()));
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    return QStringLiteral("linha ") + QString::number(before.count('\n') + 1) +
           QStringLiteral(", coluna ") +
           QString::number(QString::fromUtf8(before.mid(lineStart)).size() + 1);
}

} // namespace cli
