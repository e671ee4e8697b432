#include "shell/uPrincipal.h"

#include "corvellaversion.h"
#include "rules/settings.h"
#include "shell/captionfit.h"
#include "shell/fonts.h"
#include "shell/widgets.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

namespace
{

constexpr int kClientWidth = 720;
constexpr int kClientHeight = 399;
// lblLog keeps its right edge here and grows to the left.
constexpr int kLogRightEdge = 705;
constexpr int kLogTop = 5;

QFont MakeFont(const QString &family, int pointSize, bool bold = false)
{
    QFont font(family, pointSize);
    font.setBold(bold);
    return font;
}

template <typename T = QLabel>
T *MakeLabel(QWidget *parent, const char *name, int left, int top, const QString &text = {})
{
    auto *label = new T(parent);
    label->setObjectName(QLatin1String(name));
    // Port names and modem replies are shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->move(left, top);
    label->adjustSize();
    return label;
}

template <typename T>
T *Place(T *widget, const char *name, int left, int top, int width, int height)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &caption, int left,
                        int top, int width, int height, const QString &hint)
{
    auto *button = Place(new QPushButton(caption, parent), name, left, top, width, height);
    button->setToolTip(hint);
    return button;
}

// A setting's caption, hint and entries are its row's.
using settings::Setting;

QString CaptionOf(Setting setting)
{
    return QString::fromUtf16(settings::Define(setting).caption) + QLatin1Char(':');
}

QString HintOf(Setting setting)
{
    return QString::fromUtf16(settings::Define(setting).hint);
}

// The field of a number or text setting, with its typing limit and hint.
FieldEdit *MakeEdit(QWidget *parent, const char *name, int left, int top, int width, int height,
                    Setting setting)
{
    auto *edit = Place(new FieldEdit(parent), name, left, top, width, height);
    edit->setTypingLimit(settings::TypingLimit(setting));
    edit->setToolTip(HintOf(setting));
    return edit;
}

// One button of a choice whose entries are separate buttons.
QRadioButton *MakeChoiceButton(QWidget *parent, const char *name, int left, int top, int width,
                               int height, Setting setting, int index)
{
    const settings::Entry &entry = settings::Define(setting).entries[index];
    auto *button = Place(new QRadioButton(QString::fromUtf16(entry.caption), parent), name, left,
                         top, width, height);
    button->setToolTip(QString::fromUtf16(entry.hint));
    return button;
}

} // namespace

TfrmCorvella::TfrmCorvella(PortLister listPorts, QWidget *parent)
    : QWidget(parent), m_session(*this, std::move(listPorts), this)
{
    BuildLayout();
    BindEvents();
    // The poll timer runs from the window's creation to its end.
    m_session.startPolling();
}

TfrmCorvella::~TfrmCorvella() = default;

