// The window's fixed pixel layout measured in the fonts the package brings:
// every caption fits its control, no caption runs into the field beside it,
// and the status and message texts stay inside their panels.

#include "shell/fonts.h"
#include "shell/uPrincipal.h"
#include "windowprobe.h"
#include "shell/widgets.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace
{

// A port name as long as the ones a Linux machine lists (the simulator's
// pseudo-terminals, /dev/pts/N, are no longer).
const QString kPort = QStringLiteral("/dev/ttyUSB0");

int TextWidth(const QWidget *widget, const QString &text)
{
    return QFontMetrics(widget->font()).horizontalAdvance(text);
}

// The right end of the room inside a framed panel, in the panel's coordinates.
int InnerRight(const QFrame *panel)
{
    return panel->contentsRect().right() + 1;
}

struct DrawnLine {
    qsizetype start; // where in the text the line starts
    int width;
    int bottom;
};

// The lines of a label's text as it is drawn: wrapped at the label's width
// when it wraps.
QList<DrawnLine> DrawnLines(const QLabel *label)
{
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    QList<DrawnLine> lines;
    qreal top = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->width());
        top += line.height();
        lines.append({line.textStart(), qCeil(line.naturalTextWidth()), qCeil(top)});
    }
    layout.endLayout();
    return lines;
}

QString Measured(const QString &text, int width, int room)
{
    return QStringLiteral("\"%1\" is %2 px wide, room for %3 px").arg(text).arg(width).arg(room);
}

// The room a closed drop-down list has for its entry's text.
int ClosedRoom(const QComboBox *list)
{
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = false;
    option.frame = true;
    return list->style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list)
        .width();
}

} // namespace

class TestLayoutFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void measuredInThePackagedFonts_data();
    void measuredInThePackagedFonts();
    void captionsStopBeforeTheirFields_data();
    void captionsStopBeforeTheirFields();
    void buttonCaptionsFit_data();
    void buttonCaptionsFit();
    void radioCaptionsFit_data();
    void radioCaptionsFit();
    void operatorNamesFitTheirList();
    void portNamesFitTheirPopup();
    void statusFitsItsPanel_data();
    void statusFitsItsPanel();
    void fieldMessagesFitThePanel_data();
    void fieldMessagesFitThePanel();
    void logMessagesFitTheStrip_data();
    void logMessagesFitTheStrip();

private:
    template <typename T = QWidget> T *control(const char *name) const
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }

    std::unique_ptr<TfrmCorvella> m_window;
};

