/*
 * Test helpers that reach a grid cell the way a user does: both click functions ask one private
 * function to scroll the cell into view and return its centre, then send mouse events there. The
 * centre is in viewport coordinates, so the events go to the viewport.
 */
#include "apoio.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace kolva::lookupteste {

QStringList janelasVisiveis()
{
    QStringList nomes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // A window without an object name is listed by class name, so a failed comparison still
        // tells what stayed open.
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
    // Taken once, so all three events hit the same spot.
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
