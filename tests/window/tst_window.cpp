// The main window: its controls, its state after the first showing, how
// events reach the handlers, the message areas and closing down. Each test
// runs a fresh window against its own simulated modem.

#include "modemsimulator.h"
#include "namedprocess.h"
#include "rules/portnames.h"
#include "shell/app.h"
#include "shell/uPrincipal.h"
#include "shell/widgets.h"
#include "testlocale.h"
#include "unprivileged.h"
#include "waits.h"
#include "windowprobe.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

namespace
{

// Runs the real main window against a simulated modem and checks what the operator would see:
// geometry, colours, enabled controls, messages, and the commands that reach the modem. init()
// starts a new modem for each test and row, showWindow() opens a window on its port and waits for
// the start-up link to end, and cleanup() takes the window down before the modem. Tests reach
// controls through WindowProbe or by object name, and stop the poll timer where a poll could
// change what they look at. Drawn text is judged from grabbed pixels by BackgroundOf(), InkOf()
// and InkRunWidths(), while WhenTrue() lets a test act in the middle of a poll or a running
// operation. Tests that need something set before the first showing, or a port that never opens,
// build the window themselves.
const QString kClosing = QStringLiteral("Aguarde, finalizando conexão.");

// Every control the operator can use, in the order of the tab chain.
const QStringList kOperatorControls = {
    "btnResetar", "cbxPortas",     "btnAtualizar",   "rgDNS",        "edtServidor",
    "edtPorta",   "cbxOperadora",  "rbDesabilitado", "rbHabilitado", "edtOcioso",
    "edtSinal",   "btnEnviarConf", "btnReceberConf"};

// The colour that fills most of the widget as drawn: its background.
QColor BackgroundOf(const QImage &image)
{
    // Counts how often each exact pixel value occurs. Text and its blended edges spread over many
    // values, while a plain background gathers in one.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    // Starting below zero lets the first entry win. For an empty image the loop does not run and
    // the result is black; on a tie the hash's order decides.
    int mostCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    return QColor::fromRgb(most);
}

// The widget's text as drawn: the pixels that stand out from its background,
// and how many of them have the hue of the given colour. The edges of the
// glyphs blend the text's colour into the background, so which exact values
// occur depends on the font and its antialiasing; their hue does not. The
// faintest edge pixels, too close to the background to show a hue, are not
// counted.
struct Ink {
    int pixels = 0;
    int ofHue = 0;
    // More than half is asked for, not half: 6 of 10 pixels pass and 5 do not. A widget without
    // ink fails too, so a label must hold text before it is judged.
    bool mostlyOfHue() const { return pixels > 0 && 2 * ofHue > pixels; }
};

// Draws the widget as it stands, takes its commonest colour as background and sorts the other
// pixels by contrast and then by hue.
Ink InkOf(QWidget *widget, const QColor &colour)
{
    const QImage image = widget->grab().toImage();
    const QColor background = BackgroundOf(image);
    const int hue = colour.hsvHue();
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The largest difference in a single channel counts, not the sum. Pure red on a light
            // grey of 240 differs by 240 in green and blue, far above the threshold of 48.
            const int contrast = std::max({std::abs(pixel.red() - background.red()),
                                           std::abs(pixel.green() - background.green()),
                                           std::abs(pixel.blue() - background.blue())});
            if (contrast < 48)
                continue;
            ++ink.pixels;
            // Hue is an angle, so 350 and 0 are 10 apart and not 350; the smaller way round is
            // compared with 20.
            const int distance = std::abs(pixel.hsvHue() - hue) % 360;
            // Qt gives hue -1 for greys, black and white. Without the first test such a pixel
            // would lie 1 away from red's hue 0 and be counted as red.
            if (pixel.hsvHue() >= 0 && std::min(distance, 360 - distance) <= 20)
                ++ink.ofHue;
        }
    }
    return ink;
}

// An empty log still gives one empty line, so callers may use first() and last() without checking
// the list.
QStringList MemoLines(const TfrmCorvella &w)
{
    return WindowProbe(w).memoComandos()->toPlainText().split(QLatin1Char('\n'));
}

} // namespace

// Holds one modem and one window per test. QtTest runs init() and cleanup() around each test
// function and around each row of a data-driven one, so no row sees what another left behind.
class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowFrame();
    void controls_data();
    void controls();
    void hints_data();
    void hints();
    void looks();
    void everyFontIsOneOfTheNamedFamilies();
    void tabOrderFollowsThePanels();

    void firstShowing();
    void laterShowingsChangeNothing();
    void enableGroups_data();
    void enableGroups();

    void programWritesAreNotCutButTypingIs();
    void changeHandlerRunsNestedInsideTheWrite();
    void sameTextWriteRunsNoChangeHandler();
    void portListSelectionFromCodeRunsNothing();
    void portNotes_data();
    void portNotes();
    void startOpensTheAdapterBeforeTheBuiltInPort();
    void dnsSelectionFromCodeRunsTheClickOnce();
    void focusLossRunsTheExitCheck_data();
    void focusLossRunsTheExitCheck();
    void focusReasons_data();
    void focusReasons();
    void returnRunsNoExitCheck();

    void labelsShowPlainText();
    void logLabelGrowsLeftwardsAndKeepsItsColour();
    void logLabelReadsLeftToRight_data();
    void logLabelReadsLeftToRight();
    void waitsForThePollBeforeRunning();
    void sendChecksEveryFieldFirst_data();
    void portRefusedForPermission();
    void portGrabbersNotedAtStart();
    void sendChecksEveryFieldFirst();

    void closingWhileIdle();
    void closingWhileBusy();

private:
    void showWindow(bool stopTimer = false);
    template <typename T = QWidget> T *control(const QString &name) const
    {
        // Looks through all descendants, and gives null when no widget has that name or the one
        // that has it is of another type.
        return m_window->findChild<T *>(name);
    }
    // Returns false when the window does not become active or the focus does not arrive in time,
    // so callers wrap it in QVERIFY.
    bool enableAndFocus(QWidget *widget);

    // Declared before the window, so that the window is also destroyed first when the test object
    // goes, in the order cleanup() uses.
    std::unique_ptr<ModemSimulator> m_modem;
    std::unique_ptr<TfrmCorvella> m_window;
    // Counts finishedClosing signals, so a test can tell a close that was reported once from one
    // reported twice or not at all.
    int m_finishedClosings = 0;
};

void TestWindow::initTestCase()
{
    // One application serves all the tests, and window after window is closed in it. The last
    // window closing must not ask the application to quit while later tests still need the event
    // loop.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestWindow::init()
{
    m_modem = std::make_unique<ModemSimulator>();
    // When the modem does not start, QtTest skips the test function itself, so no window is opened
    // on a port that is not there.
    QVERIFY(m_modem->start());
    m_finishedClosings = 0;
}

void TestWindow::cleanup()
{
    // The window has the modem's port open, so it goes first; the other way round its port would
    // lose the far end while still in use.
    m_window.reset();
    m_modem.reset();
}

// A window listing the simulated modem's port, shown, with its start-up
// link done (the port is open).
void TestWindow::showWindow(bool stopTimer)
{
    // The name is copied into the list function, which the window keeps and calls again on a
    // refresh, long after this function has returned.
    const QString port = m_modem->portName();
    m_window = std::make_unique<TfrmCorvella>([port] { return QStringList{port}; });
    // Connected before the window is shown, so that no closing can go uncounted. The window is the
    // context object, and the connection ends with it.
    m_window->connect(m_window.get(), &TfrmCorvella::finishedClosing, m_window.get(),
                      [this] { ++m_finishedClosings; });
    // Stopped before the first showing, so that no poll can come between the start-up link and
    // what the test checks.
    if (stopTimer)
        WindowProbe(m_window).tmrConexao()->stop();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Both conditions are needed: an open port alone would let the test start while the start-up
    // link is still talking to the modem.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->session().state().bPortOpen &&
                                 !m_window->session().state().bBusy,
                             waits::kEventMs);
}

