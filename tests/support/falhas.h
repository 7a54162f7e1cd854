// Faults of a PostgreSQL server under the library, on a cluster of the test's own (Servidor):
// the session's server process ended, the server stopped, either one while a statement of the
// library waits in the server; and what the server's log says a session ran.
#pragma once

#include "servidorpg.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>

namespace kolva::test {

// Ends the library's server processes (its connection names itself kolva-relatorios), waiting
// until they are gone.
extern const QString encerraSessoes;

// The fault named `falha`: "encerrada" ends the session's server process, "parada" stops the
// server. `conexao` is the connection that holds a lock the library waits for, if any.
void injeta(Servidor &servidor, const QString &falha, QSqlDatabase *conexao = nullptr);

// The set-up steps the server process `pid` ran last, in order, as the server's log shows
// them: the role ("papel"), the national-language settings ("nls"), then each company selected
// ("empresa 2").
QStringList passosDaMontagem(const Servidor &servidor, int pid);

// Holds a table locked from a thread of its own, so that the next statement reading it waits
// in the server; once a statement of the library waits there, strikes the fault and lets go.
class Sabotador
{
public:
    Sabotador(const Servidor &servidor, const QString &tabela, std::function<void(QSqlDatabase &)> falha);
    ~Sabotador();

    // Returns once the lock is held.
    void arma();
    // Whether the fault struck (waits for the thread).
    bool atuou();

private:
    void termina();
    void trabalha();

    const Servidor &m_servidor;
    QString m_tabela;
    std::function<void(QSqlDatabase &)> m_falha;
    std::thread m_fio;
    std::atomic<bool> m_armado = false;
    std::atomic<bool> m_fim = false;
    bool m_atuou = false;
};

} // namespace kolva::test
