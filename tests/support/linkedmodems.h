#pragma once

// Simulated modems on link paths, as a bench's ports are: each started at a
// name in a test's folder and kept for the test's length; and the fault of a
// modem unplugged mid-way.

#include "modemsimulator.h"

#include <QString>
#include <QtTest>
#include <atomic>
#include <memory>
#include <vector>

using LinkedModems = std::vector<std::unique_ptr<ModemSimulator>>;

// Starts a simulated modem whose port is a link at path, kept in modems.
inline ModemSimulator &StartLinkedModem(LinkedModems &modems, const QString &path)
{
    auto sim = std::make_unique<ModemSimulator>(path);
    [&] { QVERIFY(sim->start()); }();
    modems.push_back(std::move(sim));
    return *modems.back();
}

// Answers the first command that starts with prefix as the modem would,
// then hangs up, as a modem unplugged once it has answered; later commands
// get the built-in answers.
inline ModemSimulator::Responder HangsUpAfter(ModemSimulator &sim, const QByteArray &prefix)
{
    return [&sim, prefix, done = std::make_shared<std::atomic<bool>>(false)](
               const QByteArray &command) -> std::optional<ModemSimulator::Reply> {
        if (!command.startsWith(prefix) || done->exchange(true))
            return std::nullopt;
        return ModemSimulator::Reply{{0, sim.builtinReply(command), true}};
    };
}