bool TestWindow::enableAndFocus(QWidget *widget)
{
    // A disabled widget takes no focus, and the first showing leaves the settings disabled, so
    // they are switched on first.
    m_window->SetConfigControlsEnabled(true);
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window.get()))
        return false;
    widget->setFocus(Qt::TabFocusReason);
    // The focus is waited for rather than assumed, since key clicks sent earlier would be tested
    // against a field that does not have it yet.
    return QTest::qWaitFor([widget] { return QApplication::focusWidget() == widget; },
                           waits::kEventMs);
}

// --- Layout ---

void TestWindow::windowFrame()
{
    showWindow();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Corvella v1.0.5.0"));
    // Size, minimum and maximum are the same, which is what makes the window impossible to resize.
    QCOMPARE(m_window->size(), QSize(720, 399));
    QCOMPARE(m_window->minimumSize(), QSize(720, 399));
    QCOMPARE(m_window->maximumSize(), QSize(720, 399));
    const Qt::WindowFlags flags = m_window->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);

    QCOMPARE(WindowProbe(m_window).tmrConexao()->objectName(), QStringLiteral("tmrConexao"));
    // The poll runs every 800 ms and must already be ticking once the window is shown.
    QCOMPARE(WindowProbe(m_window).tmrConexao()->interval(), 800);
    QVERIFY(WindowProbe(m_window).tmrConexao()->isActive());
}

// The row's name is the object name the test looks up, and the place is relative to the parent.
// For fields right of the captions it is the place before any shift for a wide font.
void TestWindow::controls_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place"); // width and height -1: sized to the text

    // Leaving out w and h gives -1, which controls() reads as a widget that takes its size from
    // its text.
    auto row = [](const char *name, const char *parent, int x, int y, int w = -1, int h = -1) {
        QTest::newRow(name) << QString::fromLatin1(parent) << QRect(x, y, w, h);
    };
    row("pnlPrincipal", "frmCorvella", 0, 0, 720, 399);
    row("pnlConectar", "pnlPrincipal", 5, 4, 284, 237);
    row("pnlConfiguracoes", "pnlPrincipal", 295, 4, 418, 237);
    row("memoComandos", "pnlPrincipal", 5, 247, 708, 114);
    row("pnlLog", "pnlPrincipal", 5, 367, 708, 26);

    row("Label1", "pnlConectar", 73, 23);
    row("cbxPortas", "pnlConectar", 109, 20, 94, 21);
    row("lblStatus", "pnlConectar", 20, 72);
    row("btnAtualizar", "pnlConectar", 73, 169, 131, 21);
    row("btnResetar", "pnlConectar", 32, 196, 217, 25);

    row("lblDNS", "pnlConfiguracoes", 12, 16);
    row("lblServ", "pnlConfiguracoes", 12, 41);
    row("lblPorta", "pnlConfiguracoes", 12, 68);
    row("lblOperadora", "pnlConfiguracoes", 12, 95);
    row("lblIsAlive", "pnlConfiguracoes", 12, 120);
    row("lblOcioso", "pnlConfiguracoes", 12, 146);
    row("lblSinal", "pnlConfiguracoes", 12, 169);
    row("rgDNS", "pnlConfiguracoes", 147, 1, 185, 35);
    row("edtServidor", "pnlConfiguracoes", 145, 38, 207, 21);
    row("edtPorta", "pnlConfiguracoes", 145, 65, 65, 21);
    row("lblErrPorta", "pnlConfiguracoes", 216, 70);
    row("cbxOperadora", "pnlConfiguracoes", 144, 92, 154, 21);
    row("rbDesabilitado", "pnlConfiguracoes", 145, 119, 81, 17);
    row("rbHabilitado", "pnlConfiguracoes", 240, 119, 81, 17);
    row("edtOcioso", "pnlConfiguracoes", 145, 142, 65, 21);
    row("lblErrOcioso", "pnlConfiguracoes", 216, 145);
    row("edtSinal", "pnlConfiguracoes", 145, 169, 65, 21);
    row("lblErrSinal", "pnlConfiguracoes", 216, 174);
    row("btnEnviarConf", "pnlConfiguracoes", 40, 196, 129, 25);
    row("btnReceberConf", "pnlConfiguracoes", 239, 196, 129, 25);

    row("lblError", "pnlLog", 8, 6);
}

void TestWindow::controls()
{
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    showWindow();

    // The data tag doubles as the control's name, so renaming a row also changes which widget is
    // checked.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QWidget *widget = control(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    // The settings' column of fields stands right of the captions, with at
    // least 4 px between each caption and its field: it moves right by as
    // much as the nearest caption lacks of that in this font.
    static const QStringList column = {"rgDNS",        "edtServidor",  "edtPorta",
                                       "lblErrPorta",  "cbxOperadora", "rbDesabilitado",
                                       "rbHabilitado", "edtOcioso",    "lblErrOcioso",
                                       "edtSinal",     "lblErrSinal"};
    // Starts at 0, so the column can move right but never left, even where the font leaves more
    // room than needed.
    int shift = 0;
    if (column.contains(name)) {
        // Each caption is paired with the unshifted left edge of the field in its own row. These
        // edges differ, 147 for the DNS group and 144 for the operator list against 145 elsewhere.
        const std::pair<const char *, int> captions[] = {
            {"lblDNS", 147},     {"lblServ", 145},   {"lblPorta", 145}, {"lblOperadora", 144},
            {"lblIsAlive", 145}, {"lblOcioso", 145}, {"lblSinal", 145}};
        for (const auto &[caption, fieldLeft] : captions) {
            const auto *label = control<QLabel>(caption);
            const int right =
                label->x() + QFontMetrics(label->font()).horizontalAdvance(label->text());
            // The worst row decides for the whole column. A caption at x 12 that is 140 px wide
            // ends at 152, and 152 + 4 - 145 asks for 11 px, so each field in the column is
            // expected 11 px further right.
            shift = std::max(shift, right + 4 - fieldLeft);
        }
    }
    QCOMPARE(widget->pos(), place.topLeft() + QPoint(shift, 0));
    const auto *label = qobject_cast<QLabel *>(widget);
    // Three kinds of size: fixed by the row, as high as its wrapped text needs at its present
    // width, or exactly the size hint. The second applies only to a label that has switched word
    // wrap on.
    if (place.width() >= 0)
        QCOMPARE(widget->size(), place.size());
    else if (label && label->wordWrap()) // a long status, wrapped at its panel's edge
        QCOMPARE(widget->height(), label->heightForWidth(widget->width()));
    else
        QCOMPARE(widget->size(), widget->sizeHint()); // sized to its text
}

