#include "rules/settings.h"

#include <QStringList>

namespace settings
{

namespace
{

const Definition kSettings[] = {
    {Setting::Dns, "dns", u"DNS", "AT+DNS?", "AT+DNS=", std::nullopt, u"0", u"DNS recebido: ",
     u"Erro ao receber DNS!", u"Falha ao receber DNS. Tente novamente", u"DNS enviado com sucesso!",
     u"Erro ao enviar DNS!", u"Falha ao enviar DNS. Tente novamente", nullptr, nullptr},
    {Setting::Server, "server", u"IP ou nome do servidor", "AT+SERV?", "AT+SERV=", std::nullopt,
     u"000.000.000.000", u"Servidor recebido: ", u"Erro ao receber Servidor!",
     u"Falha ao receber Servidor. Tente novamente", u"Servidor enviado com sucesso!",
     u"Erro ao enviar Servidor!", u"Falha ao enviar Servidor. Tente noavmente",
     u"Falha ao enviar Servidor: IP Inválido!", nullptr},
    {Setting::Port, "port", u"Porta", "AT+PORT?", "AT+PORT=", Range{0, 65535}, u"00000",
     u"Porta recebida: ", u"Erro ao receber Porta!", u"Falha ao receber Porta. Tente novamente",
     u"Porta enviada com sucesso!", u"Erro ao enviar Porta!",
     u"Falha ao enviar Porta. Tente novamente", nullptr, nullptr},
    {Setting::Operator, "operator", u"Operadora", "AT+OPER?", "AT+OPER=", Range{1, 7}, u"4",
     u"Operadora recebida: ", u"Erro ao receber Operadora!",
     u"Falha ao receber Operadora. Tente novamente", u"Operadora enviada com sucesso!",
     u"Erro ao enviar Operadora!", u"Falha ao enviar Operadora. Tente novamente", nullptr, nullptr},
    {Setting::Confirmation, "confirmation", u"Confirmar conexão", "AT+INIC?",
     "AT+INIC=", std::nullopt, u"D", u"Confirmar conexão recebida: ",
     u"Erro ao receber status de Confirmar conexão!",
     u"Falha ao receber status de Confirmar conexão. Tente novamente",
     u"Confirmar conexão enviada com sucesso!", u"Erro ao enviar Confirmar Conexão!",
     u"Falha ao enviar Confirmar conexão. Tente novamente", nullptr, nullptr},
    {Setting::Idle, "idle", u"Checagem de conexão", "AT+OC?", "AT+OC=", Range{5, 99}, u"15",
     u"Checagem de conexão recebida: ", u"Erro ao receber Checagem de conexão!",
     u"Falha ao receber Checagem de conexão. Tente novamente",
     u"Checagem de conexão enviada com sucesso!", u"Erro ao enviar Checagem de conexão!",
     u"Falha ao enviar Checagem de conexão. Tente novamente", nullptr,
     u"Erro de formatação da Checagem de conexão!"},
    {Setting::Signal, "signal", u"Qualidade mínima do sinal", "AT+SINAL?",
     "AT+SINAL=", Range{5, 35}, u"10", u"Qualidade mínima do sinal recebida: ",
     u"Erro ao receber Qualidade Mínima do Sinal!",
     u"Falha ao receber Qualidade mínima do sinal. Tente novamente",
     u"Qualidade mínima do sinal enviado com sucesso!",
     u"Erro ao enviar Qualidade mínima do sinal!",
     u"Falha ao enviar Qualidade mínima do sinal. Tente novamente", nullptr,
     u"Erro de formatação da Qualidade mínima do sinal!"},
};

} // namespace

const Definition &Define(Setting setting)
{
    for (const Definition &definition : kSettings)
        if (definition.setting == setting)
            return definition;
    Q_UNREACHABLE();
}

QList<Setting> All()
{
    QList<Setting> all;
    for (const Definition &definition : kSettings)
        all << definition.setting;
    return all;
}

QString KeyList(const QList<Setting> &settings)
{
    QStringList keys;
    for (const Setting setting : settings)
        keys << QLatin1String(Define(setting).key);
    return keys.join(QStringLiteral(", "));
}

std::optional<Setting> ForKey(const QString &key)
{
    for (const Definition &definition : kSettings)
        if (key == QLatin1String(definition.key))
            return definition.setting;
    return std::nullopt;
}

QString OutOfRangeMessage(Setting setting)
{
    const Range range = Define(setting).range.value();
    const auto twoDigits = [](int n) {
        return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    return QStringLiteral("Número Inválido (") + twoDigits(range.lowest) + QStringLiteral(" à ") +
           twoDigits(range.highest) + QStringLiteral(")!");
}

bool IsControlCharacter(QChar c, Controls which)
{
    const char16_t u = c.unicode();
    if (u < 32 || u == 127)
        return true;
    return which == Controls::Latin1 && u >= 0x80 && u <= 0x9f;
}

bool HoldsControlCharacter(const QString &text, Controls which)
{
    for (const QChar c : text)
        if (IsControlCharacter(c, which))
            return true;
    return false;
}

} // namespace settings