void TfrmCorvella::BuildLayout()
{
    setObjectName(QStringLiteral("frmCorvella"));
    setWindowTitle(QStringLiteral("Corvella v" CORVELLA_VERSION));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    setFont(MakeFont(DialogFontFamily(), 8));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - kClientWidth) / 2,
             area.top() + (area.height() - kClientHeight) / 2);
    }

    // --- Top level ---
    pnlPrincipal = Place(new QWidget(this), "pnlPrincipal", 0, 0, kClientWidth, kClientHeight);

    pnlConectar = Place(new QFrame(pnlPrincipal), "pnlConectar", 5, 4, 284, 237);
    pnlConectar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlConfiguracoes = Place(new QFrame(pnlPrincipal), "pnlConfiguracoes", 295, 4, 418, 237);
    pnlConfiguracoes->setFrameStyle(QFrame::Panel | QFrame::Raised);

    memoComandos = Place(new QPlainTextEdit(pnlPrincipal), "memoComandos", 5, 247, 708, 114);
    memoComandos->setReadOnly(true);
    memoComandos->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoComandos->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    {
        QPalette palette = memoComandos->palette();
        palette.setColor(QPalette::Base, Qt::black);
        palette.setColor(QPalette::Text, QColor(0x00, 0xFF, 0x00));
        memoComandos->setPalette(palette);
        QFont font = MakeFont(CommandLogFontFamily(), 8);
        // Should the named family be missing after all, still a fixed-pitch one.
        font.setStyleHint(QFont::TypeWriter);
        memoComandos->setFont(font);
    }
    memoComandos->setPlainText(QStringLiteral("Inicializando..."));

    pnlLog = Place(new QFrame(pnlPrincipal), "pnlLog", 5, 367, 708, 26);
    pnlLog->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlLog->setLineWidth(1);

    // The session keeps the poll's timer; the window knows it by its name.
    m_session.setPollTimerName(QStringLiteral("tmrConexao"));

    // --- Connection panel ---
    Label1 = MakeLabel(pnlConectar, "Label1", 73, 23, QStringLiteral("Porta:"));
    cbxPortas = Place(new QComboBox(pnlConectar), "cbxPortas", 109, 20, 94, 21);
    cbxPortas->setEditable(false);
    // The closed box is narrower than most Linux port names: the whole entry
    // shows as its hint.
    connect(cbxPortas, &QComboBox::currentTextChanged, cbxPortas, &QWidget::setToolTip);
    lblStatus = MakeLabel<StatusLabel>(pnlConectar, "lblStatus", 20, 72);
    lblStatus->setFont(MakeFont(DialogFontFamily(), 10));
    btnAtualizar =
        MakeButton(pnlConectar, "btnAtualizar", QStringLiteral("Atualizar lista de portas"), 73,
                   169, 131, 21, QStringLiteral("Atualiza a Lista de Portas"));
    btnResetar =
        MakeButton(pnlConectar, "btnResetar", QStringLiteral("Restaurar configurações de fábrica"),
                   32, 196, 217, 25, QStringLiteral("Reseta as configurações para default"));

    // --- Configuration panel ---
    lblDNS = MakeLabel(pnlConfiguracoes, "lblDNS", 12, 16, CaptionOf(Setting::Dns));
    lblServ = MakeLabel(pnlConfiguracoes, "lblServ", 12, 41, CaptionOf(Setting::Server));
    lblPorta = MakeLabel(pnlConfiguracoes, "lblPorta", 12, 68, CaptionOf(Setting::Port));
    lblOperadora =
        MakeLabel(pnlConfiguracoes, "lblOperadora", 12, 95, CaptionOf(Setting::Operator));
    lblIsAlive =
        MakeLabel(pnlConfiguracoes, "lblIsAlive", 12, 120, CaptionOf(Setting::Confirmation));
    lblOcioso = MakeLabel(pnlConfiguracoes, "lblOcioso", 12, 146, CaptionOf(Setting::Idle));
    lblSinal = MakeLabel(pnlConfiguracoes, "lblSinal", 12, 169, CaptionOf(Setting::Signal));

    rgDNS = Place(new RadioGroup(settings::EntryCaptions(Setting::Dns), 2, pnlConfiguracoes),
                  "rgDNS", 147, 1, 185, 35);
    rgDNS->setToolTip(HintOf(Setting::Dns));
    // Selected before the click handler is bound: creating the window checks nothing.
    rgDNS->setItemIndex(0);

    edtServidor = MakeEdit(pnlConfiguracoes, "edtServidor", 145, 38, 207, 21, Setting::Server);
    edtPorta = MakeEdit(pnlConfiguracoes, "edtPorta", 145, 65, 65, 21, Setting::Port);
    lblErrPorta = MakeLabel(pnlConfiguracoes, "lblErrPorta", 216, 70);

    cbxOperadora = Place(new QComboBox(pnlConfiguracoes), "cbxOperadora", 144, 92, 154, 21);
    cbxOperadora->setEditable(false);
    cbxOperadora->addItems(settings::EntryCaptions(Setting::Operator));
    cbxOperadora->setCurrentIndex(-1);
    cbxOperadora->setToolTip(HintOf(Setting::Operator));

    // The confirmation's entries, in order: "Desabilitado", "Habilitado".
    rbDesabilitado = MakeChoiceButton(pnlConfiguracoes, "rbDesabilitado", 145, 119, 81, 17,
                                      Setting::Confirmation, 0);
    rbHabilitado = MakeChoiceButton(pnlConfiguracoes, "rbHabilitado", 240, 119, 81, 17,
                                    Setting::Confirmation, 1);

    edtOcioso = MakeEdit(pnlConfiguracoes, "edtOcioso", 145, 142, 65, 21, Setting::Idle);
    lblErrOcioso = MakeLabel(pnlConfiguracoes, "lblErrOcioso", 216, 145);
    edtSinal = MakeEdit(pnlConfiguracoes, "edtSinal", 145, 169, 65, 21, Setting::Signal);
    lblErrSinal = MakeLabel(pnlConfiguracoes, "lblErrSinal", 216, 174);

    btnEnviarConf =
        MakeButton(pnlConfiguracoes, "btnEnviarConf", QStringLiteral("Enviar configurações"), 40,
                   196, 129, 25, QStringLiteral("Envia as configurações do aparelho"));
    btnReceberConf =
        MakeButton(pnlConfiguracoes, "btnReceberConf", QStringLiteral("Receber configurações"), 239,
                   196, 129, 25, QStringLiteral("Recebe as configurações do aparelho"));

    for (QLabel *label : {lblErrPorta, lblErrOcioso, lblErrSinal}) {
        label->setFont(MakeFont(DialogFontFamily(), 8));
        SetTextColor(label, QColor(0xFF, 0x00, 0x00));
    }

    // --- Log strip ---
    lblError = MakeLabel(pnlLog, "lblError", 8, 6);
    lblError->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblLog = MakeLabel<LogLabel>(pnlLog, "lblLog", kLogRightEdge, kLogTop);
    lblLog->anchorRightEdge(kLogRightEdge, kLogTop);
    for (QLabel *label : {lblError, static_cast<QLabel *>(lblLog)}) {
        label->setFont(MakeFont(LogStripFontFamily(), 10, true));
        SetTextColor(label, QColor(0xFF, 0x00, 0x00));
    }
    // Every label sized to its text in its final font.
    for (QLabel *label : findChildren<QLabel *>())
        label->adjustSize();
    lblLog->showText(QString());
    // Room for captions this machine's font draws wider than the layout allows.
    MakeRoomBeforeFields({{Label1, cbxPortas}}, {cbxPortas});
    MakeRoomBeforeFields({{lblDNS, rgDNS},
                          {lblServ, edtServidor},
                          {lblPorta, edtPorta},
                          {lblOperadora, cbxOperadora},
                          {lblIsAlive, rbDesabilitado},
                          {lblOcioso, edtOcioso},
                          {lblSinal, edtSinal}},
                         {rgDNS, edtServidor, edtPorta, lblErrPorta, cbxOperadora, rbDesabilitado,
                          rbHabilitado, edtOcioso, lblErrOcioso, edtSinal, lblErrSinal});
    for (QAbstractButton *button : {btnAtualizar, btnResetar, btnEnviarConf, btnReceberConf})
        WidenToCaption(button);
    WidenToCaption(rbDesabilitado, rbHabilitado);
    WidenToCaption(rbHabilitado);

    // --- Tab order, panel by panel ---
    QWidget *firstDnsItem = rgDNS->items().value(rgDNS->itemIndex() < 0 ? 0 : rgDNS->itemIndex());
    const QList<QWidget *> tabOrder = {btnResetar,     cbxPortas,   btnAtualizar, firstDnsItem,
                                       edtServidor,    edtPorta,    cbxOperadora, rbDesabilitado,
                                       rbHabilitado,   edtOcioso,   edtSinal,     btnEnviarConf,
                                       btnReceberConf, memoComandos};
    for (int i = 0; i + 1 < tabOrder.size(); ++i)
        if (tabOrder.at(i) && tabOrder.at(i + 1))
            setTabOrder(tabOrder.at(i), tabOrder.at(i + 1));
}