void TestWindow::hints_data()
{
    QTest::addColumn<QString>("hint");
    auto row = [](const char *name, const QString &hint) { QTest::newRow(name) << hint; };
    row("btnAtualizar", "Atualiza a Lista de Portas");
    row("btnResetar", "Reseta as configurações para default");
    row("rgDNS", "Ativa ou desativa o DNS");
    row("edtServidor", "Configura o ip ou nome do servidor");
    row("edtPorta", "Campo do número da porta de conexão liberada");
    row("cbxOperadora", "Configura a operadora selecionada.");
    row("rbDesabilitado", "Quando desativado, o modem apenas realiza a conexão com sucesso.");
    row("rbHabilitado", "Quando ativo, após a conexão com sucesso, o modem envia um pacote "
                        "confirmando a conexão.");
    row("edtOcioso", "Configura o tempo de checagem de status da conexão, caso não haja tráfego "
                     "de dados (05 à 99 minutos)");
    // The lines of this hint are parted by carriage returns alone; hints() checks that no line
    // feed occurs in the text.
    row("edtSinal", "Se a qualidade do sinal da operadora for inferior ao valor configurado, \r"
                    "o modem fará retentativas de checagem de sinal da operadora até\r"
                    " que encontre uma qualidade superior. (05 à 35 )");
    row("btnEnviarConf", "Envia as configurações do aparelho");
    row("btnReceberConf", "Recebe as configurações do aparelho");
    // Controls without a hint are listed too, so that one given to them by mistake is noticed.
    row("lblDNS", "");
    row("lblStatus", "");
    row("memoComandos", "");
}

