#include "forms/dateedit.h"

#include "forms/errorbox.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kolva::forms {

namespace {

const QString formato = u"dd/MM/yyyy"_s;
constexpr int tamanhoTexto = 10; // "dd/mm/aaaa"
constexpr int digitosData = 8;

QIcon iconeCalendario()
{
    QPixmap figura(16, 16);
    figura.fill(Qt::transparent);
    QPainter p(&figura);
    p.setPen(QColor(0, 0, 128));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(0, 0, 128));
    for (int y = 8; y <= 12; y += 2) {
        for (int x = 3; x <= 12; x += 3)
            p.fillRect(x, y, 2, 1, QColor(90, 90, 90));
    }
    return QIcon(figura);
}

} // namespace

TDateEdit::TDateEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_popup(new QFrame(this, Qt::Popup))
    , m_calendario(new QCalendarWidget(m_popup))
{
    // Digits only, in place: typing overwrites, the slashes are skipped.
    setInputMask(u"00/00/0000;_"_s);
    setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));

    QAction *abre = addAction(iconeCalendario(), QLineEdit::TrailingPosition);
    abre->setObjectName(u"AbreCalendario"_s);
    abre->setToolTip(u"Calendário (F4)"_s);
    connect(abre, &QAction::triggered, this, &TDateEdit::showCalendar);

    m_popup->setObjectName(u"PopupCalendario"_s);
    m_popup->setFrameShape(QFrame::Box);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_calendario);
    m_calendario->setObjectName(u"Calendario"_s);
    m_calendario->setLocale(locale());
    m_calendario->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendario->setGridVisible(true);
    const auto escolhe = [this](QDate dia) {
        m_popup->hide();
        setDate(dia);
        setFocus(Qt::PopupFocusReason);
        selecionaDia();
    };
    connect(m_calendario, &QCalendarWidget::clicked, this, escolhe);
    connect(m_calendario, &QCalendarWidget::activated, this, escolhe);

    connect(this, &QLineEdit::textEdited, this, &TDateEdit::textoEditado);
    mostraData();
}

TDateEdit::~TDateEdit() = default;

void TDateEdit::setDate(const QDate &date)
{
    aceita(date.isValid() ? date : QDate());
    m_anterior = m_data;
    mostraData();
}

void TDateEdit::showCalendar()
{
    m_calendario->setSelectedDate(m_data.isValid() ? m_data : QDate::currentDate());
    m_popup->adjustSize();
    QRect onde(mapToGlobal(rect().bottomLeft()), m_popup->size());
    if (QScreen *tela = screen()) {
        const QRect area = tela->availableGeometry();
        if (onde.bottom() > area.bottom())
            onde.moveBottom(mapToGlobal(rect().topLeft()).y());
        onde.moveLeft(qBound(area.left(), onde.left(), qMax(area.left(), area.right() - onde.width())));
    }
    m_popup->move(onde.topLeft());
    m_popup->show();
    m_calendario->setFocus(Qt::PopupFocusReason);
}

TDateEdit::Estado TDateEdit::estado() const
{
    qsizetype digitos = 0;
    for (const QChar c : displayText())
        digitos += c.isDigit() ? 1 : 0;
    if (digitos == 0)
        return Estado::Vazio;
    return digitos == digitosData ? Estado::Completo : Estado::Incompleto;
}

QDate TDateEdit::dataDoTexto() const
{
    const QString texto = displayText();
    return QDate(texto.mid(6, 4).toInt(), texto.mid(3, 2).toInt(), texto.mid(0, 2).toInt());
}

void TDateEdit::textoEditado()
{
    switch (estado()) {
    case Estado::Vazio:
        aceita(QDate());
        break;
    case Estado::Completo:
        // Finished with its last digit. Before that, a date that does not exist may be on its way
        // to one (31/11 before the month becomes 12) and waits; one that exists is the field's
        // date at once, for the buttons that read it while the field keeps the focus.
        if (cursorPosition() >= tamanhoTexto)
            confirma();
        else if (dataDoTexto().isValid())
            aceita(dataDoTexto());
        break;
    case Estado::Incompleto:
        break;
    }
}

bool TDateEdit::confirma()
{
    switch (estado()) {
    case Estado::Vazio:
        aceita(QDate());
        mostraData();
        m_anterior = m_data;
        return true;
    case Estado::Completo:
        if (dataDoTexto().isValid()) {
            aceita(dataDoTexto());
            m_anterior = m_data;
            return true;
        }
        recusa(u"A data %1 não existe.\nDigite uma data válida, com dia, mês e ano (dd/mm/aaaa)."_s
                   .arg(displayText()));
        return false;
    case Estado::Incompleto:
        break;
    }
    recusa(u"A data %1 está incompleta.\nDigite dia, mês e ano (dd/mm/aaaa)."_s.arg(displayText()));
    return false;
}

void TDateEdit::recusa(const QString &motivo)
{
    // The date from before the typing is back before the message, so the field never holds the
    // refused text.
    aceita(m_anterior);
    mostraData();
    if (hasFocus())
        selecionaDia();
    m_recusando = true;
    avisa(this, motivo + u"\nA data anterior foi mantida."_s);
    m_recusando = false;
}

void TDateEdit::aceita(const QDate &date)
{
    if (date == m_data)
        return;
    m_data = date;
    Q_EMIT dateChanged(m_data);
}

void TDateEdit::mostraData()
{
    setText(m_data.isValid() ? m_data.toString(formato) : QString());
}

void TDateEdit::selecionaDia()
{
    setSelection(0, 2);
}

void TDateEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::MouseFocusReason:
        // The click comes next and would put the cursor where it lands.
        m_cliqueSelecionaDia = true;
        m_anterior = m_data;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        // Back from another window or a menu: the field is as the user left it.
        break;
    default:
        m_anterior = m_data;
        selecionaDia();
        break;
    }
}

void TDateEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason razao = event->reason();
    // Another window or a menu over the field is not leaving it.
    if (m_recusando || razao == Qt::ActiveWindowFocusReason || razao == Qt::PopupFocusReason)
        return;
    // A refused date keeps the focus: what was to receive it never enters, the next keys come
    // back here, and a command that left the field to have it checked ends.
    if (!confirma()) {
        setFocus(Qt::OtherFocusReason);
        selecionaDia();
    }
}

void TDateEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (m_cliqueSelecionaDia) {
        m_cliqueSelecionaDia = false;
        selecionaDia();
    }
}

void TDateEdit::keyPressEvent(QKeyEvent *event)
{
    const bool altBaixo = event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier;
    if (event->key() == Qt::Key_F4 || altBaixo) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace kolva::forms
