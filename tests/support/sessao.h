// The library's session in the tests: one logged in as the application user that stands in as
// kolva::session::Global_Library while it lives, and the IN-list rows it leaves behind.
#pragma once

#include <globallibrary.h>
#include <parametertext.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace kolva::test {

// Connection-parameter text for the application user of the engine on the server named
// (`sqlite:<folder>` or `postgresql://host:port/database`), with the default company given.
QString textoConexao(const QString &servidor, const QString &engine, int empresa);

class SessaoTeste
{
public:
    // On the engine's sample plant, with the default company given.
    explicit SessaoTeste(const QString &engine, int empresa = 1);
    // With a connection-parameter text of the test's own.
    explicit SessaoTeste(const session::ParameterText &texto);
    ~SessaoTeste();
    SessaoTeste(const SessaoTeste &) = delete;
    SessaoTeste &operator=(const SessaoTeste &) = delete;

    session::TGlobal_Library *operator->() const { return m_sessao.get(); }
    session::TGlobal_Library &operator*() const { return *m_sessao; }

private:
    std::unique_ptr<session::TGlobal_Library> m_sessao;
};

// The IN-list values of a key in the current session (Global_Library), sorted: CARACTER texts
// or NUMERO numbers.
QStringList textosDaChave(int chave);
QList<int> numerosDaChave(int chave);
// Writes marker rows under a key, to see whether a routine rewrote it.
void marcaChave(int chave, const QVariantList &valores);

} // namespace kolva::test
