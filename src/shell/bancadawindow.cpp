/*
 * Shows a modem-writing bench in one window and drives the cli::Watcher that does the work.
 * start() checks the fields, builds the watcher with its store, connects its signals and locks the
 * fields; from then on those signals feed the tiles, the counts, the recent list and the messages.
 * m_watcher tells whether a station runs: it lives from start() until onFinished() deletes it. The
 * stop button and closing the window share stop(), and a close during a run waits for the watcher
 * to finish. Labels reach the watcher through the label line, to which eventFilter() sends keys
 * typed elsewhere in the window.
 */
#include "shell/bancadawindow.h"

#include "corvellaversion.h"
#include "shell/fonts.h"
#include "station/forwarder.h"
#include "station/forwardposition.h"
#include "station/jsonlinesstore.h"
#include "station/storeaddress.h"
#include "station/watcher.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSysInfo>
#include <QVBoxLayout>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace
{

using cli::SlotState;
using Kind = cli::SlotState::Kind;

// How many attachments the list of the last ones keeps.
constexpr int kRecentShown = 12;
// The width of a tile's text, within its smallest width.
constexpr int kTileWidth = 240;
// 240 - 24 = 216 pixels, the width to which tileFor() shortens a port name; a long name shown
// whole could widen its tile.
constexpr int kTileTextWidth = kTileWidth - 24;
// Of the profile's digest, what the operator compares by eye.
constexpr int kShortDigest = 12;

// Each class in a colour told apart from a metre away, white text on it.
QColor TileColour(Kind kind)
{
    // There is no default case, so a compiler that warns of unhandled enumerators points here when
    // a Kind is added. Waiting and Removed leave the switch for the grey below.
    switch (kind) {
    case Kind::Passed:
        return QColor(0x2e, 0x7d, 0x32);
    case Kind::Failed:
        return QColor(0xc6, 0x28, 0x28);
    case Kind::BenchError:
        return QColor(0xef, 0x6c, 0x00);
    case Kind::Aborted:
        return QColor(0x6a, 0x1b, 0x9a);
    case Kind::Reading:
    case Kind::Writing:
    case Kind::Verifying:
        return QColor(0x15, 0x65, 0xc0);
    case Kind::Waiting:
    case Kind::Removed:
        break;
    }
    return QColor(0x75, 0x75, 0x75);
}

// Whole seconds, the rest cut off, and no hours: 125900 ms gives 125 s and so "2:05", and an hour
// shows as "60:00".
QString MinutesAndSeconds(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The parent owns the label. The object name has no effect on what is shown; it lets the label be
// found with findChild() or picked out in a style sheet.
QLabel *NamedLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

QLineEdit *NamedLine(const QString &name, const QString &text, QWidget *parent)
{
    auto *line = new QLineEdit(text, parent);
    line->setObjectName(name);
    return line;
}

} // namespace

// The by-id links on Linux are named after the adapter, not after the order in which devices turn
// up, so a port keeps its name when plugged in again. The tiles depend on that, as they are kept
// by port name.
QStringList DefaultBancadaPatterns()
{
#ifdef Q_OS_WIN
    return {QStringLiteral("COM*")};
#else
    return {QStringLiteral("/dev/serial/by-id/*")};
#endif
}

// Fills in what a station can run with unasked. The profile is not among it, and start() refuses
// an empty one.
BancadaSetup DefaultBancadaSetup()
{
    BancadaSetup setup;
    setup.patterns = DefaultBancadaPatterns();
    setup.trailPath = cli::DefaultTrailPath();
    setup.station = QSysInfo::machineHostName();
    return setup;
}

// The store's address, its driver and the timeout have no field in the window, so they are kept in
// members; the rest of the setup goes into the fields, and start() reads it back from there.
BancadaWindow::BancadaWindow(const BancadaSetup &setup, QWidget *parent)
    : QMainWindow(parent), m_storeAddress(setup.storeAddress), m_storeDriver(setup.storeDriver),
      m_timeoutMs(setup.timeoutMs)
{
    setObjectName(QStringLiteral("bancada"));
    setWindowTitle(QStringLiteral("Corvella - bancada"));
    buildUi(setup);
    m_clock.setInterval(1000);
    // Redraws the times once a second, whether or not a station runs; a tile that is not working
    // just shows the same time again.
    connect(&m_clock, &QTimer::timeout, this, [this] {
        for (auto &[port, tile] : m_tiles)
            showTime(tile);
    });
    m_clock.start();
    // Installed on the application, since a key press goes to whichever widget has the focus;
    // eventFilter() narrows it down to this window.
    qApp->installEventFilter(this);
}

BancadaWindow::~BancadaWindow()
{
    // Done before the members and child widgets are destroyed: events may still be sent meanwhile,
    // and eventFilter() reads m_watcher and m_labelLine.
    qApp->removeEventFilter(this);
}

// Runs once, from the constructor. It leaves the controls as lockSettings(false) would: the
// settings and Iniciar enabled, with Parar, Novo turno and the label line disabled until a station
// runs.
void BancadaWindow::buildUi(const BancadaSetup &setup)
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centro"));
    setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);

    // What the station runs with, locked while it runs.
    auto *choices = new QGridLayout;
    const auto caption = [central](const QString &text, const QString &name) {
        QLabel *label = NamedLabel(name, central);
        label->setText(text);
        return label;
    };
    // Joined with the same space at which start() splits the text again.
    m_ports = NamedLine(QStringLiteral("portas"), setup.patterns.join(QLatin1Char(' ')), central);
    m_ports->setToolTip(QStringLiteral("nomes ou padrões de portas, separados por espaços"));
    m_profile = NamedLine(QStringLiteral("perfil"), setup.profilePath, central);
    m_chooseProfile = new QPushButton(QStringLiteral("Escolher..."), central);
    m_chooseProfile->setObjectName(QStringLiteral("escolherPerfil"));
    m_trail = NamedLine(QStringLiteral("registro"), setup.trailPath, central);
    m_station = NamedLine(QStringLiteral("estacao"), setup.station, central);
    m_operator = NamedLine(QStringLiteral("operador"), setup.operatorName, central);
    choices->addWidget(caption(QStringLiteral("Portas:"), QStringLiteral("rotuloPortas")), 0, 0);
    choices->addWidget(m_ports, 0, 1, 1, 2);
    choices->addWidget(caption(QStringLiteral("Perfil:"), QStringLiteral("rotuloPerfil")), 1, 0);
    choices->addWidget(m_profile, 1, 1);
    choices->addWidget(m_chooseProfile, 1, 2);
    choices->addWidget(caption(QStringLiteral("Registro:"), QStringLiteral("rotuloRegistro")), 2,
                       0);
    choices->addWidget(m_trail, 2, 1, 1, 2);
    choices->addWidget(caption(QStringLiteral("Estação:"), QStringLiteral("rotuloEstacao")), 0, 3);
    choices->addWidget(m_station, 0, 4);
    choices->addWidget(caption(QStringLiteral("Operador:"), QStringLiteral("rotuloOperador")), 1,
                       3);
    choices->addWidget(m_operator, 1, 4);
    m_profileInfo = NamedLabel(QStringLiteral("perfilEmUso"), central);
    m_profileInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    choices->addWidget(m_profileInfo, 2, 3, 1, 2);
    layout->addLayout(choices);

    auto *controls = new QHBoxLayout;
    m_start = new QPushButton(QStringLiteral("Iniciar"), central);
    m_start->setObjectName(QStringLiteral("iniciar"));
    m_stop = new QPushButton(QStringLiteral("Parar"), central);
    m_stop->setObjectName(QStringLiteral("parar"));
    m_stop->setEnabled(false);
    // The counts start again from zero; the trail keeps every line.
    m_newShift = new QPushButton(QStringLiteral("Novo turno"), central);
    m_newShift->setObjectName(QStringLiteral("novoTurno"));
    m_newShift->setEnabled(false);
    m_labelLine = NamedLine(QStringLiteral("etiqueta"), QString(), central);
    m_labelLine->setPlaceholderText(
        QStringLiteral("etiqueta: leia com o leitor ou digite e Enter"));
    m_labelLine->setEnabled(false);
    m_situation = NamedLabel(QStringLiteral("situacao"), central);
    m_situation->setText(QStringLiteral("parada"));
    controls->addWidget(m_start);
    controls->addWidget(m_stop);
    controls->addWidget(m_newShift);
    controls->addWidget(m_labelLine, 1);
    controls->addWidget(m_situation, 1);
    layout->addLayout(controls);

    // The shift's counts, large enough to read across the bench.
    auto *countsRow = new QHBoxLayout;
    QFont countFont(DialogFontFamily());
    countFont.setPixelSize(22);
    countFont.setBold(true);
    // Each pair holds the address of a member pointer, so that assigning through it sets
    // m_countPassed and its fellows themselves, not a copy.
    for (auto [label, name] :
         {std::pair{&m_countPassed, "contagemOk"}, std::pair{&m_countFailed, "contagemFalhou"},
          std::pair{&m_countErrors, "contagemErro"},
          std::pair{&m_countAborted, "contagemInterrompido"}}) {
        *label = NamedLabel(QString::fromLatin1(name), central);
        (*label)->setFont(countFont);
        countsRow->addWidget(*label);
    }
    countsRow->addStretch(1);
    m_backlog = NamedLabel(QStringLiteral("aguardandoServidor"), central);
    m_backlog->setFont(countFont);
    // Stays hidden until start() has a server to forward records to.
    m_backlog->hide();
    countsRow->addWidget(m_backlog);
    layout->addLayout(countsRow);
    // Gives the labels their text now; otherwise they would be blank until the first start().
    showCounts(m_counts);

    auto *scroll = new QScrollArea(central);
    scroll->setObjectName(QStringLiteral("rolagemLadrilhos"));
    scroll->setWidgetResizable(true);
    m_tilesArea = new QWidget(scroll);
    m_tilesArea->setObjectName(QStringLiteral("ladrilhos"));
    m_tilesGrid = new QGridLayout(m_tilesArea);
    // Keeps a few tiles together in the corner instead of spreading them over the whole area.
    m_tilesGrid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(m_tilesArea);
    layout->addWidget(scroll, 3);

    auto *lower = new QHBoxLayout;
    m_recent = new QListWidget(central);
    m_recent->setObjectName(QStringLiteral("ultimos"));
    m_recent->setFocusPolicy(Qt::NoFocus);
    m_messages = new QPlainTextEdit(central);
    m_messages->setObjectName(QStringLiteral("mensagens"));
    m_messages->setReadOnly(true);
    // Past 500 lines the oldest ones are dropped, so a bench left running for days does not grow
    // this text without end.
    m_messages->setMaximumBlockCount(500);
    lower->addWidget(m_recent, 1);
    lower->addWidget(m_messages, 1);
    layout->addLayout(lower, 1);

    connect(m_start, &QPushButton::clicked, this, &BancadaWindow::start);
    connect(m_stop, &QPushButton::clicked, this, &BancadaWindow::stop);
    connect(m_newShift, &QPushButton::clicked, this, &BancadaWindow::askNewShift);
    // A window-modal dialog, opened without a loop of its own: the bench's
    // events go on meanwhile.
    connect(m_chooseProfile, &QPushButton::clicked, this, [this] {
        auto *dialog = new QFileDialog(this, QStringLiteral("Perfil"), m_profile->text(),
                                       QStringLiteral("Perfis (*.json);;Todos os arquivos (*)"));
        dialog->setObjectName(QStringLiteral("dialogoPerfil"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QFileDialog::fileSelected, m_profile, &QLineEdit::setText);
        dialog->open();
    });
    connect(m_labelLine, &QLineEdit::returnPressed, this, [this] {
        // The text is taken and the line emptied before the label is handed on, so the next scan
        // starts on an empty line.
        const QString line = m_labelLine->text();
        m_labelLine->clear();
        giveLabel(line);
    });
    resize(1100, 720);
}

