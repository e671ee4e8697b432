#pragma once

// Showing the real window on a given port list and reading it back by the
// controls' object names, for the port and poll tests.

#include "shell/uPrincipal.h"

#include <QLabel>
#include <QStringList>
#include <memory>

// The list can be changed while the window runs, as plugging a device would.
using Names = std::shared_ptr<QStringList>;

inline std::unique_ptr<TfrmCorvella> ShowWindow(const Names &names)
{
    // The lambda shares ownership of the list and copies its current contents at each call, so a
    // later change through names shows at the next call.
    auto window = std::make_unique<TfrmCorvella>([names] { return *names; });
    window->SetQuitRequest([] {});
    window->show();
    return window;
}

inline std::unique_ptr<TfrmCorvella> ShowWindow(const QStringList &names)
{
    // Wraps a private copy, so later changes to the caller's list do not reach the window.
    return ShowWindow(std::make_shared<QStringList>(names));
}

inline QString LabelText(const TfrmCorvella &w, const char *name)
{
    const auto *label = w.findChild<QLabel *>(QLatin1String(name));
    // A missing label yields text such as "<no lblStatus>", which makes a failed comparison name
    // the control.
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

inline bool IsEnabled(const TfrmCorvella &w, const char *name)
{
    const auto *widget = w.findChild<QWidget *>(QLatin1String(name));
    // False can also mean that no such widget exists, or that a parent is disabled.
    return widget && widget->isEnabled();
}

inline QString Connected(const QString &name)
{
    return QStringLiteral("Equipamento conectado na porta ") + name + QStringLiteral(".");
}
