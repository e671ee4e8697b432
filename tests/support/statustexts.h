#pragma once

// Status texts the tests wait for, whether they read a window or a form.

#include <QString>

inline QString Connected(const QString &name)
{
    return QStringLiteral("Equipamento conectado na porta ") + name + QStringLiteral(".");
}