QWidget *TfrmCorvella::ControlWidget(Control control) const
{
    switch (control) {
    case Control::Dns:
        return rgDNS;
    case Control::Port:
        return edtPorta;
    case Control::Server:
        return edtServidor;
    case Control::Operator:
        return cbxOperadora;
    case Control::ConfirmDisabled:
        return rbDesabilitado;
    case Control::ConfirmEnabled:
        return rbHabilitado;
    case Control::Idle:
        return edtOcioso;
    case Control::Signal:
        return edtSinal;
    case Control::Send:
        return btnEnviarConf;
    case Control::Reset:
        return btnResetar;
    case Control::Receive:
        return btnReceberConf;
    case Control::Refresh:
        return btnAtualizar;
    case Control::PortList:
        return cbxPortas;
    }
    return nullptr;
}

void TfrmCorvella::BindEvents()
{
    // Only the operator's pick runs the port change; selecting from code does not.
    connect(cbxPortas, &QComboBox::activated, this, [this] { cbxPortasChange(); });
    connect(btnAtualizar, &QPushButton::clicked, this, [this] { btnAtualizarClick(); });
    // The poll needs the port the start-up link opens: it is taken first.
    connect(&m_session, &ModemSession::pollTickDue, this, [this] { StartLinkOnce(); });
    connect(rgDNS, &RadioGroup::itemIndexChanged, this, [this] { rgDNSClick(); });

    // A change check runs on every change of the text, the program's writes
    // included, nested inside the write.
    connect(edtPorta, &QLineEdit::textChanged, this, [this] { edtPortaChange(); });
    connect(edtOcioso, &QLineEdit::textChanged, this, [this] { edtOciosoChange(); });
    connect(edtSinal, &QLineEdit::textChanged, this, [this] { edtSinalChange(); });

    // Exit checks run when the focus leaves the field (see eventFilter).
    for (QWidget *field : {static_cast<QWidget *>(edtServidor), static_cast<QWidget *>(edtPorta),
                           static_cast<QWidget *>(cbxOperadora), static_cast<QWidget *>(edtOcioso),
                           static_cast<QWidget *>(edtSinal)})
        field->installEventFilter(this);

    connect(btnEnviarConf, &QPushButton::clicked, this, [this] { btnEnviarConfClick(); });
    connect(btnReceberConf, &QPushButton::clicked, this, [this] { btnReceberConfClick(); });
    connect(btnResetar, &QPushButton::clicked, this, [this] { btnResetarClick(); });
}

