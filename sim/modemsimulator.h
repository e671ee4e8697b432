#pragma once

// A simulated GPRS modem: a real peer on a pseudo-terminal, served from its
// own thread, so the program talks to it through the same serial code that
// talks to a real modem.
//
// What it understands (each command ends with a carriage return; line feeds
// and NUL bytes between commands are ignored):
//   AT+DNS=v AT+SERV=v AT+PORT=v AT+OPER=v AT+INIC=v AT+OC=v AT+SINAL=v
//       store v and answer "OK\r\n"; a value the modem would refuse
//       (see modemgrammar.cpp) gets "ERROR\r\n" and is not stored
//   AT+DNS? AT+SERV? AT+PORT? AT+OPER? AT+INIC? AT+OC? AT+SINAL?
//       answer "OK\r\n+WORD: value\r\n": "OK" first, then the value after
//       the first ": ", then the two closing characters CR LF
//   AT+CLEAR
//       restore the factory settings and answer "OK\r\n"
//   AT+CONFIG?
//       the configuration report: "\r\nCONFIGURACOES\r\n" followed by one
//       "WORD: value\r\n" line per setting and a closing "\r\n>" line, so it
//       never ends in "OK" and two bytes
//   anything else (the empty command included)
//       "ERROR\r\n"
//
// Tests script faults through setResponder(): a delay, a reply without "OK",
// a reply cut short or sent in pieces, silence, garbage or NUL bytes, a
// hang-up before, during or after a reply. stop() closes the pseudo-terminal
// (the port vanishes); start() again brings it back, at the same name when
// the simulator was given a link path.
//
// The line itself is a PseudoTerminal (pseudoterminal.h) and the answers
// come from the modem's grammar (modemgrammar.h); this class serves the line
// from its thread and holds what the tests script and read back.

#include "modemgrammar.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ModemSimulator
{
public:
    using Settings = ModemSettings;
    static Settings FactorySettings() { return Settings{}; }

    // One piece of a reply: wait delayMs, then write bytes. With hangUp the
    // simulator then waits until the program has taken in everything it was
    // sent (a line drops unread bytes when it hangs up) and hangs up: the
    // pseudo-terminal closes as with stop(), and the rest of the reply is
    // not sent. start() brings it back.
    struct Chunk {
        int delayMs = 0;
        QByteArray bytes;
        bool hangUp = false;
    };
    using Reply = QList<Chunk>;

    // Called on the simulator's thread for every command received (without
    // its carriage return). Return a reply to send instead of the built-in
    // one (an empty list sends nothing: silence), or nullopt for the built-in
    // behaviour. The settings are not changed when the responder answers.
    using Responder = std::function<std::optional<Reply>(const QByteArray &command)>;

    // linkPath: when given, a symbolic link to the pseudo-terminal is made
    // there and portName() is that path, which survives stop() and start().
    explicit ModemSimulator(const QString &linkPath = {});
    ~ModemSimulator();
    ModemSimulator(const ModemSimulator &) = delete;
    ModemSimulator &operator=(const ModemSimulator &) = delete;

    bool start();
    void stop();
    bool isRunning() const;

    // The program that had the port open is gone without closing it (it was
    // killed): the port becomes free again, as a real device is once its
    // last user is gone. The simulator itself holds the line open, so the
    // system cannot see that by itself.
    void programGone();

    // The name under which the program opens the simulated port.
    QString portName() const;

    Settings settings() const;
    void setSettings(const Settings &settings);

    // The built-in answer to command, applied to the current settings
    // (used by responders that only want to alter the normal reply).
    QByteArray builtinReply(const QByteArray &command);

    void setResponder(Responder responder);
    // Every reply waits this long before its first byte (default 0).
    void setReplyDelay(int ms);

    // Writes bytes to the program at once, outside any command.
    void sendUnsolicited(const QByteArray &bytes);

    // The commands received since start or the last clear, in order: the
    // last 10,000 at most, so that a long run does not keep them all.
    QList<QByteArray> receivedCommands() const;
    void clearReceivedCommands();
    // The bytes received since the last carriage return: the start of a
    // command still being written, or of one cut short on the wire. Empty
    // between commands.
    QByteArray pendingInput() const;
    // Blocks up to timeoutMs until a command equal to command was received.
    bool waitForCommand(const QByteArray &command, int timeoutMs);

    // Convenience responders.
    // Answers the first command that starts with prefix with reply (once).
    static Responder ReplyOnce(const QByteArray &prefix, Reply reply);
    // Answers every command that starts with prefix with reply.
    static Responder ReplyAlways(const QByteArray &prefix, Reply reply);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
