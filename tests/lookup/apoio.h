// Shared pieces of the lookup tests: clicks on grid cells, the windows left open, screenshots;
// and the support library's session, IN-list readers and modal-window watcher under short names.
#pragma once

#include <janelas.h>
#include <sessao.h>

#include <QAbstractItemView>
#include <QStringList>

namespace kolva::lookupteste {

// From the tests' support library.
using test::controle;
using test::marcaChave;
using test::Modal;
using test::numerosDaChave;
using test::SessaoTeste;
using test::textosDaChave;

// Visible top-level windows (a test must leave none behind).
QStringList janelasVisiveis();

void clicaCelula(QAbstractItemView *grade, int linha, int coluna);
void duploCliqueCelula(QAbstractItemView *grade, int linha, int coluna);

// Folder of the screenshots the tests write (in the build tree).
QString pastaCapturas();

} // namespace kolva::lookupteste
