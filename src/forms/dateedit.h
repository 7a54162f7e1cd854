// TDateEdit: a date field typed day first through the mask "dd/mm/aaaa", or picked in a
// calendar (the button at its right, F4 or Alt+Down). It may be empty: the empty field holds
// no date (date() is invalid). Taking the focus selects the day, so a date typed digit after
// digit replaces the one shown. A finished date that does not exist, or a date left unfinished,
// is refused with a message and the previous date stays.
#pragma once

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;
class QFrame;

namespace kolva::forms {

class TDateEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TDateEdit(QWidget *parent = nullptr);
    ~TDateEdit() override;

    // The date shown; invalid when the field is empty.
    QDate date() const { return m_data; }
    // An invalid date empties the field.
    void setDate(const QDate &date);

    // Opens the calendar on the field's date (today's when empty); the date clicked or
    // confirmed with Enter becomes the field's date.
    void showCalendar();
    QCalendarWidget *calendar() const { return m_calendario; }

Q_SIGNALS:
    void dateChanged(const QDate &date);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void textoEditado();
    // What the text holds: nothing typed, a whole date (valid or not), or a part of one.
    enum class Estado { Vazio, Completo, Incompleto };
    Estado estado() const;
    QDate dataDoTexto() const;
    // Makes the typed text the field's date; refuses it when it is not one: a message, and the
    // date from before the typing back. Returns whether the text was accepted.
    bool confirma();
    void recusa(const QString &motivo);
    void aceita(const QDate &date);
    void mostraData();
    void selecionaDia();

    QDate m_data;
    // The date before the typing under way: a date met on the way to the typed one (31/03 on
    // the way to 31/02) is no date to go back to.
    QDate m_anterior;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendario = nullptr;
    bool m_recusando = false;
    bool m_cliqueSelecionaDia = false;
};

} // namespace kolva::forms