void TestWindow::hints()
{
    QFETCH(QString, hint);
    showWindow();
    QWidget *widget = control(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(widget);
    QCOMPARE(widget->toolTip(), hint);
    QVERIFY(!widget->toolTip().contains(QLatin1Char('\n')));
}

void TestWindow::looks()
{
    // The poll is stopped because it could write messages over the ones set here before they are
    // grabbed.
    showWindow(true);
    const QColor red(0xFF, 0x00, 0x00);
    const QColor blue(0x00, 0x00, 0xFF);
    const QColor lime(0x00, 0xFF, 0x00);
    // The labels need text before they are judged, since an empty one has no ink for InkOf() to
    // find.
    m_window->SetFieldMessage(ModemForm::FieldMessage::Server,
                              QStringLiteral("Caracter Inválido!"));
    m_window->SetLogText(QStringLiteral("Caracter Inválido!"));
    m_window->SetFieldMessage(ModemForm::FieldMessage::Port, QStringLiteral("Caracter Inválido!"));
    for (QLabel *label : {WindowProbe(m_window).lblError(), WindowProbe(m_window).lblLog(),
                          WindowProbe(m_window).lblErrPorta(), WindowProbe(m_window).lblErrOcioso(),
                          WindowProbe(m_window).lblErrSinal()})
        QCOMPARE(label->palette().color(QPalette::WindowText), red);
    QVERIFY(InkOf(WindowProbe(m_window).lblError(), red).mostlyOfHue());
    QVERIFY(InkOf(WindowProbe(m_window).lblLog(), red).mostlyOfHue());
    QVERIFY(InkOf(WindowProbe(m_window).lblErrPorta(), red).mostlyOfHue());
    // An ordinary caption is the counter-check: it has ink but none of it is red, which shows that
    // the hue test does not pass for just any text.
    const Ink caption = InkOf(WindowProbe(m_window).lblOcioso(), red);
    QVERIFY(caption.pixels > 0);
    QCOMPARE(caption.ofHue, 0);
    // Only the colour is set, without new text, so the message already shown must be redrawn in
    // blue.
    m_window->SetLogColor(ModemForm::LogColor::Blue);
    QCOMPARE(WindowProbe(m_window).lblLog()->palette().color(QPalette::WindowText), blue);
    QVERIFY(InkOf(WindowProbe(m_window).lblLog(), blue).mostlyOfHue());

    for (const char *name : {"lblError", "lblLog"}) {
        auto *label = control<QLabel>(name);
        QCOMPARE(label->font().family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(label->font().pointSize(), 10);
        QVERIFY(label->font().bold());
    }
    for (const char *name : {"lblErrPorta", "lblErrOcioso", "lblErrSinal"}) {
        auto *label = control<QLabel>(name);
        QCOMPARE(label->font().family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(label->font().pointSize(), 8);
    }
    QCOMPARE(WindowProbe(m_window).lblStatus()->font().pointSize(), 10);
    QCOMPARE(m_window->font().family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(m_window->font().pointSize(), 8);

    QCOMPARE(WindowProbe(m_window).lblLog()->layoutDirection(), Qt::LeftToRight);
    QVERIFY(WindowProbe(m_window).lblLog()->alignment() & Qt::AlignRight);
    // AlignAbsolute keeps "right" meaning the right side, where Qt would otherwise swap sides in a
    // right-to-left layout.
    QVERIFY(WindowProbe(m_window).lblLog()->alignment() & Qt::AlignAbsolute);

    QPlainTextEdit *memo = WindowProbe(m_window).memoComandos();
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo->font().family(), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(memo->font().pointSize(), 8);
    QCOMPARE(memo->palette().color(QPalette::Text), lime);
    QCOMPARE(memo->palette().color(QPalette::Base), QColor(Qt::black));
    // The viewport is grabbed and not the whole memo, whose frame and permanent scroll bar would
    // mix their own colours into the count.
    const QImage log = memo->viewport()->grab().toImage();
    QCOMPARE(BackgroundOf(log), QColor(Qt::black));
    // The line written at start-up supplies the ink, so this relies on the log not being empty.
    QVERIFY(InkOf(memo->viewport(), lime).mostlyOfHue());

    QCOMPARE(WindowProbe(m_window).pnlLog()->frameShadow(), QFrame::Sunken);

    QCOMPARE(WindowProbe(m_window).cbxOperadora()->count(), 7);
    QCOMPARE(WindowProbe(m_window).cbxOperadora()->itemText(0),
             QStringLiteral("1 - Amazônia Celular"));
    QCOMPARE(WindowProbe(m_window).cbxOperadora()->itemText(6), QStringLiteral("7 - Vivo"));
    QVERIFY(!WindowProbe(m_window).cbxOperadora()->isEditable());
    QVERIFY(!WindowProbe(m_window).cbxPortas()->isEditable());
    // 0 means no limit, so a server name may have any length; the numeric fields take five and two
    // characters from the operator.
    QCOMPARE(WindowProbe(m_window).edtServidor()->typingLimit(), 0);
    QCOMPARE(WindowProbe(m_window).edtPorta()->typingLimit(), 5);
    QCOMPARE(WindowProbe(m_window).edtOcioso()->typingLimit(), 2);
    QCOMPARE(WindowProbe(m_window).edtSinal()->typingLimit(), 2);
}

// Whatever other fonts the machine has, every control is drawn in the family
// it asks for, one of those the program's packages install: none is left to
// fontconfig's choice.
void TestWindow::everyFontIsOneOfTheNamedFamilies()
{
    showWindow(true);
    const QStringList named = {QStringLiteral("Liberation Sans"),
                               QStringLiteral("DejaVu Sans Mono")};
    // The drop-down lists are windows of their own, made when first opened.
    for (QComboBox *list :
         {WindowProbe(m_window).cbxPortas(), WindowProbe(m_window).cbxOperadora()}) {
        list->showPopup();
        list->hidePopup();
    }
    QList<QWidget *> widgets = m_window->findChildren<QWidget *>();
    // findChildren() goes through all levels but leaves out the window itself, so it is added by
    // hand.
    widgets.prepend(m_window.get());
    for (QWidget *widget : widgets) {
        const QString asked = widget->font().family();
        QVERIFY2(named.contains(asked),
                 qPrintable(widget->objectName() + QLatin1Char(' ') + asked));
        // QFontInfo names the family really used for drawing. When the one asked for is not
        // installed a substitute stands here, and the two names differ.
        QCOMPARE(QFontInfo(widget->font()).family(), asked);
    }
}

// The Tab key walks the connection panel, then the configuration panel, then
// the command log. A set of radio items is one stop, reached at its selected
// item (or its first); the arrow keys move within it.
void TestWindow::tabOrderFollowsThePanels()
{
    showWindow();
    // The walk starts at the first control of the chain, so the whole order is covered.
    QVERIFY(enableAndFocus(WindowProbe(m_window).btnResetar()));

    QStringList visited{QApplication::focusWidget()->objectName()};
    // Twelve Tabs lead from the first stop to the log. The bound of 20 ends the loop if the chain
    // goes round without reaching it, and the comparison then shows the order found.
    for (int i = 0; i < 20 && visited.last() != QLatin1String("memoComandos"); ++i) {
        // The key goes to whichever widget has the focus now, asked anew at each step, as the
        // operator's keyboard would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited,
             (QStringList{"btnResetar", "cbxPortas", "btnAtualizar", "rgDNS_0", "edtServidor",
                          "edtPorta", "cbxOperadora", "rbDesabilitado", "edtOcioso", "edtSinal",
                          "btnEnviarConf", "btnReceberConf", "memoComandos"}));
}

// --- State ---

void TestWindow::firstShowing()
{
    // The poll is not what is looked at here; without it nothing can change
    // the window after the start-up link.
    showWindow(true);

    // After the start-up link only the port list and its refresh button may be used; the other
    // controls wait for the settings to be switched on.
    for (const QString &name : kOperatorControls) {
        const bool expected =
            name == QLatin1String("cbxPortas") || name == QLatin1String("btnAtualizar");
        QVERIFY2(control(name)->isEnabled() == expected, qPrintable(name));
    }
    QCOMPARE(WindowProbe(m_window).cbxPortas()->currentText(), m_modem->portName());

    // The DNS group starts on its first item, while the operator list and the two radio buttons
    // start with no choice at all, so nothing looks like a setting read from the modem.
    QCOMPARE(WindowProbe(m_window).rgDNS()->itemIndex(), 0);
    QVERIFY(WindowProbe(m_window).rgDNS()->items().at(0)->isChecked());
    QCOMPARE(WindowProbe(m_window).rgDNS()->items().at(0)->text(), QStringLiteral("Desativado"));
    QCOMPARE(WindowProbe(m_window).rgDNS()->items().at(1)->text(), QStringLiteral("Ativado"));
    QCOMPARE(WindowProbe(m_window).cbxOperadora()->currentIndex(), -1);
    QVERIFY(!WindowProbe(m_window).rbDesabilitado()->isChecked());
    QVERIFY(!WindowProbe(m_window).rbHabilitado()->isChecked());
    for (const char *name : {"edtServidor", "edtPorta", "edtOcioso", "edtSinal"})
        QVERIFY2(control<FieldEdit>(name)->text().isEmpty(), name);
    for (const char *name : {"lblError", "lblLog", "lblErrPorta", "lblErrOcioso", "lblErrSinal"})
        QVERIFY2(control<QLabel>(name)->text().isEmpty(), name);
    // The whole log is compared, not only its end, so any extra line written during start-up fails
    // the test.
    QCOMPARE(MemoLines(*m_window), QStringList{"Inicializando..."});

    QVERIFY(!m_window->session().state().bBusy);
    QVERIFY(!m_window->session().state().bPolling);
    QCOMPARE(m_window->session().state().nPollMisses, 0);
    QVERIFY(m_window->session().replyComplete());
    // Empty fields do not count as valid: the flags for server, idle time and signal are all still
    // false before anything was entered or received.
    QVERIFY(!m_window->session().state().bServerValid && !m_window->session().state().bIdleValid &&
            !m_window->session().state().bSignalValid);
}

void TestWindow::laterShowingsChangeNothing()
{
    showWindow();
    // Serves as a marker: the first showing leaves these controls disabled, so if the start-up
    // work ran again the port field would not stay enabled.
    m_window->SetConfigControlsEnabled(true);
    m_window->hide();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Gives work queued by the second showing time to run, since a check made at once could pass
    // too early.
    QTest::qWait(100);
    QVERIFY(WindowProbe(m_window).edtPorta()->isEnabled());
    // One entry means the port list was not filled a second time on top of the first.
    QCOMPARE(WindowProbe(m_window).cbxPortas()->count(), 1);
}

// The two groups overlap in the send, reset and receive buttons. The refresh button belongs only
// to the second, and the port list to neither, so it must stay as it was in both rows.
void TestWindow::enableGroups_data()
{
    QTest::addColumn<bool>("configGroup");
    QTest::addColumn<QStringList>("members");
    QTest::newRow("configuration")
        << true << QStringList{"rgDNS",          "edtPorta",     "edtServidor",   "cbxOperadora",
                               "rbDesabilitado", "rbHabilitado", "edtOcioso",     "edtSinal",
                               "btnEnviarConf",  "btnResetar",   "btnReceberConf"};
    QTest::newRow("action buttons")
        << false << QStringList{"btnEnviarConf", "btnResetar", "btnReceberConf", "btnAtualizar"};
}

void TestWindow::enableGroups()
{
    QFETCH(bool, configGroup);
    QFETCH(QStringList, members);
    showWindow(true);
    // With everything switched on first, a control outside the group that is wrongly switched off
    // stands out.
    for (const QString &name : kOperatorControls)
        control(name)->setEnabled(true);

    for (bool enabled : {false, true}) {
        if (configGroup)
            m_window->SetConfigControlsEnabled(enabled);
        else
            m_window->SetActionButtonsEnabled(enabled);
        for (const QString &name : kOperatorControls) {
            // Controls outside the group are expected to stay enabled in both passes, the members
            // to follow the call.
            const bool expected = members.contains(name) ? enabled : true;
            QVERIFY2(control(name)->isEnabled() == expected, qPrintable(name));
        }
    }
}

// --- Events ---

void TestWindow::programWritesAreNotCutButTypingIs()
{
    showWindow();
    // Writing works whether the field is enabled or not, while typing further down needs it
    // enabled and focused.
    WindowProbe(m_window).edtPorta()->setText(QStringLiteral("-00005"));
    QCOMPARE(WindowProbe(m_window).edtPorta()->text(), QStringLiteral("-00005"));

    WindowProbe(m_window).edtPorta()->clear();
    QVERIFY(enableAndFocus(WindowProbe(m_window).edtPorta()));
    // Six digits against a limit of five: the last is refused, while the same field took six
    // characters from the program just above.
    QTest::keyClicks(WindowProbe(m_window).edtPorta(), QStringLiteral("123456"));
    QCOMPARE(WindowProbe(m_window).edtPorta()->text(), QStringLiteral("12345"));

    QVERIFY(enableAndFocus(WindowProbe(m_window).edtSinal()));
    QTest::keyClicks(WindowProbe(m_window).edtSinal(), QStringLiteral("123"));
    QCOMPARE(WindowProbe(m_window).edtSinal()->text(), QStringLiteral("12"));
}

// The change check runs inside the write: an invalid character is already
// gone, and reported, when setText returns.
void TestWindow::changeHandlerRunsNestedInsideTheWrite()
{
    showWindow();
    // No event loop runs between this write and the checks, so a handler that was only queued
    // would fail here.
    WindowProbe(m_window).edtOcioso()->setText(QStringLiteral("7a"));
    QCOMPARE(WindowProbe(m_window).edtOcioso()->text(), QStringLiteral("7"));
    QCOMPARE(WindowProbe(m_window).lblErrOcioso()->text(), QStringLiteral("Caracter Inválido!"));

    // Typed, the same: the handler's own write back is not the operator's.
    QVERIFY(enableAndFocus(WindowProbe(m_window).edtPorta()));
    // The 8 is accepted, the x is removed by the change check, and the write that removes it is
    // nested inside the keystroke.
    QTest::keyClicks(WindowProbe(m_window).edtPorta(), QStringLiteral("8x"));
    QCOMPARE(WindowProbe(m_window).edtPorta()->text(), QStringLiteral("8"));
}

void TestWindow::sameTextWriteRunsNoChangeHandler()
{
    showWindow();
    // Each field is first brought to a known text, so that the second write of "12" is certain to
    // be the same text; "13" then shows that the spy does report a real change.
    for (FieldEdit *edit : {WindowProbe(m_window).edtPorta(), WindowProbe(m_window).edtOcioso(),
                            WindowProbe(m_window).edtSinal()}) {
        edit->setText(QStringLiteral("12"));
        QSignalSpy changes(edit, &QLineEdit::textChanged);
        edit->setText(QStringLiteral("12"));
        QCOMPARE(changes.count(), 0);
        edit->setText(QStringLiteral("13"));
        QCOMPARE(changes.count(), 1);
    }
}

void TestWindow::portListSelectionFromCodeRunsNothing()
{
    showWindow();
    const QString missing = QStringLiteral("/dev/corvella-no-such-port");
    WindowProbe(m_window).cbxPortas()->addItem(missing);
    // The port object's address serves as evidence: as long as it is the same, the port was not
    // opened anew. Other tests here wait for it to change.
    const SerialPort *port = m_window->session().port();
    const QString status = WindowProbe(m_window).lblStatus()->text();

    WindowProbe(m_window).cbxPortas()->setCurrentIndex(1);
    // Leaves time for a handler that might have been queued by the selection, so that its absence
    // means something.
    QTest::qWait(100);
    QCOMPARE(m_window->session().port(), port);
    QCOMPARE(WindowProbe(m_window).lblStatus()->text(), status);
    QVERIFY(m_window->session().state().bPortOpen);

    // The operator's pick does run the port change.
    WindowProbe(m_window).cbxPortas()->setCurrentIndex(0);
    QVERIFY(enableAndFocus(WindowProbe(m_window).cbxPortas()));
    // The Down key picks the next entry as the operator would, and unlike setCurrentIndex() it
    // makes the combo box emit activated(). The entry names a port that does not exist, so the
    // status must report it as not found.
    QTest::keyClick(WindowProbe(m_window).cbxPortas(), Qt::Key_Down);
    QTRY_COMPARE_WITH_TIMEOUT(
        WindowProbe(m_window).lblStatus()->text(),
        QStringLiteral("Porta ") + missing + QStringLiteral(" não encontrada!"), waits::kEventMs);
}

void TestWindow::portNotes_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("shownAfterTheName");

    QTest::newRow("the demo's simulated modem") << "(simulado)"
                                                << " (simulado)";
    // The null string means that no note is set at all, which portNotes() tells apart with
    // isNull().
    QTest::newRow("a port without a note") << QString() << QString();
}

void TestWindow::portNotes()
{
    QFETCH(QString, note);
    QFETCH(QString, shownAfterTheName);
    const QString port = m_modem->portName();
    // Built here and not by showWindow(), because the note has to be set before the first showing
    // fills the list.
    m_window = std::make_unique<TfrmCorvella>([port] { return QStringList{port}; });
    m_window->connect(m_window.get(), &TfrmCorvella::finishedClosing, m_window.get(),
                      [this] { ++m_finishedClosings; });
    if (!note.isNull())
        m_window->SetPortNote(port, note);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    // The entry shows the note, at start-up and after a refresh; the port is
    // opened, named in the status and recognised by its name alone.
    // The list is filled once the first frame is up.
    QComboBox *list = WindowProbe(m_window).cbxPortas();
    QTRY_COMPARE_WITH_TIMEOUT(list->itemText(0), port + shownAfterTheName, waits::kEventMs);
    QTRY_COMPARE_WITH_TIMEOUT(WindowProbe(m_window).lblStatus()->text(), Connected(port),
                              waits::kEventMs);
    const SerialPort *before = m_window->session().port();
    QTest::mouseClick(WindowProbe(m_window).btnAtualizar(), Qt::LeftButton);
    // The status alone would not do, since it reads the same from the first opening; only together
    // with a new port object does it show that the refresh has finished.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->session().port() != before &&
                                 WindowProbe(m_window).lblStatus()->text() == Connected(port),
                             waits::kEventMs);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->currentText(), port + shownAfterTheName);
    // The displayed entry carries the note, but the name handed on for opening the port must not.
    QCOMPARE(m_window->SelectedPortName(), port);
}

// A computer with its own serial port and a USB adapter the technician
// plugged in: the window starts on the adapter, and the built-in port is not
// written to.
void TestWindow::startOpensTheAdapterBeforeTheBuiltInPort()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ModemSimulator builtIn(dir.filePath(QStringLiteral("ttyS0")));
    ModemSimulator adapter(dir.filePath(QStringLiteral("ttyUSB0")));
    QVERIFY(builtIn.start());
    QVERIFY(adapter.start());
    // The built-in port is put first in the listing, so the adapter can come out on top only
    // through the ordering and not by the order given.
    const QString listing = builtIn.portName() + QLatin1Char(',') + adapter.portName();
    const QStringList adapters{adapter.portName()};
    m_window = std::make_unique<TfrmCorvella>(
        [listing, adapters] { return ListSerialPorts(listing, adapters); });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    QTRY_COMPARE_WITH_TIMEOUT(WindowProbe(m_window).lblStatus()->text(),
                              Connected(adapter.portName()), waits::kEventMs);
    QCOMPARE(WindowProbe(m_window).cbxPortas()->itemText(0), adapter.portName());
    QCOMPARE(WindowProbe(m_window).cbxPortas()->itemText(1), builtIn.portName());
    QVERIFY(adapter.receivedCommands().contains("AT+CONFIG?"));
    // Neither complete commands nor stray bytes may have reached the built-in port:
    // receivedCommands() covers the first and pendingInput() the second.
    QVERIFY(builtIn.receivedCommands().isEmpty());
    QVERIFY(builtIn.pendingInput().isEmpty());
    // The simulators and the folder are locals and go when this function returns, before cleanup()
    // runs, so the window must let go of the port here.
    m_window.reset();
}

