#pragma once

// The simulated modem's grammar: the settings it holds, how the bytes it
// receives make commands, and what it answers to each command. Kept apart
// from the program's own command set on purpose: it is the tests' oracle.

#include <QByteArray>
#include <optional>

// The seven settings as the modem holds them; the defaults are its factory
// settings.
struct ModemSettings {
    QByteArray dns = "0";
    QByteArray serv = "000.000.000.000";
    QByteArray port = "00000";
    QByteArray oper = "4";
    QByteArray inic = "D";
    QByteArray oc = "15";
    QByteArray sinal = "10";
};

// Gathers received bytes into commands: a command ends with a carriage
// return; line feeds and NUL bytes between commands mean nothing.
class CommandReader
{
public:
    // Takes one byte; the command it completes (without its carriage
    // return), if it completes one.
    std::optional<QByteArray> take(char c);
    // The bytes received since the last carriage return.
    QByteArray partial() const { return m_command; }

private:
    QByteArray m_command;
};

// The modem's answer to command, applied to settings: a write of a value
// the modem accepts stores it, AT+CLEAR restores the factory settings.
QByteArray BuiltinReply(ModemSettings &settings, const QByteArray &command);
