#pragma once

#include <QString>

class QWidget;

// Once the window has found its modem, presses "Receber configurações" as an
// operator would, and when the settings are in, saves a picture of the whole
// window to file (PNG) and ends the program: 0 when the settings were read
// and the picture written, 1 otherwise, with a line on standard error. For a
// demo run on a display nobody watches, and for the picture in the README.
void SaveWindowPictureAfterRead(QWidget *window, const QString &file);