void TestWindow::dnsSelectionFromCodeRunsTheClickOnce()
{
    showWindow();
    QSignalSpy clicks(WindowProbe(m_window).rgDNS(), &RadioGroup::itemIndexChanged);

    // Selecting the item already selected checks nothing.
    WindowProbe(m_window).rgDNS()->setItemIndex(0);
    // Item 0 was already selected by the start-up, so neither a signal nor the server check
    // follows and the field stays empty.
    QCOMPARE(clicks.count(), 0);
    QVERIFY(WindowProbe(m_window).edtServidor()->text().isEmpty());

    // Another item runs the server check: an empty server becomes 0.0.0.0.
    WindowProbe(m_window).rgDNS()->setItemIndex(1);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(WindowProbe(m_window).edtServidor()->text(), QStringLiteral("0.0.0.0"));

    // With DNS on, a name is accepted. Selecting item 1 again must not run the check, so both the
    // count and the name stay.
    WindowProbe(m_window).edtServidor()->setText(QStringLiteral("modem.example"));
    WindowProbe(m_window).rgDNS()->setItemIndex(1);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(WindowProbe(m_window).edtServidor()->text(), QStringLiteral("modem.example"));

    // Back to "Desativado": a name is no address.
    WindowProbe(m_window).rgDNS()->setItemIndex(0);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(WindowProbe(m_window).edtServidor()->text(), QStringLiteral("0.0.0.0"));
}