void TestLayoutFit::initTestCase()
{
    // Only the layout is looked at: no port is listed and the poll never runs.
    m_window = std::make_unique<TfrmCorvella>([] { return QStringList(); });
    WindowProbe(m_window).tmrConexao()->stop();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestLayoutFit::cleanupTestCase()
{
    m_window.reset();
}

// The window asks for Tahoma and Arial, which Linux lacks; the measures
// below are only meaningful in the metric-compatible font the package
// depends on there, and in Tahoma and Arial themselves on Windows.
void TestLayoutFit::measuredInThePackagedFonts_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"lblDNS", "lblStatus", "btnEnviarConf", "rbDesabilitado", "lblLog"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestLayoutFit::measuredInThePackagedFonts()
{
    QFETCH(QString, name);
    QWidget *widget = m_window->findChild<QWidget *>(name);
    QVERIFY(widget);
    const QString expected = name == u"lblLog" ? LogStripFontFamily() : DialogFontFamily();
    QCOMPARE(QFontInfo(widget->font()).family(), expected);
}

void TestLayoutFit::captionsStopBeforeTheirFields_data()
{
    QTest::addColumn<QString>("field");
    auto row = [](const char *label, const char *field) {
        QTest::newRow(label) << QString::fromLatin1(field);
    };
    row("Label1", "cbxPortas");
    row("lblDNS", "rgDNS");
    row("lblServ", "edtServidor");
    row("lblPorta", "edtPorta");
    row("lblOperadora", "cbxOperadora");
    row("lblIsAlive", "rbDesabilitado");
    row("lblOcioso", "edtOcioso");
    row("lblSinal", "edtSinal");
}

void TestLayoutFit::captionsStopBeforeTheirFields()
{
    QFETCH(QString, field);
    const auto *label = control<QLabel>(QTest::currentDataTag());
    const QWidget *beside = m_window->findChild<QWidget *>(field);
    QVERIFY(label && beside);
    QCOMPARE(label->parentWidget(), beside->parentWidget());

    // A caption that touches its field reads as part of it: a few pixels
    // stand between them.
    constexpr int kGap = 4;
    const int width = TextWidth(label, label->text());
    const int room = beside->x() - label->x() - kGap;
    QVERIFY2(width <= room, qPrintable(Measured(label->text(), width, room)));
}

void TestLayoutFit::buttonCaptionsFit_data()
{
    QTest::addColumn<QString>("caption");
    for (const char *name : {"btnAtualizar", "btnResetar", "btnEnviarConf", "btnReceberConf"})
        QTest::newRow(name) << QString();
}

void TestLayoutFit::buttonCaptionsFit()
{
    const auto *button = control<QPushButton>(QTest::currentDataTag());
    QVERIFY(button);
    // The caption is drawn inside the button's bevel.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const int room =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    const int width = TextWidth(button, button->text());
    QVERIFY2(width <= room, qPrintable(Measured(button->text(), width, room)));
}

void TestLayoutFit::radioCaptionsFit_data()
{
    QTest::addColumn<int>("dnsItem"); // -1: a radio button of its own
    QTest::newRow("rbDesabilitado") << -1;
    QTest::newRow("rbHabilitado") << -1;
    QTest::newRow("rgDNS Desativado") << 0;
    QTest::newRow("rgDNS Ativado") << 1;
}

void TestLayoutFit::radioCaptionsFit()
{
    QFETCH(int, dnsItem);
    const QRadioButton *radio = dnsItem < 0 ? control<QRadioButton>(QTest::currentDataTag())
                                            : WindowProbe(m_window).rgDNS()->items().value(dnsItem);
    QVERIFY(radio);
    // The caption is drawn to the right of the round mark.
    QStyleOptionButton option;
    option.initFrom(radio);
    option.text = radio->text();
    const int room =
        radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio).width();
    const int width = TextWidth(radio, radio->text());
    QVERIFY2(width <= room, qPrintable(Measured(radio->text(), width, room)));
    // An item of the DNS group must also stay inside the group.
    if (dnsItem >= 0)
        QVERIFY(WindowProbe(m_window).rgDNS()->contentsRect().contains(radio->geometry()));
}

void TestLayoutFit::operatorNamesFitTheirList()
{
    const QComboBox *list = WindowProbe(m_window).cbxOperadora();
    const int room = ClosedRoom(list);
    QCOMPARE(list->count(), 7);
    for (int i = 0; i < list->count(); ++i) {
        const int width = TextWidth(list, list->itemText(i));
        QVERIFY2(width <= room, qPrintable(Measured(list->itemText(i), width, room)));
    }
}

// The closed port list is narrow; its open list shows every name whole, and
// the closed box's hint is the whole of the entry it shows.
void TestLayoutFit::portNamesFitTheirPopup()
{
    const QString simulated = QStringLiteral("/dev/pts/3");
    const QString byId =
        QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3B7Q-if00-port0");
    m_window->SetPortNote(simulated, QStringLiteral("(simulado)"));
    m_window->SetPortNames({simulated, byId, QStringLiteral("/dev/ttyS0")});
    QComboBox *list = WindowProbe(m_window).cbxPortas();
    QCOMPARE(list->toolTip(), QStringLiteral("/dev/pts/3 (simulado)"));
    QVERIFY(TextWidth(list, list->currentText()) > list->width()); // cut when closed
    // What is cut is the note: the closed box shows the device whole.
    const int closedRoom = ClosedRoom(list);
    QVERIFY2(TextWidth(list, simulated) <= closedRoom,
             qPrintable(Measured(simulated, TextWidth(list, simulated), closedRoom)));

    list->showPopup();
    QAbstractItemView *view = list->view();
    QTRY_VERIFY2(view->isVisible(), "the list to open");
    const int room = view->viewport()->width();
    for (int i = 0; i < list->count(); ++i) {
        const QString name = list->itemText(i);
        const int width = QFontMetrics(view->font()).horizontalAdvance(name);
        QVERIFY2(view->visualRect(list->model()->index(i, 0)).width() >= width,
                 qPrintable(Measured(name, width, room)));
        QVERIFY2(width <= room, qPrintable(Measured(name, width, room)));
    }
    list->hidePopup();

    list->setCurrentIndex(1);
    QCOMPARE(list->toolTip(), byId);
    m_window->SetPortNames({});
}

