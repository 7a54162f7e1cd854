/*
 * Server faults come in two strengths, ending the client's backend or stopping the whole server,
 * and a second thread times them to hit a statement blocked on a lock. The thread takes the lock,
 * raises one atomic flag for the test to go on, polls the server's activity view, strikes, then
 * rolls back. Session set-up is checked separately, by reading the statements of one process from
 * the server's log.
 */
#include "falhas.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

using namespace Qt::StringLiterals;

namespace kolva::test {

// With the timeout argument each call waits up to 5000 ms for its process to be gone, so the next
// step does not meet a dying session.
const QString encerraSessoes =
    u"SELECT COUNT(pg_terminate_backend(pid, 5000)) FROM pg_stat_activity WHERE application_name = 'kolva-relatorios'"_s;

void injeta(Servidor &servidor, const QString &falha, QSqlDatabase *conexao)
{
    if (falha == u"parada"_s) {
        // Under a held lock the stop is immediate: a fast stop may end the lock's holder first
        // and let the waiting statement finish before its own process is ended.
        servidor.para(conexao ? u"immediate"_s : u"fast"_s);
        return;
    }
    // The connection holding the lock is reused when there is one; otherwise an administrative one
    // is opened.
    QSqlQuery q(conexao ? *conexao : servidor.conexao(u"falhas_admin"_s));
    if (!q.exec(encerraSessoes))
        qWarning("%s", qPrintable(q.lastError().text()));
}

QStringList passosDaMontagem(const Servidor &servidor, int pid)
{
    QFile log(servidor.log());
    if (!log.open(QIODevice::ReadOnly))
        return {u"sem log"_s};
    const QString processo = u"[%1] LOG:  statement: "_s.arg(pid);
    QStringList passos;
    QHash<QString, QString> preparados;
    for (const QString &linha : QString::fromUtf8(log.readAll()).split(u'\n')) {
        const qsizetype em = linha.indexOf(processo);
        if (em < 0)
            continue;
        const QString comando = linha.mid(em + processo.size());
        if (comando.startsWith(u"SET ROLE"_s)) {
            passos = {u"papel"_s}; // a new session's set-up starts here
        } else if (comando.contains(u"set_nls_parameters"_s, Qt::CaseInsensitive)) {
            passos << u"nls"_s;
        } else if (comando.startsWith(u"PREPARE "_s)) {
            // "PREPARE q1 AS ..." is stored under "q1", because the later EXECUTE line carries
            // only that name and not the routine called.
            preparados.insert(comando.section(u' ', 1, 1), comando);
        } else if (comando.startsWith(u"EXECUTE "_s)) {
            const QString nome = comando.section(u' ', 1, 1);
            // For "EXECUTE q1 (2)" the text after the parenthesis is "2)", and dropping its last
            // character gives "empresa 2".
            if (preparados.value(nome).contains(u"set_empresa"_s, Qt::CaseInsensitive))
                passos << u"empresa "_s + comando.section(u'(', 1).chopped(1);
        }
    }
    return passos;
}

Sabotador::Sabotador(const Servidor &servidor, const QString &tabela,
                     std::function<void(QSqlDatabase &)> falha)
    : m_servidor(servidor)
    , m_tabela(tabela)
    , m_falha(std::move(falha))
{
}

Sabotador::~Sabotador()
{
    termina();
}

void Sabotador::arma()
{
    m_fio = std::thread([this] { trabalha(); });
    QElapsedTimer tempo;
    tempo.start();
    // A thread that ends without getting the lock sets m_fim, so the wait does not last the full
    // 20 seconds in that case.
    while (!m_armado && !m_fim && tempo.elapsed() < 20000)
        QThread::msleep(10);
}

bool Sabotador::atuou()
{
    termina();
    // Reading the plain bool is sound only after the join in termina().
    return m_atuou;
}

void Sabotador::termina()
{
    if (m_fio.joinable())
        m_fio.join();
}

void Sabotador::trabalha()
{
    const QString nome = u"falhas_sabotador"_s;
    {
        // The connection is opened here because a QSqlDatabase may be used only in the thread that
        // created it.
        QSqlDatabase trava = m_servidor.conexao(nome);
        QSqlQuery q(trava);
        // This mode conflicts even with a plain SELECT, so any read of the table has to wait.
        if (trava.transaction() && q.exec(u"LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE"_s.arg(m_tabela))) {
            m_armado = true;
            QElapsedTimer tempo;
            tempo.start();
            while (tempo.elapsed() < 20000) {
                QSqlQuery espera(trava);
                // Inside a transaction the server keeps the first view of its processes.
                espera.exec(u"SELECT pg_stat_clear_snapshot()"_s);
                // The library's statement waits for the lock: strike now.
                if (espera.exec(u"SELECT 1 FROM pg_stat_activity WHERE application_name = 'kolva-relatorios' "
                                u"AND wait_event_type = 'Lock'"_s) && espera.next()) {
                    // The lock is still held here, so the waiting statement cannot complete before
                    // the fault reaches it.
                    m_falha(trava);
                    m_atuou = true;
                    break;
                }
                QThread::msleep(20);
            }
            trava.rollback();
        }
        trava.close();
    }
    QSqlDatabase::removeDatabase(nome);
    m_fim = true;
}

} // namespace kolva::test
