// Qt's own texts (print dialog, message box buttons, calendar, context menus) in the users'
// language: Qt's pt_BR translations, installed for the process unless its host already has a
// translator for them.
#pragma once

class QTranslator;

namespace kolva::session {

// Installs Qt's Brazilian Portuguese translations in the running application and returns the
// translator, which the caller removes with removeTraducaoQt. Returns null, installing nothing,
// when Qt's texts already come translated (the host chose a language) or the translations are
// not on the machine.
QTranslator *instalaTraducaoQt();
void removeTraducaoQt(QTranslator *traducao);

} // namespace kolva::session