void TestWindow::focusLossRunsTheExitCheck_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected"); // what an empty field becomes
    QTest::newRow("server") << "edtServidor"
                            << "0.0.0.0";
    QTest::newRow("port") << "edtPorta"
                          << "00000";
    QTest::newRow("operator") << "cbxOperadora"
                              << "4 - Oi";
    QTest::newRow("idle") << "edtOcioso"
                          << "05";
    QTest::newRow("signal") << "edtSinal"
                            << "05";
}

void TestWindow::focusLossRunsTheExitCheck()
{
    QFETCH(QString, field);
    QFETCH(QString, expected);
    showWindow();
    QWidget *widget = control(field);
    QVERIFY(enableAndFocus(widget));

    // Reads either kind of field. The cast holds because the rows name line edits and one combo
    // box, nothing else.
    auto text = [widget] {
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            return edit->text();
        return static_cast<QComboBox *>(widget)->currentText();
    };
    // The check has to start from an empty field: the expected values are what an empty field is
    // filled with, so text already there would prove nothing.
    QVERIFY(text().isEmpty());
    // The operator clicks another control.
    QTest::mouseClick(WindowProbe(m_window).rbHabilitado(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != widget, waits::kEventMs);
    QCOMPARE(text(), expected);
}

void TestWindow::focusReasons_data()
{
    // The reason is carried as an int and cast back to Qt::FocusReason when the event is made.
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("runs");
    QTest::newRow("tab") << int(Qt::TabFocusReason) << true;
    QTest::newRow("backtab") << int(Qt::BacktabFocusReason) << true;
    QTest::newRow("mouse") << int(Qt::MouseFocusReason) << true;
    QTest::newRow("shortcut") << int(Qt::ShortcutFocusReason) << true;
    QTest::newRow("other") << int(Qt::OtherFocusReason) << true;
    // In this case and the next the operator has not left the field: the window lost its
    // activation, or a popup opened over it. Filling in a value then would change the field behind
    // the operator's back.
    QTest::newRow("window deactivated") << int(Qt::ActiveWindowFocusReason) << false;
    QTest::newRow("popup opened") << int(Qt::PopupFocusReason) << false;
}

void TestWindow::focusReasons()
{
    QFETCH(int, reason);
    QFETCH(bool, runs);
    showWindow();
    m_window->SetConfigControlsEnabled(true);
    // Only the event is made up; the focus itself does not move. The reason it carries is
    // therefore all that can decide whether the check runs.
    QFocusEvent out(QEvent::FocusOut, static_cast<Qt::FocusReason>(reason));
    QApplication::sendEvent(WindowProbe(m_window).edtSinal(), &out);
    // The event is handled before sendEvent() returns, so the result can be read at once: "05"
    // when the check ran on the empty field, nothing when it did not.
    QCOMPARE(WindowProbe(m_window).edtSinal()->text(), runs ? QStringLiteral("05") : QString());
}

void TestWindow::returnRunsNoExitCheck()
{
    showWindow();
    QVERIFY(enableAndFocus(WindowProbe(m_window).edtOcioso()));
    // QLineEdit emits editingFinished for Return and Enter as well as for a loss of focus. An exit
    // check hung on that signal would fill the field here, which is what this guards against.
    QTest::keyClick(WindowProbe(m_window).edtOcioso(), Qt::Key_Return);
    QTest::keyClick(WindowProbe(m_window).edtOcioso(), Qt::Key_Enter);
    QVERIFY(WindowProbe(m_window).edtOcioso()->text().isEmpty());

    // Nor does switching the field off under the focus: that is not the
    // operator leaving it.
    m_window->SetConfigControlsEnabled(false);
    QVERIFY(WindowProbe(m_window).edtOcioso()->text().isEmpty());
}

// --- Message areas ---

void TestWindow::labelsShowPlainText()
{
    showWindow();
    const auto labels = m_window->findChildren<QLabel *>();
    // A lower bound, so that the loop below cannot pass by finding no labels at all.
    QVERIFY(labels.size() >= 14);
    for (const QLabel *label : labels)
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));

    // With Qt's automatic text format the tags would vanish and the name turn bold. As plain text
    // they stay visible, and the label is sized for them.
    const QString markup = QStringLiteral("Porta <b>COM1</b> em uso!");
    m_window->SetStatusText(markup);
    QCOMPARE(WindowProbe(m_window).lblStatus()->text(), markup);
    QCOMPARE(WindowProbe(m_window).lblStatus()->size(),
             WindowProbe(m_window).lblStatus()->sizeHint());
}

void TestWindow::logLabelGrowsLeftwardsAndKeepsItsColour()
{
    showWindow(true);
    QLabel *log = WindowProbe(m_window).lblLog();
    m_window->SetLogText(QStringLiteral("Erro 2"));
    // The anchor is at x 705 inside a log strip 708 px wide; right() is the last pixel inside,
    // hence the 1 added.
    QCOMPARE(log->geometry().right() + 1, 705);
    const int shortLeft = log->x();
    QCOMPARE(log->y(), 5);

    m_window->SetLogText(QStringLiteral("Erro 2: No such file or directory"));
    QCOMPARE(log->geometry().right() + 1, 705);
    QVERIFY(log->x() < shortLeft);

    // The colour is kept apart from the text: it must last through a new message and through an
    // empty one, until it is set again.
    m_window->SetLogColor(ModemForm::LogColor::Blue);
    m_window->SetLogText(QStringLiteral("Configurações recebidas com sucesso!"));
    QCOMPARE(log->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0xFF));
    m_window->SetLogText(QString());
    QCOMPARE(log->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0xFF));

    QCOMPARE(ModemSession::Separator(), QString(50, QLatin1Char('+')));
}

// Read right to left, a message's closing marks stand at its left end: the
// words keep their place at the right edge of the strip.
void TestWindow::logLabelReadsLeftToRight_data()
{
    // Words and closing marks are separate columns, so that each part can also be drawn alone and
    // measured.
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("closing");
    QTest::newRow("success") << QStringLiteral("Configurações recebidas com sucesso")
                             << QStringLiteral("!");
    QTest::newRow("error") << QStringLiteral("Erro 5") << QStringLiteral("!!!");
    QTest::newRow("dots") << QStringLiteral("Aguarde, finalizando conexão") << QStringLiteral(".");
}

