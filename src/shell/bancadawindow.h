#pragma once

// corvella-bancada's window: the provisioning bench for the line operator.
// The operator chooses the ports, the profile, the trail and the names of
// the station and the operator, presses Iniciar, and puts modems in: each
// slot is a tile that says in one word, in a colour seen from a metre away,
// what its modem is going through, with its label and the time since it was
// put in. Beside the tiles, the shift's counts, the profile the station runs
// with, and the last attachments. Parar ends the shift as watch's first
// Ctrl+C does; pressed again, as its second. A line typed or scanned goes to
// the station as a label, whichever control has the focus.

#include "station/attachmentoutcome.h"
#include "station/slotstate.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>

class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace cli
{
class Watcher;
}

// What the window starts with: the command line's choices, or the
// defaults.
struct BancadaSetup {
    QStringList patterns;
    QString profilePath;
    QString trailPath;
    QString station;
    QString operatorName;
    // The fleet's server the trail is forwarded to (--store, --store-driver);
    // unset where not given: then the settings file may name one.
    std::optional<QString> storeAddress;
    std::optional<QString> storeDriver;
    // How long a modem may take to answer its first poll.
    int timeoutMs = 10000;
};

// The ports a bench watches unless told otherwise: the adapters' stable
// names.
QStringList DefaultBancadaPatterns();
// The defaults: those ports, watch's trail, this machine's name.
BancadaSetup DefaultBancadaSetup();

class BancadaWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit BancadaWindow(const BancadaSetup &setup, QWidget *parent = nullptr);
    ~BancadaWindow() override;

    // The shift's counts the window shows, as the station keeps them: read
    // from the trail at Iniciar (the outcomes after its last shift line),
    // then each attachment's; they stay shown once the station has ended.
    const cli::OutcomeCounts &counts() const { return m_counts; }
    bool running() const { return m_watcher != nullptr; }

public slots:
    // Iniciar: reads the profile, opens the trail and starts the station;
    // false, with the reason on the window, when it cannot.
    bool start();
    // Parar: the first press lets the writes under way finish, the second
    // stops them before their next command.
    void stop();
    // Novo turno: asks whether a new shift begins; once confirmed, the
    // station keeps the shift's line in the trail and the counts start from
    // zero.
    void askNewShift();
    // A slot's state, as the station says it.
    void showSlot(const cli::SlotState &state);
    // A label line, typed or scanned: it goes to the station, which gives it
    // to a unit by its rule; emits labelGiven.
    void giveLabel(const QString &line);
    // The label of the unit on port changed (given after its modem was
    // recognised, or corrected); empty where it has none any more.
    void showLabel(const QString &port, const QString &label);

signals:
    // The station has ended (after Parar, or after the window was closed).
    void stopped();
    // A label line went to the station.
    void labelGiven(const QString &line);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Tile {
        QFrame *frame = nullptr;
        QLabel *word = nullptr;
        QLabel *port = nullptr;
        QLabel *label = nullptr;
        QLabel *time = nullptr;
        QLabel *reason = nullptr;
        cli::SlotState state;
        // Since the state was said, for the time shown.
        QElapsedTimer since;
        // The last verdict, shown once the modem is taken out.
        QString lastVerdict;
    };

    void buildUi(const BancadaSetup &setup);
    Tile &tileFor(const cli::SlotState &state);
    void paintTile(Tile &tile);
    void showTime(Tile &tile);
    void showCounts(const cli::OutcomeCounts &counts);
    void beginNewShift();
    void addRecent(const cli::SlotState &state);
    void note(const QString &line);
    void setSituation(const QString &text);
    void lockSettings(bool locked);
    void onFinished();

    QLineEdit *m_ports = nullptr;
    QLineEdit *m_profile = nullptr;
    QPushButton *m_chooseProfile = nullptr;
    QLineEdit *m_trail = nullptr;
    QLineEdit *m_station = nullptr;
    QLineEdit *m_operator = nullptr;
    QLabel *m_profileInfo = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_newShift = nullptr;
    // The question Novo turno asks, while it is open.
    QPointer<QWidget> m_shiftQuestion;
    QLineEdit *m_labelLine = nullptr;
    QLabel *m_situation = nullptr;
    // What waits for the fleet's server; hidden without one.
    QLabel *m_backlog = nullptr;
    std::optional<QString> m_storeAddress;
    std::optional<QString> m_storeDriver;
    QWidget *m_tilesArea = nullptr;
    QGridLayout *m_tilesGrid = nullptr;
    QLabel *m_countPassed = nullptr;
    QLabel *m_countFailed = nullptr;
    QLabel *m_countErrors = nullptr;
    QLabel *m_countAborted = nullptr;
    QListWidget *m_recent = nullptr;
    QPlainTextEdit *m_messages = nullptr;

    int m_timeoutMs = 10000;
    std::unique_ptr<cli::Watcher> m_watcher;
    int m_stopPresses = 0;
    // A key is being passed on to the label line.
    bool m_forwarding = false;
    bool m_closeWhenStopped = false;
    // By port name; laid out by where each port sits, then its name, so that
    // the tiles keep the bench's order.
    std::map<QString, Tile> m_tiles;
    cli::OutcomeCounts m_counts;
    QTimer m_clock;
};

// The program's entry: the command line (ports, --profile, --audit,
// --station, --operator, --start), the one window, the loop. Exit code 0;
// 2 for a command line it cannot follow; 3 without a display.
int RunBancada(int argc, char **argv);
