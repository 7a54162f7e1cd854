#include "forms/errorbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace kolva::forms {

void ShowException(QWidget *parent, const QString &message)
{
    QString title = QGuiApplication::applicationDisplayName();
    if (title.isEmpty())
        title = u"Erro"_s;
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Critical, title, message,
                                                QMessageBox::Ok, parent);
    box->setObjectName(u"ErrorBox"_s);
    box->exec();
    delete box.data();
}

void ShowException(QWidget *parent, const std::exception &error)
{
    ShowException(parent, QString::fromUtf8(error.what()));
}

namespace {

void caixaDeMensagem(QWidget *parent, QMessageBox::Icon icone, const QString &titulo,
                     const QString &nome, const QString &texto)
{
    QPointer<QMessageBox> caixa = new QMessageBox(icone, titulo, texto, QMessageBox::Ok, parent);
    caixa->setObjectName(nome);
    caixa->exec();
    delete caixa.data();
}

} // namespace

void informa(QWidget *parent, const QString &texto)
{
    caixaDeMensagem(parent, QMessageBox::Information, u"Informação"_s, u"MensagemInformacao"_s,
                    texto);
}

void avisa(QWidget *parent, const QString &texto)
{
    caixaDeMensagem(parent, QMessageBox::Warning, u"Aviso"_s, u"MensagemAviso"_s, texto);
}

bool executaEvento(QWidget *window, const std::function<void()> &handler)
{
    // Qt's event loop is not a place for exceptions: the action ends here, shown once.
    try {
        handler();
        return true;
    } catch (const std::exception &error) {
        ShowException(window, error);
    } catch (...) {
        ShowException(window, u"Erro desconhecido."_s);
    }
    return false;
}

} // namespace kolva::forms