// The widths of the runs of columns that hold ink, left to right: each
// glyph of a text, or glyphs that touch, is one run.
static QList<int> InkRunWidths(const QImage &image)
{
    const QColor background = BackgroundOf(image);
    QList<int> widths;
    int run = 0;
    // Goes one column past the image. That extra column counts as empty and closes a run that
    // touches the right edge: ink in columns 0, 1 and 4 of a 5 px image gives 2 and 1.
    for (int x = 0; x <= image.width(); ++x) {
        bool ink = false;
        for (int y = 0; x < image.width() && y < image.height() && !ink; ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // The same contrast threshold as in InkOf(), so both agree on what counts as text.
            ink = std::max({std::abs(pixel.red() - background.red()),
                            std::abs(pixel.green() - background.green()),
                            std::abs(pixel.blue() - background.blue())}) >= 48;
        }
        if (ink) {
            ++run;
        } else if (run > 0) {
            widths.append(run);
            run = 0;
        }
    }
    return widths;
}

// The message keeps its own order: its closing punctuation is drawn last, at
// the right, and its first letter first. Told by the glyphs' shapes as drawn
// (the width of each run of ink), not by the text the label holds.
void TestWindow::logLabelReadsLeftToRight()
{
    QFETCH(QString, words);
    QFETCH(QString, closing);
    showWindow(true);
    QLabel *label = WindowProbe(m_window).lblLog();
    // Sets the text through the window, as the program does, and measures what the label then
    // draws.
    auto drawn = [this, label](const QString &text) {
        m_window->SetLogText(text);
        return InkRunWidths(label->grab().toImage());
    };
    const QList<int> whole = drawn(words + closing);
    const QList<int> first = drawn(words);
    const QList<int> last = drawn(closing);
    QVERIFY(!first.isEmpty() && !last.isEmpty());
    const QString runs =
        QStringLiteral("runs: whole %1, words %2, punctuation %3")
            .arg(QDebug::toString(whole), QDebug::toString(first), QDebug::toString(last));
    // The whole message must have more runs than its punctuation, or the index computed below
    // would leave no words in front.
    QVERIFY2(whole.size() > last.size(), qPrintable(runs));
    // Glyphs drawn at another fraction of a pixel may be a column wider.
    auto alike = [](int a, int b) { return std::abs(a - b) <= 1; };
    // The last runs of the whole message must match those of the punctuation drawn alone. If "Erro
    // 5!!!" gives eight runs and "!!!" three, runs 5, 6 and 7 are compared.
    const qsizetype punctuationStart = whole.size() - last.size();
    for (qsizetype i = 0; i < last.size(); ++i)
        QVERIFY2(alike(whole.at(punctuationStart + i), last.at(i)), qPrintable(runs));
    // The first thing drawn is the first letter, wider than the punctuation
    // (that would stand there in a right-to-left reading).
    QVERIFY2(first.first() > last.first() + 1, "the test needs a first letter wider than the "
                                               "punctuation");
    // In a right-to-left reading the closing marks would come first, and the first run would be as
    // narrow as a mark.
    QVERIFY2(whole.first() > last.first() + 1, qPrintable(runs));
}

// Runs act once, as soon as condition holds, from inside whatever handler
// is waiting at that moment (a poll's or a sequence's own waits).
static void WhenTrue(QObject *context, std::function<bool()> condition, std::function<void()> act)
{
    // Belongs to the context object, so a condition that never comes true does not leave the timer
    // running after the window is gone.
    auto *timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, context, [timer, condition, act] {
        if (!condition())
            return;
        // Stopped before act() is called, because act() may run an event loop of its own in which
        // the timer would fire again. It is deleted later since it is still emitting its signal.
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start();
}

// A handler dispatched inside a poll's waits cannot wait there: it runs
// again once the poll has ended.
void TestWindow::waitsForThePollBeforeRunning()
{
    showWindow();
    const ModemSession &session = m_window->session();
    QPushButton *refresh = WindowProbe(m_window).btnAtualizar();
    const SerialPort *port = nullptr;
    bool stillPolling = false;
    // Runs inside the poll's own waits. Both clicks are made there, and stillPolling records that
    // right after them the poll still ran on the same port object, so neither click was carried
    // out on the spot.
    WhenTrue(
        m_window.get(), [&] { return session.state().bPolling; },
        [&] {
            port = session.port();
            refresh->click();
            refresh->click();
            stillPolling = session.state().bPolling && session.port() == port;
        });
    // The port pointer is null until the action above has run, so the wait covers both the poll
    // and the refresh that follows it.
    QTRY_VERIFY_WITH_TIMEOUT(port && session.port() != port, waits::kEventMs);
    QVERIFY(stillPolling);
    QTRY_VERIFY_WITH_TIMEOUT(session.state().bPortOpen && !session.state().bBusy, waits::kEventMs);
    // The two clicks while the poll ran make one refresh.
    const SerialPort *reopened = session.port();
    // A second refresh would open another port object within this time; the same address
    // afterwards shows that there was only one.
    QTest::qWait(300);
    QCOMPARE(session.port(), reopened);
}

// A field the window shows as refused ends the send before the first
// command: the modem is never left holding the settings before it.
void TestWindow::sendChecksEveryFieldFirst_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lastLine");
    QTest::addColumn<QString>("labelText");
    // Each text is refused for a reason of its own: an address with three parts, an idle time
    // below 05 and a signal quality above 35. The idle row leaves the log label empty and reports
    // only in the log.
    QTest::newRow("server") << "edtServidor"
                            << "1.2.3"
                            << "Erro ao enviar Servidor!"
                            << "Falha ao enviar Servidor: IP Inválido!";
    QTest::newRow("idle") << "edtOcioso"
                          << "4"
                          << "Erro de formatação da Checagem de conexão!"
                          << "";
    QTest::newRow("signal") << "edtSinal"
                            << "36"
                            << "Erro ao enviar Qualidade mínima do sinal!"
                            << "Falha ao enviar Qualidade mínima do sinal. Tente novamente";
}