// Returns true only once the watcher has been started. Each refusal on the way puts its reason in
// the situation line and leaves the fields unlocked, so the operator can correct them and press
// Iniciar again.
bool BancadaWindow::start()
{
    // Also covers a station that is still stopping: m_watcher lasts until onFinished().
    if (m_watcher)
        return false;
    // Runs of spaces count as one: "COM3  COM4" gives two patterns, and a field of spaces alone
    // gives none, which is refused below.
    const QStringList patterns = m_ports->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (patterns.isEmpty()) {
        setSituation(QStringLiteral("diga ao menos uma porta ou padrão de portas"));
        return false;
    }
    if (m_station->text().trimmed().isEmpty()) {
        setSituation(QStringLiteral("a estação precisa de um nome"));
        return false;
    }
    // The profile is read once: the station runs with these bytes, whatever
    // becomes of the file meanwhile.
    const QString profilePath = m_profile->text();
    if (profilePath.isEmpty()) {
        setSituation(QStringLiteral("escolha o perfil a gravar"));
        return false;
    }
    const cli::ProfileFile file = cli::ReadProfileFile(profilePath);
    if (!file.error.isEmpty()) {
        setSituation(file.error);
        return false;
    }
    const cli::ProfileParse parse = cli::ParseProfile(file.bytes, profilePath);
    // The parser's complaints and those of CheckSettings are gathered and shown together, so a bad
    // profile can be corrected in one go. Having no values is an error of its own only when the
    // parser found none, so that an unreadable profile is not called empty as well.
    QStringList errors = parse.errors;
    if (parse.values.isEmpty() && errors.isEmpty())
        errors << QStringLiteral("o perfil não tem nenhuma configuração");
    errors << cli::CheckSettings(parse.values).errors;
    if (!errors.isEmpty()) {
        setSituation(QStringLiteral("perfil recusado: ") + errors.join(QStringLiteral("; ")));
        return false;
    }

    cli::WatchSetup setup;
    setup.patterns = patterns;
    setup.given = parse.values;
    setup.profileName = QFileInfo(profilePath).fileName();
    // Taken from the bytes parsed above and not from a second read, so the digest belongs to
    // exactly the profile in use.
    setup.profileSha256 = QString::fromLatin1(
        QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha256).toHex());
    setup.auditPath = m_trail->text();
    setup.timeoutMs = m_timeoutMs;
    setup.version = QStringLiteral(CORVELLA_VERSION);
    setup.station = m_station->text().trimmed();
    if (!m_operator->text().trimmed().isEmpty())
        setup.operatorName = m_operator->text().trimmed();

    // The trail on this machine; with a fleet's server, forwarded to it from
    // there, the bench never waiting on it.
    const cli::StoreChoice server = cli::ChooseStore(m_storeAddress, m_storeDriver, true);
    if (!server.complaint.isEmpty()) {
        setSituation(QStringLiteral("servidor recusado: ") + server.complaint);
        return false;
    }
    // Filled by one of two branches: a ForwardedStore when a server was chosen and the build has
    // CORVELLA_STORE, otherwise a JsonLinesStore on the trail file.
    std::unique_ptr<cli::AuditStore> store;
