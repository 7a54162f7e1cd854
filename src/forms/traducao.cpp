/*
 * Loads Qt's own Brazilian Portuguese texts into an application that has no translation yet, and
 * takes them out again through the pointer the installer handed back, which the caller owns.
 */
#include "forms/traducao.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace kolva::forms {

QTranslator *instalaTraducaoQt()
{
    if (!QCoreApplication::instance())
        return nullptr;
    // A text every Qt catalogue translates: unchanged, nobody has installed one.
    if (QCoreApplication::translate("QLineEdit", "&Undo") != "&Undo"_L1)
        return nullptr;
    auto *traducao = new QTranslator;
    if (!traducao->load(QLocale(QLocale::Portuguese, QLocale::Brazil), u"qtbase"_s, u"_"_s,
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(traducao)) {
        delete traducao;
        return nullptr;
    }
    return traducao;
}

void removeTraducaoQt(QTranslator *traducao)
{
    if (!traducao)
        return;
    // Without an application object there is nothing to detach from, but the translator still has
    // to be deleted.
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(traducao);
    delete traducao;
}

} // namespace kolva::forms
