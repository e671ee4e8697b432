/*
 * Gives the window tests a way to put a TfrmCorvella on screen and look inside it. ShowWindow
 * builds the window around a function that reads a shared port list, so a test keeping that list
 * can alter it later. WindowProbe then wraps the shown window and searches its children by object
 * name at each call, holding no control itself. LabelText and IsEnabled do the same search for a
 * single reading and give a fallback value when the name is not found.
 */
#pragma once

// Showing the real window on a given port list and reading it back: the
// controls by their object names, the state through the window's session.

#include "shell/uPrincipal.h"
#include "shell/widgets.h"
#include "statustexts.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTimer>
#include <memory>

// The window's controls, found by their object names.
class WindowProbe
{
public:
    // The probe borrows the window and never deletes it, so it must not be used after the window
    // is gone.
    explicit WindowProbe(const QWidget *w) : m_w(w) {}
    explicit WindowProbe(const QWidget &w) : m_w(&w) {}
    explicit WindowProbe(const std::unique_ptr<TfrmCorvella> &w) : m_w(w.get()) {}

    // Gives null when no child has both this name and type T, so a control renamed in the window
    // shows up here as a null pointer.
    template <typename T = QWidget> T *control(const char *name) const
    {
        return m_w->findChild<T *>(QLatin1String(name));
    }

// The method name doubles as the object name: (QLabel, lblStatus) becomes lblStatus(), which
// returns control<QLabel>("lblStatus").
#define CORVELLA_CONTROL(Type, name)                                                               \
    Type *name() const                                                                             \
    {                                                                                              \
        return control<Type>(#name);                                                               \
    }
    CORVELLA_CONTROL(QWidget, pnlPrincipal)
    CORVELLA_CONTROL(QFrame, pnlConectar)
    CORVELLA_CONTROL(QFrame, pnlConfiguracoes)
    CORVELLA_CONTROL(QPlainTextEdit, memoComandos)
    CORVELLA_CONTROL(QFrame, pnlLog)
    CORVELLA_CONTROL(QTimer, tmrConexao)
    CORVELLA_CONTROL(QLabel, Label1)
    CORVELLA_CONTROL(QComboBox, cbxPortas)
    CORVELLA_CONTROL(QLabel, lblStatus)
    CORVELLA_CONTROL(QPushButton, btnAtualizar)
    CORVELLA_CONTROL(QPushButton, btnResetar)
    CORVELLA_CONTROL(QLabel, lblDNS)
    CORVELLA_CONTROL(QLabel, lblServ)
    CORVELLA_CONTROL(QLabel, lblPorta)
    CORVELLA_CONTROL(QLabel, lblOperadora)
    CORVELLA_CONTROL(QLabel, lblIsAlive)
    CORVELLA_CONTROL(QLabel, lblOcioso)
    CORVELLA_CONTROL(QLabel, lblSinal)
    CORVELLA_CONTROL(RadioGroup, rgDNS)
    CORVELLA_CONTROL(FieldEdit, edtServidor)
    CORVELLA_CONTROL(FieldEdit, edtPorta)
    CORVELLA_CONTROL(QLabel, lblErrPorta)
    CORVELLA_CONTROL(QComboBox, cbxOperadora)
    CORVELLA_CONTROL(QRadioButton, rbDesabilitado)
    CORVELLA_CONTROL(QRadioButton, rbHabilitado)
    CORVELLA_CONTROL(FieldEdit, edtOcioso)
    CORVELLA_CONTROL(QLabel, lblErrOcioso)
    CORVELLA_CONTROL(FieldEdit, edtSinal)
    CORVELLA_CONTROL(QLabel, lblErrSinal)
    CORVELLA_CONTROL(QPushButton, btnEnviarConf)
    CORVELLA_CONTROL(QPushButton, btnReceberConf)
    CORVELLA_CONTROL(QLabel, lblError)
    CORVELLA_CONTROL(QLabel, lblLog)
#undef CORVELLA_CONTROL

private:
    const QWidget *m_w;
};

// The list can be changed while the window runs, as plugging a device would.
using Names = std::shared_ptr<QStringList>;

// The lambda holds its own share of the list, which therefore lives as long as the window's
// function does. The pointer must not be null; change the list through it, not by replacing it.
inline std::unique_ptr<TfrmCorvella> ShowWindow(const Names &names)
{
    auto window = std::make_unique<TfrmCorvella>([names] { return *names; });
    window->show();
    return window;
}

inline std::unique_ptr<TfrmCorvella> ShowWindow(const QStringList &names)
{
    return ShowWindow(std::make_shared<QStringList>(names));
}

// A missing label yields text such as "<no lblStatus>", so a comparison fails naming the label
// instead of crashing on null.
inline QString LabelText(const TfrmCorvella &w, const char *name)
{
    const auto *label = w.findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// False means disabled or not found, and a control inside a disabled parent also counts as
// disabled.
inline bool IsEnabled(const TfrmCorvella &w, const char *name)
{
    const auto *widget = w.findChild<QWidget *>(QLatin1String(name));
    return widget && widget->isEnabled();
}