#ifdef CORVELLA_STORE
    if (server.address) {
        auto forwarded = std::make_unique<cli::ForwardedStore>(setup.auditPath, *server.address);
        // The forwarder is fetched and connected here, while the store still has its own type;
        // below it is held only as an AuditStore.
        cli::Forwarder *forwarder = forwarded->forwarder();
        connect(forwarder, &cli::Forwarder::waiting, this,
                [this](qint64 records, const QDateTime &since) {
                    cli::Backlog backlog;
                    backlog.records = records;
                    backlog.since = since;
                    m_backlog->setText(
                        cli::BacklogWords(backlog, QDateTime::currentDateTime()));
                });
        connect(forwarder, &cli::Forwarder::stateSaid, this,
                [this](const QString &words, bool) { note(words); });
        connect(forwarder, &cli::Forwarder::warned, this, &BancadaWindow::note);
        // Replaces whatever an earlier run left in the label, and stands until the forwarder's
        // first waiting signal.
        m_backlog->setText(QStringLiteral("nenhum registro aguardando o servidor"));
        m_backlog->show();
        store = std::move(forwarded);
    }
#endif
    if (!store) {
        // An address without a store means a build without CORVELLA_STORE. The start is refused
        // instead of going on with the local trail alone, which would leave the operator believing
        // that the records reach the server.
        if (server.address) {
            setSituation(QStringLiteral("servidor recusado: esta compilação não envia "
                                        "registros a um servidor (foi feita sem o Qt Sql)"));
            return false;
        }
        // An earlier start may have shown it, as the server is chosen anew each time.
        m_backlog->hide();
        store = std::make_unique<cli::JsonLinesStore>(setup.auditPath);
    }
    // The watcher takes over the store. Its signals are connected before openTrail() and start(),
    // so that nothing either of them says is lost.
    m_watcher = std::make_unique<cli::Watcher>(setup, std::move(store));
    connect(m_watcher.get(), &cli::Watcher::slotChanged, this, &BancadaWindow::showSlot);
    connect(m_watcher.get(), &cli::Watcher::shiftCountsChanged, this, &BancadaWindow::showCounts);
    connect(m_watcher.get(), &cli::Watcher::labelled, this,
            [this](const QString &port, int, const QString &label) { showLabel(port, label); });
    connect(m_watcher.get(), &cli::Watcher::said, this, &BancadaWindow::note);
    connect(m_watcher.get(), &cli::Watcher::verdictSaid, this, &BancadaWindow::note);
    connect(m_watcher.get(), &cli::Watcher::warned, this, &BancadaWindow::note);
    connect(m_watcher.get(), &cli::Watcher::abortedSaid, this, &BancadaWindow::note);
    connect(m_watcher.get(), &cli::Watcher::stopSaid, this,
            [this](const QString &line, int writesLeft) {
                note(line + (writesLeft > 0 ? QStringLiteral(" (Parar de novo para parar já)")
                                            : QString()));
            });
    // Not from inside the watcher's own signal: it is deleted once over.
    connect(m_watcher.get(), &cli::Watcher::finished, this, &BancadaWindow::onFinished,
            Qt::QueuedConnection);
    // Once what the station says reaches the window: opening the trail tells
    // of the attachments an earlier run left unfinished.
    if (const QString error = m_watcher->openTrail(); !error.isEmpty()) {
        // The rest of the window takes m_watcher as the sign of a running station, so it must not
        // outlive a failed start. The fields have not been locked yet and need no undoing.
        m_watcher.reset();
        setSituation(error);
        return false;
    }
    // The shift's counts as the trail has them, earlier runs' included.
    showCounts(m_watcher->shiftCounts());

    m_profileInfo->setText(QStringLiteral("perfil ") + setup.profileName +
                           QStringLiteral(" · sha256 ") + setup.profileSha256.left(kShortDigest));
    m_profileInfo->setToolTip(setup.profileSha256);
    // Makes the first Parar of this run the gentle one again, however the last run was ended.
    m_stopPresses = 0;
    // Comes after the last step that can refuse the start, so no refusal has to unlock anything.
    lockSettings(true);
    setSituation(QStringLiteral("aguardando modems em ") + patterns.join(QStringLiteral(", ")));
    m_watcher->start();
    return true;
}

