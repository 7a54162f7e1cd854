#include "traducao.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace kolva::session {

QTranslator *instalaTraducaoQt()
{
    if (!QCoreApplication::instance())
        return nullptr;
    // A text every Qt catalogue translates: unchanged, nobody has installed one.
    if (QCoreApplication::translate("QLineEdit", "&Undo") != "&Undo"_L1)
        return nullptr;
    // Qt's own folder where Qt is installed system-wide; "translations" beside the program or the
    // library where they were copied together with their Qt (a Windows installation).
    QStringList pastas{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                       QCoreApplication::applicationDirPath() + u"/translations"_s};
    for (const QString &pasta : QCoreApplication::libraryPaths())
        pastas << pasta + u"/translations"_s;
    auto *traducao = new QTranslator;
    for (const QString &pasta : std::as_const(pastas)) {
        if (traducao->load(QLocale(QLocale::Portuguese, QLocale::Brazil), u"qtbase"_s, u"_"_s, pasta)) {
            if (QCoreApplication::installTranslator(traducao))
                return traducao;
            break;
        }
    }
    delete traducao;
    return nullptr;
}

void removeTraducaoQt(QTranslator *traducao)
{
    if (!traducao)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(traducao);
    delete traducao;
}

} // namespace kolva::session
