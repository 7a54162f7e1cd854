#include "apoio.h"

#include <parametertext.h>
#include <routines.h>
#include <testdb.h>

#include <QDir>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kolva::lookupteste {

SessaoTeste::SessaoTeste(const QString &engine, int empresa)
{
    static int contador = 0;
    m_sessao = std::make_unique<session::TGlobal_Library>(
        nullptr, u"lookup_%1_%2"_s.arg(engine).arg(++contador));
    m_sessao->setConnectionText(session::ParameterText(
        test::connectionText(engine, u"DEFAULT COMPANY=%1"_s.arg(empresa))));
    m_sessao->open();
    session::Global_Library = m_sessao.get();
}

SessaoTeste::~SessaoTeste()
{
    if (session::Global_Library == m_sessao.get())
        session::Global_Library = nullptr;
}

QStringList textosDaChave(int chave)
{
    QSqlQuery q = session::Global_Library->execute(
        u"SELECT CARACTER FROM KOLVA.CLAUSULA_IN WHERE CHAVE = :CHAVE"_s, {{u"CHAVE"_s, chave}});
    QStringList valores;
    while (q.next())
        valores.append(q.value(0).toString());
    valores.sort();
    return valores;
}

QList<int> numerosDaChave(int chave)
{
    QSqlQuery q = session::Global_Library->execute(
        u"SELECT NUMERO FROM KOLVA.CLAUSULA_IN WHERE CHAVE = :CHAVE"_s, {{u"CHAVE"_s, chave}});
    QList<int> valores;
    while (q.next())
        valores.append(q.value(0).toInt());
    std::sort(valores.begin(), valores.end());
    return valores;
}

void marcaChave(int chave, const QVariantList &valores)
{
    session::LimpaClausulaIn(chave);
    for (const QVariant &v : valores)
        session::InsereClausulaIn(chave, v);
}

Modal::Modal(int limiteMs)
    : m_limite(limiteMs)
{
    m_tempo.start();
    m_relogio.setInterval(10);
    QObject::connect(&m_relogio, &QTimer::timeout, [this] {
        if (m_teste && !m_executou && m_teste())
            return;
        if (m_tempo.elapsed() > m_limite) {
            m_relogio.stop();
            while (QWidget *modal = QApplication::activeModalWidget()) {
                m_fechou = true;
                modal->close();
            }
        }
    });
    m_relogio.start();
}

Modal::~Modal() = default;

std::unique_ptr<Modal> Modal::fechaApos(int limiteMs)
{
    return std::unique_ptr<Modal>(new Modal(limiteMs));
}

QStringList janelasVisiveis()
{
    QStringList nomes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            nomes.append(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                   : w->objectName());
    }
    return nomes;
}

namespace {

QPoint centroCelula(QAbstractItemView *grade, int linha, int coluna)
{
    const QModelIndex indice = grade->model()->index(linha, coluna);
    grade->scrollTo(indice);
    return grade->visualRect(indice).center();
}

} // namespace

void clicaCelula(QAbstractItemView *grade, int linha, int coluna)
{
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, centroCelula(grade, linha, coluna));
}

void duploCliqueCelula(QAbstractItemView *grade, int linha, int coluna)
{
    const QPoint ponto = centroCelula(grade, linha, coluna);
    // A double click arrives after the press and release of its first click.
    QTest::mousePress(grade->viewport(), Qt::LeftButton, {}, ponto);
    QTest::mouseRelease(grade->viewport(), Qt::LeftButton, {}, ponto);
    QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, ponto);
}

QString pastaCapturas()
{
    const QString pasta = QStringLiteral(KOLVA_CAPTURAS_DIR);
    QDir().mkpath(pasta);
    return pasta;
}

} // namespace kolva::lookupteste