// Shared by the button and closeEvent(), which count together: closing the window and then
// pressing Parar makes two presses. The first lets the writes under way finish, and a later one
// stops them before their next command. The watcher is not deleted here but in onFinished().
void BancadaWindow::stop()
{
    if (!m_watcher)
        return;
    ++m_stopPresses;
    if (m_stopPresses == 1) {
        m_stop->setText(QStringLiteral("Parar já"));
        setSituation(QStringLiteral("parando: as gravações em andamento vão até o fim"));
        // No signal is raised here; SIGINT only goes along as the argument.
        m_watcher->stop(SIGINT);
    } else {
        // Nothing stronger is left to ask for. lockSettings(true) enables the button again at the
        // next start.
        m_stop->setEnabled(false);
        setSituation(QStringLiteral("parando já: antes do próximo comando"));
        m_watcher->stopNow(SIGINT);
    }
}

// Runs from the event loop, after the watcher's finished signal has returned, and brings the
// window back to the state in which start() is possible.
void BancadaWindow::onFinished()
{
    // Has to come before close() below: closeEvent() turns a close away for as long as m_watcher
    // exists.
    m_watcher.reset();
    lockSettings(false);
    m_stop->setText(QStringLiteral("Parar"));
    setSituation(QStringLiteral("parada"));
    emit stopped();
    if (m_closeWhenStopped)
        close();
}