void TestWindow::sendChecksEveryFieldFirst()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, lastLine);
    QFETCH(QString, labelText);
    showWindow();
    const WindowProbe w(m_window);
    // The receive button is waited for because it is disabled at first. Receiving puts the modem's
    // settings into the fields, so the row's text is the only one to be refused.
    QTRY_VERIFY_WITH_TIMEOUT(w.btnReceberConf()->isEnabled(), waits::kEventMs);
    QTest::mouseClick(w.btnReceberConf(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w.btnEnviarConf()->isEnabled(), waits::kEventMs);

    // DNS off, so that the server field holds an address.
    w.rgDNS()->items().first()->click();
    QVERIFY(enableAndFocus(control(field)));
    // Selects the old content so that the typing replaces it; otherwise the field's length limit
    // could refuse the new digits.
    QTest::keyClick(control(field), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(control(field), text);
    // Forgets the commands of the receive, so that only what follows the click on send is
    // examined.
    m_modem->clearReceivedCommands();
    QTest::mouseClick(w.btnEnviarConf(), Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(MemoLines(*m_window).last(), lastLine, waits::kEventMs);
    QCOMPARE(w.lblLog()->text(), labelText);
    QCOMPARE(w.lblLog()->palette().color(QPalette::WindowText), QColor(0xFF, 0x00, 0x00));
    QVERIFY(!w.btnEnviarConf()->isEnabled());
    // Whatever polls went on meanwhile, no write reached the modem.
    for (const QByteArray &command : m_modem->receivedCommands())
        QVERIFY2(!command.contains('='), command.constData());
    // The send did begin, yet it did not get as far as reporting the DNS setting as sent, although
    // that field was in order.
    QVERIFY(MemoLines(*m_window).contains(QStringLiteral("Enviando dados...")));
    QVERIFY(!MemoLines(*m_window).contains(QStringLiteral("DNS enviado com sucesso!")));
}

// A port the system refuses for lack of permission: the window gives the
// system's text in the user's language and, in its log, once, the words of
// the command line on the dialout group. The window runs in a test of its
// own, in Portuguese, as a user the system refuses (as root: "nobody").
void TestWindow::portRefusedForPermission()
{
    // The same test function plays two parts. Without this variable it prepares the refused port
    // and starts itself again as another user; with it, it is that second process and shows the
    // window.
    const QString refusedPort = qEnvironmentVariable("CORVELLA_REFUSED_PORT");
    if (refusedPort.isEmpty()) {
        if (!unprivileged::Available())
            QSKIP("no unprivileged user to run the window as");
        QTemporaryDir dir;
        QVERIFY(dir.isValid() && unprivileged::OpenToOthers(dir.path()));
        const TestLocale portuguese =
            TestLocale::Make(dir.filePath(QStringLiteral("locales")), QStringLiteral("pt_BR"),
                             QStringLiteral("UTF-8"));
        QVERIFY2(portuguese.failure.isEmpty(), qPrintable(portuguese.failure));
        // A device node of a group the user is not in, as a file of nobody's.
        const QString port = dir.filePath(QStringLiteral("ttyUSB7"));
        QFile device(port);
        QVERIFY(device.open(QIODevice::WriteOnly));
        device.close();
        // Without any permission bits the file is refused to an ordinary user. Root would still
        // get in, which is why the window has to run as somebody else.
        QVERIFY(device.setPermissions(QFileDevice::Permissions()));

        QProcess window;
        window.setChildProcessModifier(unprivileged::ChildSetup());
        window.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = portuguese.environment();
        env.insert(QStringLiteral("CORVELLA_REFUSED_PORT"), port);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // That folder belongs to the present user, and the other one could not use it.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        window.setProcessEnvironment(env);
        const QString program =
            unprivileged::ReachableProgram(QCoreApplication::applicationFilePath(), dir.path());
        QVERIFY2(!program.isEmpty(), "a copy of the test the other user can start");
        // Names this one test function, so the second process runs nothing else.
        window.start(program, {QStringLiteral("portRefusedForPermission")});
        QVERIFY2(window.waitForFinished(60000), "the window's test run as another user to end");
        const QString output = QString::fromLocal8Bit(window.readAll());
        // A program that could not be started says nothing about the window, so this skips the
        // test and does not fail it.
        if (window.exitCode() == 127 || window.error() == QProcess::FailedToStart)
            QSKIP("the test cannot be run as another user from where it lies");
        // The second process's output becomes the failure message here, as its own checks are not
        // otherwise seen in this one.
        QVERIFY2(window.exitStatus() == QProcess::NormalExit && window.exitCode() == 0,
                 qPrintable(output));
        return;
    }

    // From here on the second process is running. showWindow() cannot be used, because it waits
    // for the port to open and this one never does.
    m_window = std::make_unique<TfrmCorvella>([refusedPort] { return QStringList{refusedPort}; });
    m_window->show();
    const WindowProbe w(m_window);
    const QString hint = QStringLiteral("entre no grupo dialout: sudo usermod -aG dialout $USER, "
                                        "depois saia da sessão e entre de novo");
    // 13 is the system's number for a denied permission on Linux, and the words come from the
    // Portuguese locale prepared above.
    QTRY_COMPARE_WITH_TIMEOUT(w.lblLog()->text(), QStringLiteral("Erro 13: Permissão negada"),
                              waits::kEventMs);
    QCOMPARE(MemoLines(*m_window).count(hint), 1);

    // Refused again the same way, it says nothing more.
    const SerialPort *first = m_window->session().port();
    QTest::mouseClick(w.btnAtualizar(), Qt::LeftButton);
    // The new port object shows that the refresh did try again, and the end of the busy state that
    // the attempt is over, so the count below is not read too early.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_window->session().port() != first && !m_window->session().state().bBusy, waits::kEventMs);
    QCOMPARE(w.lblLog()->text(), QStringLiteral("Erro 13: Permissão negada"));
    QCOMPARE(MemoLines(*m_window).count(hint), 1);
}

// The program's start says once in the log that ModemManager runs, which
// may take the modem's port for a while.
void TestWindow::portGrabbersNotedAtStart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const NamedProcess modemManager(dir.path(), QStringLiteral("ModemManager"));
    QVERIFY2(modemManager.running(), "a process named ModemManager to run");
    showWindow(true);
    // Called by hand, since the note belongs to the program's start and not to showing a window.
    NotePortGrabbers(*m_window);
    const QString note =
        QStringLiteral("Aviso: o ModemManager está rodando (PID %1): ele sonda as portas USB que "
                       "aceitam comandos AT, como a de um modem, e as segura por uns 10 s; veja "
                       "corvella-cli doctor")
            .arg(modemManager.pid());
    QCOMPARE(MemoLines(*m_window).count(note), 1);
}

// --- Closing ---

void TestWindow::closingWhileIdle()
{
    showWindow();
    QVERIFY(m_window->session().port() && m_window->session().port()->isOpen());
    // The checks follow without a wait: when close() returns, the port is closed, the message is
    // shown and the signal has been sent.
    m_window->close();

    QCOMPARE(WindowProbe(m_window).lblStatus()->text(), kClosing);
    QCOMPARE(MemoLines(*m_window).last(), kClosing);
    // The first line is still there, so closing adds to the log and does not replace it.
    QCOMPARE(MemoLines(*m_window).first(), QStringLiteral("Inicializando..."));
    QVERIFY(!m_window->session().port()->isOpen());
    QVERIFY(!m_window->session().state().bPortOpen);
    QCOMPARE(m_finishedClosings, 1);
}

// An operation under way finishes first; the port closes with the process.
void TestWindow::closingWhileBusy()
{
    showWindow();
    m_window->SetConfigControlsEnabled(true);
    QString status;
    QStringList lines;
    bool closedWhileBusy = false;
    // Acts from inside the reset's own waits. The status and log are noted before close(), and the
    // busy state after it, to show that closing neither ended the operation nor waited for it.
    WhenTrue(
        m_window.get(), [this] { return m_window->session().state().bBusy; },
        [&] {
            status = WindowProbe(m_window).lblStatus()->text();
            lines = MemoLines(*m_window);
            m_window->close();
            closedWhileBusy = m_window->session().state().bBusy;
        });
    QTest::mouseClick(WindowProbe(m_window).btnResetar(), Qt::LeftButton);
    // The closing is reported once, although the operation was still under way when the window was
    // closed.
    QTRY_COMPARE_WITH_TIMEOUT(m_finishedClosings, 1, waits::kEventMs);
    QVERIFY(closedWhileBusy);
    QCOMPARE(WindowProbe(m_window).lblStatus()->text(), status);
    // The lines noted before the close must still stand at the start of the log; the reset may
    // only add after them.
    QCOMPARE(MemoLines(*m_window).mid(0, lines.size()), lines);
    QVERIFY(!MemoLines(*m_window).contains(kClosing));
    // The reset runs to its end on the open port.
    QTRY_COMPARE_WITH_TIMEOUT(MemoLines(*m_window).last(), ModemSession::Separator(),
                              waits::kEventMs);
    // The opposite of closing while idle, where the port is closed at once.
    QVERIFY(m_window->session().port()->isOpen());
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