void TestLayoutFit::statusFitsItsPanel_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("connecting") << QStringLiteral("Conectando a Porta ") + kPort;
    QTest::newRow("not found") << QStringLiteral("Porta ") + kPort +
                                      QStringLiteral(" não encontrada!");
    QTest::newRow("in use") << QStringLiteral("Porta ") + kPort + QStringLiteral(" em uso!");
    QTest::newRow("waiting") << QStringLiteral("Aguardando equipamento na porta ") + kPort +
                                    QLatin1Char('.');
    QTest::newRow("connected") << QStringLiteral("Equipamento conectado na porta ") + kPort +
                                      QLatin1Char('.');
    QTest::newRow("closing") << QStringLiteral("Aguarde, finalizando conexão.");
}

void TestLayoutFit::statusFitsItsPanel()
{
    QFETCH(QString, text);
    m_window->SetStatusText(text);
    const QLabel *status = WindowProbe(m_window).lblStatus();
    const int room = InnerRight(WindowProbe(m_window).pnlConectar()) - status->x();
    const int width = TextWidth(status, text);

    // One line where it fits; otherwise wrapped before the port name.
    QCOMPARE(status->wordWrap(), width > room);
    QVERIFY2(status->x() + status->width() <= InnerRight(WindowProbe(m_window).pnlConectar()),
             qPrintable(Measured(text, status->width(), room)));
    const QList<DrawnLine> lines = DrawnLines(status);
    QCOMPARE(lines.size(), status->wordWrap() ? 2 : 1);
    for (const DrawnLine &line : lines)
        QVERIFY2(line.width <= room, qPrintable(Measured(text, line.width, room)));
    if (status->wordWrap())
        QVERIFY2(text.mid(lines.last().start).startsWith(kPort),
                 qPrintable(QStringLiteral("second line: ") + text.mid(lines.last().start)));
    // Every line shown, and clear of the refresh button below.
    QVERIFY(lines.last().bottom <= status->height());
    QVERIFY(status->geometry().bottom() < WindowProbe(m_window).btnAtualizar()->y());
}

void TestLayoutFit::fieldMessagesFitThePanel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    const QString invalid = QStringLiteral("Caracter Inválido!");
    QTest::newRow("port, invalid") << "lblErrPorta" << invalid;
    QTest::newRow("idle, invalid") << "lblErrOcioso" << invalid;
    QTest::newRow("idle, range") << "lblErrOcioso" << QStringLiteral("Número Inválido (05 à 99)!");
    QTest::newRow("signal, invalid") << "lblErrSinal" << invalid;
    QTest::newRow("signal, range") << "lblErrSinal" << QStringLiteral("Número Inválido (05 à 35)!");
}

void TestLayoutFit::fieldMessagesFitThePanel()
{
    QFETCH(QString, label);
    QFETCH(QString, text);
    auto *message = m_window->findChild<QLabel *>(label);
    QVERIFY(message);
    using Message = ModemForm::FieldMessage;
    m_window->SetFieldMessage(label == "lblErrPorta"    ? Message::Port
                              : label == "lblErrOcioso" ? Message::Idle
                                                        : Message::Signal,
                              text);
    const int width = TextWidth(message, text);
    const int room = InnerRight(WindowProbe(m_window).pnlConfiguracoes()) - message->x();
    QVERIFY2(width <= room, qPrintable(Measured(text, width, room)));
}

// The longest texts of the log label, which grows leftwards from the right
// end of the strip.
void TestLayoutFit::logMessagesFitTheStrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("reset failed") << QStringLiteral(
        "Falha ao resetar as configurações de fábrica. Tente novamente");
    QTest::newRow("read failed") << QStringLiteral(
        "Falha ao receber status de Confirmar conexão. Tente novamente");
    QTest::newRow("send failed") << QStringLiteral(
        "Falha ao enviar Qualidade mínima do sinal. Tente novamente");
    QTest::newRow("poll failed") << QStringLiteral("Erro ao comunicar com a Porta ") + kPort;
}

void TestLayoutFit::logMessagesFitTheStrip()
{
    QFETCH(QString, text);
    m_window->SetLogText(text);
    const QLabel *log = WindowProbe(m_window).lblLog();
    const int width = TextWidth(log, text);
    const int room =
        log->geometry().right() + 1 - WindowProbe(m_window).pnlLog()->contentsRect().left();
    QVERIFY2(width <= room, qPrintable(Measured(text, width, room)));
}

QTEST_MAIN(TestLayoutFit)
#include "tst_layoutfit.moc"