// Settings and running controls are enabled in turn, never both. start() has already copied the
// settings, so an edit during a run would only make the window show values that are not in use.
void BancadaWindow::lockSettings(bool locked)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{
             m_ports, m_profile, m_chooseProfile, m_trail, m_station, m_operator, m_start})
        widget->setEnabled(!locked);
    m_stop->setEnabled(locked);
    m_newShift->setEnabled(locked);
    m_labelLine->setEnabled(locked);
    // After the enabling above, since a disabled widget cannot take the focus. The first scan then
    // lands in the line directly.
    if (locked)
        m_labelLine->setFocus();
}

// Spaces at the ends are cut, and a bare Enter gives no label. labelGiven carries the trimmed text
// and is emitted even when no station runs to take it.
void BancadaWindow::giveLabel(const QString &line)
{
    const QString label = line.trimmed();
    if (label.isEmpty())
        return;
    // Where it went, or why it was refused, the station says in the
    // messages; the tile shows it once it is its unit's.
    if (m_watcher)
        m_watcher->giveLabel(label);
    emit labelGiven(label);
}

// Finds the port's tile or builds one and lays the grid out again. A new tile has neither state
// nor colour yet; showSlot() gives it both right after.
BancadaWindow::Tile &BancadaWindow::tileFor(const SlotState &state)
{
    // A tile per port name: a modem put in again, or the next one, comes back
    // to its slot's tile even when the system gives it another device.
    if (const auto it = m_tiles.find(state.port); it != m_tiles.end())
        return it->second;
    Tile &tile = m_tiles[state.port];
    tile.frame = new QFrame(m_tilesArea);
    tile.frame->setObjectName(QStringLiteral("ladrilho"));
    // All tile frames share one object name, so this property, with the full port name, is what
    // tells them apart.
    tile.frame->setProperty("porta", state.port);
    tile.frame->setFrameShape(QFrame::StyledPanel);
    // Without this the frame would not paint the background colour that paintTile() sets in its
    // palette.
    tile.frame->setAutoFillBackground(true);
    tile.frame->setMinimumSize(kTileWidth, 160);
    auto *layout = new QVBoxLayout(tile.frame);
    tile.word = NamedLabel(QStringLiteral("estado"), tile.frame);
    QFont big(DialogFontFamily());
    big.setPixelSize(34);
    big.setBold(true);
    tile.word->setFont(big);
    QFont medium(DialogFontFamily());
    medium.setPixelSize(18);
    tile.port = NamedLabel(QStringLiteral("porta"), tile.frame);
    tile.label = NamedLabel(QStringLiteral("etiquetaDoModem"), tile.frame);
    tile.label->setFont(medium);
    tile.time = NamedLabel(QStringLiteral("tempo"), tile.frame);
    tile.time->setFont(medium);
    tile.reason = NamedLabel(QStringLiteral("motivo"), tile.frame);
    tile.reason->setWordWrap(true);
    for (QLabel *label : {tile.word, tile.port, tile.label, tile.time, tile.reason})
        layout->addWidget(label);
    layout->addStretch(1);
    // The name's middle goes first: an adapter's stable name differs in its
    // serial number, near the end.
    tile.port->setText(tile.port->fontMetrics().elidedText(QFileInfo(state.port).fileName(),
                                                           Qt::ElideMiddle, kTileTextWidth));
    tile.port->setToolTip(state.port);

    // In the bench's order: where each port sits, then its name.
    std::vector<std::pair<QString, QFrame *>> order;
    // The key is the slot, a newline and the port. A newline sorts before any printable character,
    // so slot "1" comes before "10" whatever their ports are called. The new tile's own state is
    // still blank, hence its slot is read from the argument.
    for (auto &[port, each] : m_tiles)
        order.push_back(
            {(port == state.port ? state.slot : each.state.slot) + QLatin1Char('\n') + port,
             each.frame});
    std::sort(order.begin(), order.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    constexpr int kColumns = 4;
    // Every tile is placed again, as the new one may belong in the middle; adding a widget the
    // layout already holds moves it. With four columns, the sixth tile (i = 5) goes to row 1,
    // column 1.
    for (size_t i = 0; i < order.size(); ++i)
        m_tilesGrid->addWidget(order[i].second, int(i) / kColumns, int(i) % kColumns);
    tile.frame->show();
    return tile;
}

// Takes in a port's new state whole, whatever the tile showed before. Only a state that carries a
// verdict is added to the recent list, so progress reports do not fill it.
void BancadaWindow::showSlot(const SlotState &state)
{
    Tile &tile = tileFor(state);
    // Kept apart from the state, which the next report overwrites: once the modem is removed,
    // paintTile() still shows how it ended.
    if (state.verdict)
        tile.lastVerdict = SlotKindWord(state.kind);
    tile.state = state;
    // Restarted with each report, because elapsedMs in the state covers the time up to it;
    // showTime() adds what has passed since.
    tile.since.start();
    paintTile(tile);
    if (state.verdict)
        addRecent(state);
}

// Changes only the label and leaves the tile's timer alone, so the time shown runs on without a
// jump. A port without a tile is passed over. An empty label becomes no label at all, which
// paintTile() words as "sem etiqueta".
void BancadaWindow::showLabel(const QString &port, const QString &label)
{
    const auto it = m_tiles.find(port);
    if (it == m_tiles.end())
        return;
    it->second.state.label =
        label.isEmpty() ? std::nullopt : std::optional<QString>(label);
    paintTile(it->second);
}

// Draws the tile from its stored state alone, so callers change the state first and then call
// this.
void BancadaWindow::paintTile(Tile &tile)
{
    const SlotState &state = tile.state;
    QString word = SlotKindWord(state.kind);
    // The progress is added only while the slot works and the number of steps is known: step 3 of
    // 12 appends " 3/12".
    if (state.working() && state.steps > 0)
        word += QStringLiteral(" %1/%2").arg(state.step).arg(state.steps);
    tile.word->setText(word);
    // The word without the progress, so the property changes with the kind and not with each step.
    tile.frame->setProperty("estado", SlotKindWord(state.kind));
    QPalette palette = tile.frame->palette();
    palette.setColor(QPalette::Window, TileColour(state.kind));
    // The labels inside the frame inherit this, so the white text need not be set on each one.
    palette.setColor(QPalette::WindowText, Qt::white);
    tile.frame->setPalette(palette);
    tile.label->setText(state.label ? *state.label : QStringLiteral("sem etiqueta"));
    QString reason = state.reason;
    // A port that never reached a verdict keeps the reason its state brought.
    if (state.kind == Kind::Removed && !tile.lastVerdict.isEmpty())
        reason = QStringLiteral("último: ") + tile.lastVerdict;
    tile.reason->setText(reason);
    showTime(tile);
}

void BancadaWindow::showTime(Tile &tile)
{
    const SlotState &state = tile.state;
    if (state.kind == Kind::Removed) {
        tile.time->clear();
        return;
    }
    // While the slot works the time runs on: 30000 ms reported and 5 s since then show as "0:35".
    // In any other state it stands still at the reported value.
    const qint64 ms = state.elapsedMs + (state.working() ? tile.since.elapsed() : 0);
    tile.time->setText(MinutesAndSeconds(ms));
}

// The counts come as totals and replace those shown; nothing is added up here.
void BancadaWindow::showCounts(const cli::OutcomeCounts &counts)
{
    using cli::AttachmentOutcome;
    m_counts = counts;
    m_countPassed->setText(QStringLiteral("OK %1").arg(counts.of(AttachmentOutcome::Pass)));
    m_countFailed->setText(QStringLiteral("falhou %1").arg(counts.of(AttachmentOutcome::Fail)));
    m_countErrors->setText(QStringLiteral("erro %1").arg(counts.of(AttachmentOutcome::Error)));
    m_countAborted->setText(
        QStringLiteral("interrompido %1").arg(counts.of(AttachmentOutcome::Aborted)));
}

// Only asks. The shift begins in beginNewShift(), once the operator has confirmed.
void BancadaWindow::askNewShift()
{
    if (!m_watcher)
        return;
    // A second press before the question showed (a double click) asks once.
    if (m_shiftQuestion && m_shiftQuestion->isVisible()) {
        m_shiftQuestion->raise();
        return;
    }
    // Window-modal, opened without a loop of its own: the bench's events go
    // on meanwhile. Cancelar is the default: a label scanned into the
    // question ends with Enter, which must not begin a shift.
    auto *question = new QMessageBox(
        QMessageBox::Question, QStringLiteral("Novo turno"),
        QStringLiteral("Começar um novo turno? As contagens voltam a zero; o registro "
                       "guarda todas as ligações."),
        QMessageBox::NoButton, this);
    question->setObjectName(QStringLiteral("dialogoNovoTurno"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *confirm =
        question->addButton(QStringLiteral("Novo turno"), QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("confirmarNovoTurno"));
    QPushButton *cancel = question->addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelarNovoTurno"));
    question->setDefaultButton(cancel);
    question->setEscapeButton(cancel);
    // Emitted for Cancelar too, also when Escape stands in for it, so the button has to be
    // compared.
    connect(question, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton *button) {
        if (button == confirm)
            beginNewShift();
    });
    m_shiftQuestion = question;
    question->open();
}

void BancadaWindow::beginNewShift()
{
    // The station may have ended while the question was open.
    if (!m_watcher)
        return;
    // An empty text means success. The labels are not reset here; they follow when the watcher
    // emits shiftCountsChanged.
    if (const QString error = m_watcher->newShift(); !error.isEmpty()) {
        setSituation(QStringLiteral("o novo turno não foi registrado: ") + error);
        // Said in both places, since the next change of situation overwrites the first while the
        // messages keep theirs.
        note(QStringLiteral("o novo turno não foi registrado: ") + error);
        return;
    }
    note(QStringLiteral("novo turno: as contagens começam do zero"));
}

// The newest entry goes on top, with the label the slot had at its verdict; a label that arrives
// later does not change it.
void BancadaWindow::addRecent(const SlotState &state)
{
    m_recent->insertItem(0, QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")) +
                                QStringLiteral("  ") + QFileInfo(state.port).fileName() +
                                QStringLiteral("  ") + SlotKindWord(state.kind) +
                                (state.label ? QStringLiteral("  ") + *state.label : QString()));
    // takeItem() hands the item over to the caller, hence the delete. The thirteenth entry pushes
    // out the oldest.
    while (m_recent->count() > kRecentShown)
        delete m_recent->takeItem(m_recent->count() - 1);
}

void BancadaWindow::note(const QString &line)
{
    m_messages->appendPlainText(line);
}

void BancadaWindow::setSituation(const QString &text)
{
    m_situation->setText(text);
}

// A close during a run is put off, not refused for good: m_closeWhenStopped makes onFinished()
// call close() again, and by then m_watcher is gone and the event is accepted.
void BancadaWindow::closeEvent(QCloseEvent *event)
{
    if (!m_watcher) {
        event->accept();
        return;
    }
    // The writes under way go to their end first, as Parar has it; closing
    // again stops them before their next command.
    event->ignore();
    m_closeWhenStopped = true;
    stop();
}

bool BancadaWindow::eventFilter(QObject *watched, QEvent *event)
{
    // While the station runs, what is typed goes to the label line, whatever
    // has the focus: a scanner types its code and Enter.
    // Not what the label line has already (its own keys, which it passes on
    // to its parents once done with them), nor what it is being given.
    if (event->type() != QEvent::KeyPress || !m_watcher || m_forwarding ||
        QApplication::focusWidget() == m_labelLine)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Qt delivers a key press to the window object first, which is no QWidget; it is let through
    // here and seen again at the widget. Keys typed into a dialog belong to another window and
    // stay there.
    if (!widget || widget->window() != this)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Enter is admitted by its key because its text is a carriage return, which does not count as
    // printable. Tab and the arrows pass neither test, so they keep working for the focused
    // widget.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool printable = !key->text().isEmpty() && key->text().at(0).isPrint();
    if (!enter && !printable)
        return false;
    // A fresh event for the label line, as the original is still being delivered. It can live on
    // the stack because sendEvent() returns only once it has been handled.
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
    // The copy passes through this same filter on its way to the label line. Without the flag it
    // would be forwarded again, and so on without end.
    m_forwarding = true;
    QCoreApplication::sendEvent(m_labelLine, &copy);
    m_forwarding = false;
    // The key ends here; otherwise the focused widget would act on it too, and a space within a
    // label would press a focused button.
    return true;
}
