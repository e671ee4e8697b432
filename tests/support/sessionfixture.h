#pragma once

// A modem session hosted as the window hosts it, with no window: an
// in-memory form shows it, an 800 ms timer drives its poll, and the first
// showing runs the start-up link once control is back in the event loop.
// A QCoreApplication is all it needs.

#include "modemsimulator.h"
#include "session/memoryform.h"
#include "session/modemsession.h"
#include "statustexts.h"

#include <QMetaObject>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// The controls the session switches, by the names the window gives their
// widgets, in the order of ModemForm::SwitchedControls.
inline const QStringList &SwitchedControlNames()
{
    static const QStringList names{QStringLiteral("rgDNS"),          QStringLiteral("edtPorta"),
                                   QStringLiteral("edtServidor"),    QStringLiteral("cbxOperadora"),
                                   QStringLiteral("rbDesabilitado"), QStringLiteral("rbHabilitado"),
                                   QStringLiteral("edtOcioso"),      QStringLiteral("edtSinal"),
                                   QStringLiteral("btnEnviarConf"),  QStringLiteral("btnResetar"),
                                   QStringLiteral("btnReceberConf"), QStringLiteral("btnAtualizar"),
                                   QStringLiteral("cbxPortas")};
    return names;
}

// The in-memory form, telling the test of the changes a widget would signal.
class WatchedForm : public MemoryForm
{
public:
    using MemoryForm::isEnabled;
    // By the control's name in the window: "btnEnviarConf", "cbxPortas", ...
    bool isEnabled(const QString &controlName) const
    {
        const qsizetype i = SwitchedControlNames().indexOf(controlName);
        return i >= 0 && isEnabled(SwitchedControls.at(size_t(i)));
    }

    // Called for each control whose state a switch changed, after the switch.
    std::function<void(const QString &control, bool enabled)> onEnabledChange;
    // Called after the port list was refilled.
    std::function<void()> onPortNames;

    void SetConfigControlsEnabled(bool enabled) override
    {
        switching([&] { MemoryForm::SetConfigControlsEnabled(enabled); });
    }
    void SetActionButtonsEnabled(bool enabled) override
    {
        switching([&] { MemoryForm::SetActionButtonsEnabled(enabled); });
    }
    void SetControlEnabled(Control control, bool enabled) override
    {
        switching([&] { MemoryForm::SetControlEnabled(control, enabled); });
    }
    void SetPortNames(const QStringList &names) override
    {
        MemoryForm::SetPortNames(names);
        if (onPortNames)
            onPortNames();
    }

    // The entry selected in the port list; -1 for none.
    int selectedPortIndex() const { return portNames().indexOf(SelectedPortName()); }

private:
    void switching(const std::function<void()> &change)
    {
        QList<bool> before;
        for (Control control : SwitchedControls)
            before << isEnabled(control);
        change();
        if (!onEnabledChange)
            return;
        const QStringList &names = SwitchedControlNames();
        for (qsizetype i = 0; i < names.size(); ++i)
            if (isEnabled(SwitchedControls.at(size_t(i))) != before.at(i))
                onEnabledChange(names.at(i), !before.at(i));
    }
};

// A session on a given port list with its form and its poll timer.
class SessionHost
{
public:
    explicit SessionHost(ModemSession::PortLister listPorts) : session(form, std::move(listPorts))
    {
        form.attach(&session);
    }
    SessionHost(const SessionHost &) = delete;
    SessionHost &operator=(const SessionHost &) = delete;

    // What the window's first showing does: the poll timer runs, the
    // showing's state is set, and the port is listed and opened once the
    // event loop has control again, before the first tick.
    void show()
    {
        session.startPolling();
        QMetaObject::invokeMethod(
            &session, [this] { session.start(); }, Qt::QueuedConnection);
        session.show();
    }

    // Runs the button's handler as its click would; false when the button
    // is off (a click would do nothing) or unknown.
    bool press(const QString &button)
    {
        if (!form.isEnabled(button))
            return false;
        if (button == QLatin1String("btnReceberConf"))
            session.read();
        else if (button == QLatin1String("btnEnviarConf"))
            session.writeValues();
        else if (button == QLatin1String("btnResetar"))
            session.restoreFactoryValues();
        else if (button == QLatin1String("btnAtualizar"))
            session.refreshPorts();
        else
            return false;
        return true;
    }

    // The operator picks another entry of the port list.
    void pickPort(int index)
    {
        form.selectPort(index);
        session.choosePort();
    }

    // Until a poll has recognised the modem and Receive is on.
    bool waitForRecognition(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([this] { return form.isEnabled(QStringLiteral("btnReceberConf")); },
                               timeoutMs);
    }

    // Declared in this order so that the session goes first and the form last.
    WatchedForm form;
    ModemSession session;
};

// A session on a fixed list of ports, shown.
inline std::unique_ptr<SessionHost> ShowSession(const QStringList &names)
{
    auto host = std::make_unique<SessionHost>([names] { return names; });
    host->show();
    return host;
}

// A simulated modem and a session shown on its port: the start-up link has
// opened the port.
class ModemFixture
{
public:
    bool start(int timeoutMs = 5000)
    {
        sim = std::make_unique<ModemSimulator>();
        if (!sim->start())
            return false;
        ModemSimulator *s = sim.get();
        host = std::make_unique<SessionHost>([s] { return QStringList{s->portName()}; });
        host->show();
        return QTest::qWaitFor([this] { return host->session.state().bPortOpen; }, timeoutMs);
    }
    // The session goes before the modem it talks to.
    void stop()
    {
        host.reset();
        sim.reset();
    }

    std::unique_ptr<ModemSimulator> sim;
    std::unique_ptr<SessionHost> host;
};
