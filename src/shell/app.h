#pragma once

#include "shell/uPrincipal.h"

#include <QIcon>
#include <functional>

// The program's icon: the desktop menu's picture, in the sizes a window
// shows (PNG, which Qt reads without plugins).
QIcon ProgramIcon();

// Says in the window's log, once, which programs that take serial ports
// from under a modem tool (ModemManager, brltty) are running.
void NotePortGrabbers(TfrmCorvella &window);

// The exit code of a window program that found no graphical display it
// could use (no X11 or Wayland display set, or one that refused it).
constexpr int kExitNoDisplay = 3;

// "program --help" prints the usage text and the program is to end with exit
// code 0; any other command line is left to the program.
bool AnswerHelpRequest(int argc, char **argv, const char *usage);

// The program's entry, shared by corvella and corvella-demo: the
// single-instance guard, the application title, the one window, the loop.
// Exit code 0, also when another copy is running; kExitNoDisplay, with a
// message on standard error, when there is no display to show the window on.
// Port notes, by port name, are shown before the names in the port list.
// With a picture file, the window reads the first modem it finds, saves its
// picture there and ends (see SaveWindowPictureAfterRead).
int RunCorvella(int argc, char **argv, const TfrmCorvella::PortLister &listPorts,
                const QHash<QString, QString> &portNotes = {}, const QString &pictureFile = {});

// Makes the application, finding the display as RunCorvella does (without
// one: a message on standard error and kExitNoDisplay), and returns what run
// returns.
int RunWithDisplay(int argc, char **argv, const std::function<int()> &run);

// The run of the one window in an application already made, from the
// application's settings to the end of its loop: what RunCorvella does once
// the guard is taken and the display found. The window decides when the
// program ends: closing it while an operation is under way lets that
// operation run to its end first.
int RunMainWindow(const TfrmCorvella::PortLister &listPorts,
                  const QHash<QString, QString> &portNotes = {}, const QString &pictureFile = {});
