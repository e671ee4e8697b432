#include "shell/app.h"

#include "shell/fonts.h"
#include "shell/instanceguard.h"
#include "shell/styleimages.h"
#include "shell/windowpicture.h"
#include "link/portgrabbers.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// What Qt says while it looks for a display, held back until it is known
// whether it found one. Written only on the thread that makes the
// application, before any other thread exists.
struct DisplaySearch {
    QtMessageHandler previous = nullptr;
    const char *program = "";
    QList<QPair<QtMsgType, QString>> platformMessages;
};
DisplaySearch *displaySearch = nullptr;

void PassOn(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (displaySearch->previous)
        displaySearch->previous(type, context, text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Without a display Qt ends the program itself, advising to reinstall it:
// wrong advice for a machine that simply has no screen. Say what is missing
// and what to use instead, then end with the program's own code.
[[noreturn]] void NoDisplay()
{
    const bool noneSet =
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    std::fprintf(stderr,
                 "%s: não foi possível abrir uma tela gráfica, e a janela precisa de uma "
                 "(X11 ou Wayland).\n",
                 displaySearch->program);
    if (noneSet)
        std::fputs("Nenhuma tela está definida: DISPLAY e WAYLAND_DISPLAY estão vazias.\n", stderr);
    std::fputs("Sem tela gráfica, configure o modem pela linha de comando: corvella-cli "
               "(corvella-cli --help).\n",
               stderr);
    for (const auto &[type, text] : std::as_const(displaySearch->platformMessages))
        std::fprintf(stderr, "detalhe do Qt: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(kExitNoDisplay);
}

void WatchDisplaySearch(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const bool platform = context.category && std::strncmp(context.category, "qt.qpa", 6) == 0;
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin")))
        NoDisplay();
    if (platform && type != QtFatalMsg)
        displaySearch->platformMessages.append({type, text});
    else
        PassOn(type, context, text);
}

} // namespace

void NotePortGrabbers(TfrmCorvella &window)
{
    for (const RunningProgram &grabber : RunningPortGrabbers())
        window.AppendLog(QStringLiteral("Aviso: ") + PortGrabberNote(grabber));
}

bool AnswerHelpRequest(int argc, char **argv, const char *usage)
{
    if (argc != 2 || std::strcmp(argv[1], "--help") != 0)
        return false;
    std::fputs(usage, stdout);
    return true;
}

QIcon ProgramIcon()
{
    // Every size rendered from the desktop menu's SVG; the window picks the
    // one nearest to what it draws. Read as PNG and nothing else: left free
    // to choose, Qt loads every image plugin to ask whether it reads PNG.
    QIcon icon;
    // The folder holds these PNGs alone. (A name filter would cost a regular
    // expression engine at start-up.)
    const QDir folder(QStringLiteral(":/icons"));
    for (const QString &name : folder.entryList(QDir::Files)) {
        QImageReader reader(folder.filePath(name), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

int RunWithDisplay(int argc, char **argv, const std::function<int()> &run)
{
    // The display is opened as the application is made.
    DisplaySearch search;
    search.program = std::strrchr(argv[0], '/') ? std::strrchr(argv[0], '/') + 1 : argv[0];
    displaySearch = &search;
    search.previous = qInstallMessageHandler(WatchDisplaySearch);
    QApplication app(argc, argv);
    qInstallMessageHandler(search.previous);
    // A display was found: what Qt said on the way goes out as it would have.
    for (const auto &[type, text] : std::as_const(search.platformMessages))
        PassOn(type, QMessageLogContext(nullptr, 0, nullptr, "qt.qpa"), text);
    displaySearch = nullptr;
    return run();
}

int RunCorvella(int argc, char **argv, const TfrmCorvella::PortLister &listPorts,
                const QHash<QString, QString> &portNotes, const QString &pictureFile)
{
    // A second copy ends at once and silently; the first one is left alone.
    if (!AcquireInstanceGuard(QStringLiteral("RazodadorUROR")))
        return 0;
    return RunWithDisplay(argc, argv,
                          [&] { return RunMainWindow(listPorts, portNotes, pictureFile); });
}

int RunMainWindow(const TfrmCorvella::PortLister &listPorts,
                  const QHash<QString, QString> &portNotes, const QString &pictureFile)
{
    // The window's caption stays exactly its own, so no display name is set.
    QApplication::setApplicationName(QStringLiteral("corvella"));
    // The desktop entry's name, so that a desktop can match the running
    // window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvella.Corvella"));
    // First, while no image has been read yet.
    CacheStyleImages();
    QApplication::setWindowIcon(ProgramIcon());
    // The window's own family for whatever it does not set a font on (tool
    // tips, menus, and the text a text box lays out while it is made), so no
    // second family is loaded for them.
    QFont font = QApplication::font();
    font.setFamily(DialogFontFamily());
    QApplication::setFont(font);

    // The window is gone from the screen as soon as it is closed, but a
    // read, send or reset under way still has commands to write: the
    // program ends when the window says it has finished closing.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    TfrmCorvella frmCorvella(listPorts);
    QObject::connect(&frmCorvella, &TfrmCorvella::finishedClosing, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    NotePortGrabbers(frmCorvella);
    for (auto note = portNotes.cbegin(); note != portNotes.cend(); ++note)
        frmCorvella.SetPortNote(note.key(), note.value());
    frmCorvella.show();
    if (!pictureFile.isEmpty())
        SaveWindowPictureAfterRead(&frmCorvella, pictureFile);
    return QApplication::exec();
}