bool TfrmCorvella::eventFilter(QObject *watched, QEvent *event)
{
    if (m_startLinkDue && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        // Queued behind the expose, which draws the window and hands it to
        // the screen.
        QMetaObject::invokeMethod(
            this, [this] { StartLinkOnce(); }, Qt::QueuedConnection);
        return false;
    }
    if (event->type() != QEvent::FocusOut)
        return QWidget::eventFilter(watched, event);

    // The window losing activation, or a menu or drop-down list opening, is
    // not the operator leaving the field; neither is the field being
    // switched off under the focus.
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return false;
    if (auto *widget = qobject_cast<QWidget *>(watched); widget && !widget->isEnabled())
        return false;

    if (watched == edtServidor)
        edtServidorExit();
    else if (watched == edtPorta)
        edtPortaExit();
    else if (watched == cbxOperadora)
        cbxOperadoraExit();
    else if (watched == edtOcioso)
        edtOciosoExit();
    else if (watched == edtSinal)
        edtSinalExit();
    return false;
}

// --- Window events ---

void TfrmCorvella::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous() && !m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmCorvella::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TfrmCorvella::FormShow()
{
    // The port is listed and opened once the window is on screen: the
    // listing and the open take longer than drawing the whole window, and the
    // operator should not wait for them to see it. The first poll tick, 800
    // ms away, takes the link first if the window is slow to appear.
    m_startLinkDue = true;
    if (QWindow *window = windowHandle())
        window->installEventFilter(this);
    m_session.show();
}

void TfrmCorvella::StartLinkOnce()
{
    if (!m_startLinkDue)
        return;
    m_startLinkDue = false;
    if (QWindow *window = windowHandle())
        window->removeEventFilter(this);
    WMStartLink();
}

void TfrmCorvella::FormClose()
{
    m_session.close();
    // A read, send or reset under way, or the poll, writes its remaining
    // commands first: the program ends once the port is free.
    if (m_session.isPortFree()) {
        emit finishedClosing();
        return;
    }
    connect(
        &m_session, &ModemSession::portFreed, this, [this] { emit finishedClosing(); },
        Qt::SingleShotConnection);
}
