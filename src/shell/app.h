#pragma once

#include "shell/uPrincipal.h"

#include <QIcon>

// The program's icon: the desktop menu's picture, in the sizes a window
// shows (PNG, which Qt reads without plugins).
QIcon ProgramIcon();

// The program's entry, shared by corvella and corvella-demo: the
// single-instance guard, the application title, the one window, the loop.
// Exit code 0 in every case, also when another copy is running. Port notes,
// by port name, are shown before the names in the port list.
int RunCorvella(int argc, char **argv, const TfrmCorvella::PortLister &listPorts,
                const QHash<QString, QString> &portNotes = {});
