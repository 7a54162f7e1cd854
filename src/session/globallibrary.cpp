#include "globallibrary.h"
#include "secretfile.h"

#include "errors.h"
#include "statements.h"

#include <observador/observador.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringEncoder>

#include <optional>

using namespace Qt::StringLiterals;

namespace kolva::session {

TGlobal_Library *Global_Library = nullptr;

QString shortDateFormat()
{
    return u"dd/MM/yyyy"_s;
}

double companyFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    double value = QLocale().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    return ok ? value : 0;
}

struct TGlobal_Library::Private
{
    QString connectionName;
    QString serverName;
    QString userName;
    QString password;
    QString defaultCompany;
    bool hasDefaultCompany = false;
    Dialect dialect{Engine::Oracle};
    QString logFolder;
    std::function<QDateTime()> clock;
    // The server went away under the session: the next command opens it again.
    bool lost = false;
    // The server's text when the loss was found, repeated by every later statement of the command.
    QString lostText;
    // Each open connection's number, and the number each running command started on (innermost
    // last): a command never goes on on another connection than its own.
    quint64 connection = 0;
    std::vector<quint64> commands;
    // The set-up statements run while a connection opens: a refusal there is no lost connection.
    bool settingUp = false;
    // The company of the last SetEmpresa, which a recovered session takes up again.
    std::optional<double> chosenCompany;

    // A database message never carries the password, even if a driver echoes it.
    QString scrub(QString text) const
    {
        if (password.size() >= 3)
            text.replace(password, u"****"_s);
        return text;
    }
};

TGlobal_Library::TGlobal_Library(QObject *owner, const QString &connectionName)
    : QObject(owner)
    , d(std::make_unique<Private>())
{
    setObjectName(u"Global_Library"_s);
    d->connectionName = connectionName;
    FormCreate();
}

TGlobal_Library::~TGlobal_Library()
{
    close();
    if (QSqlDatabase::contains(d->connectionName))
        QSqlDatabase::removeDatabase(d->connectionName);
}

void TGlobal_Library::FormCreate()
{
    // The connection stays closed until the host connects.
}

void TGlobal_Library::setConnectionText(const ParameterText &text)
{
    // A new connection text starts a new company history: a later recovery takes this text's
    // company or a later SetEmpresa, never a company chosen on an earlier connection.
    d->chosenCompany.reset();
    setDatabase(text.value(u"SERVER NAME"_s));
    setUserName(text.value(u"USER NAME"_s));
    setPassword(text.value(u"PASSWORD"_s));
    setDefaultCompany(text.value(u"DEFAULT COMPANY"_s));
}

void TGlobal_Library::setDatabase(const QString &serverName)
{
    d->serverName = serverName;
    d->dialect = Dialect(Dialect::engineForServerName(serverName));
}

void TGlobal_Library::setUserName(const QString &userName) { d->userName = userName; }
void TGlobal_Library::setPassword(const QString &password) { d->password = password; }

void TGlobal_Library::setDefaultCompany(const QString &company)
{
    d->defaultCompany = company;
    d->hasDefaultCompany = !company.isEmpty();
}

QString TGlobal_Library::database() const { return d->serverName; }
QString TGlobal_Library::userName() const { return d->userName; }
bool TGlobal_Library::hasDefaultCompany() const { return d->hasDefaultCompany; }
QString TGlobal_Library::defaultCompany() const { return d->hasDefaultCompany ? d->defaultCompany : QString(); }

QSqlDatabase TGlobal_Library::DBXConnection() const
{
    return QSqlDatabase::database(d->connectionName, false);
}

const Dialect &TGlobal_Library::dialect() const { return d->dialect; }

bool TGlobal_Library::connected() const
{
    return QSqlDatabase::contains(d->connectionName) && DBXConnection().isOpen();
}

void TGlobal_Library::close()
{
    if (!QSqlDatabase::contains(d->connectionName))
        return;
    QSqlDatabase db = DBXConnection();
    if (db.isOpen())
        db.close();
}

void TGlobal_Library::reconnect()
{
    d->chosenCompany.reset();
    close();
    open();
}

bool TGlobal_Library::connectionLost() const
{
    return d->lost || (!d->commands.empty() && d->commands.back() != d->connection);
}

void TGlobal_Library::raiseLost() const
{
    raise(u"A conexão com o banco de dados foi perdida: "_s + d->lostText);
}

namespace {

QString errorText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

} // namespace

bool TGlobal_Library::isLost(const QSqlError &error)
{
    // A statement error on a live session leaves it as it is; a session whose server is gone is
    // opened again, with its whole set-up, by the next command.
    if (d->settingUp || !d->dialect.hasServer() || probe())
        return false;
    d->lost = true;
    d->lostText = d->scrub(errorText(error));
    return true;
}

void TGlobal_Library::raiseFailure(const QSqlError &error)
{
    if (isLost(error))
        raiseLost();
    raise(d->scrub(errorText(error)));
}

void TGlobal_Library::ensureSameConnection()
{
    if (d->settingUp)
        return;
    if (d->commands.empty()) {
        // A statement on its own is its own command.
        if (d->lost)
            recover();
        return;
    }
    if (d->lost || d->commands.back() != d->connection)
        raiseLost();
}

void TGlobal_Library::iniciaComando()
{
    if (d->lost)
        recover();
    d->commands.push_back(d->connection);
}

void TGlobal_Library::terminaComando()
{
    if (!d->commands.empty())
        d->commands.pop_back();
}

Comando::Comando(TGlobal_Library *session)
    : m_session(session ? session : Global_Library)
{
    if (m_session)
        m_session->iniciaComando();
}

Comando::~Comando()
{
    if (m_session)
        m_session->terminaComando();
}

void TGlobal_Library::recover()
{
    const std::optional<double> company = d->chosenCompany;
    try {
        close();
        open();
        if (company) {
            d->settingUp = true;
            const auto done = qScopeGuard([this] { d->settingUp = false; });
            SetEmpresa(*company);
        }
    } catch (...) {
        d->lost = true; // still unreachable: the next command tries again
        throw;
    }
}

bool TGlobal_Library::probe()
{
    QSqlQuery ping(DBXConnection());
    return ping.exec(d->dialect.render(statements::empresaDaSessao().text));
}

void TGlobal_Library::open()
{
    d->lost = false;
    close();
    if (QSqlDatabase::contains(d->connectionName))
        QSqlDatabase::removeDatabase(d->connectionName);
    // The server name decides until the connection says otherwise (below).
    d->dialect = Dialect(Dialect::engineForServerName(d->serverName));

    const QString driver = d->dialect.driverName();
    if (!QSqlDatabase::isDriverAvailable(driver))
        raise(u"O driver de banco de dados %1 não está instalado."_s.arg(driver));

    QSqlDatabase db = QSqlDatabase::addDatabase(driver, d->connectionName);
    d->dialect.configure(db, d->serverName, d->userName, d->password);

    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(d->connectionName);
        QString text = error.databaseText().trimmed();
        if (text.isEmpty())
            text = error.text().trimmed();
        raise(d->scrub(d->dialect.connectFailure(driver, d->serverName, text)));
    }
    ++d->connection;
    if (const std::optional<Engine> behind = Dialect::engineBehind(db); behind && *behind != d->dialect.engine())
        d->dialect = Dialect(*behind);

    try {
        d->dialect.prepareConnection(db, d->serverName, d->userName);
        DBXConnectionAfterConnect();
    } catch (...) {
        close();
        throw;
    }
}

QString TGlobal_Library::rolePassword()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.contains(u"KOLVA_SENHA_PAPEL"_s))
        return env.value(u"KOLVA_SENHA_PAPEL"_s);
    const QString path = env.value(u"KOLVA_SENHA_PAPEL_ARQUIVO"_s);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (openToOthers(path))
        raise(u"O arquivo da senha do papel da aplicação (%1) pode ser lido por outros usuários; "
              u"restrinja-o ao dono (chmod 600)."_s.arg(path));
    if (!file.open(QIODevice::ReadOnly))
        raise(u"Não foi possível ler o arquivo da senha do papel da aplicação: %1"_s.arg(path));
    return QString::fromUtf8(file.readAll()).trimmed();
}

QString roleStatement(const Dialect &dialect, const QString &password)
{
    return dialect.roleStatement(password);
}

void TGlobal_Library::DBXConnectionAfterConnect()
{
    // A statement refused while the connection is set up is that refusal, not a lost server.
    d->settingUp = true;
    const auto done = qScopeGuard([this] { d->settingUp = false; });
    // 1. Application role.
    const QString role = d->dialect.roleStatement(d->dialect.roleNeedsPassword() ? rolePassword() : QString());
    try {
        execute(role);
    } catch (const kolva::Erro &e) {
        raise(u"O papel de aplicação foi recusado pelo servidor: "_s + QString::fromUtf8(e.what()));
    }
    // 2. Language, date and number settings of the session.
    execute(statements::setNlsParameters().text);
    // 3. The company of the connection text.
    execute(statements::setEmpresa().text,
            {{u"empresa"_s, companyFromText(defaultCompany())}});
}

void TGlobal_Library::SetEmpresa(double codigo_empresa)
{
    execute(statements::setEmpresa().text, {{u"empresa"_s, codigo_empresa}});
    d->chosenCompany = codigo_empresa;
}

QSqlQuery TGlobal_Library::execute(const QString &oracleSql, const QVariantMap &params)
{
    // A text value travels bound, but the PostgreSQL driver writes it into the statement as a
    // C string: a NUL character would cut the statement short there.
    for (const QVariant &value : params) {
        if (value.typeId() == QMetaType::QString && value.toString().contains(QChar(0)))
            raise(u"Um valor informado contém o caractere nulo (código 0) e não pode ser enviado "
                  u"ao banco de dados."_s);
    }
    const QString sql = d->dialect.render(oracleSql);
    if (!sql.isEmpty())
        ensureSameConnection();
    QSqlDatabase db = DBXConnection();
    QSqlQuery query(db);
    if (sql.isEmpty())
        return query;
    if (!db.isOpen())
        raise(u"A conexão com o banco de dados não está aberta."_s);
    idaEVolta();
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    bool ok;
    if (params.isEmpty()) {
        // Statements without parameters run directly: some (SET ROLE) cannot be prepared.
        ok = query.exec(sql);
    } else {
        ok = query.prepare(sql);
        for (auto it = params.cbegin(); ok && it != params.cend(); ++it)
            query.bindValue(u':' + it.key(), d->dialect.bindValue(it.value()));
        ok = ok && query.exec();
    }
    if (!ok)
        raiseFailure(query.lastError());
    return query;
}

void TGlobal_Library::idaEVolta()
{
    if (Observador *const observador = Observador::instalado())
        observador->idaEVolta();
}

bool TGlobal_Library::executeEmTransacao(const QList<std::pair<QString, QVariantMap>> &comandos)
{
    if (comandos.isEmpty())
        return true;
    ensureSameConnection();
    QSqlDatabase db = DBXConnection();
    if (!db.isOpen())
        raise(u"A conexão com o banco de dados não está aberta."_s);
    idaEVolta();
    if (!db.transaction())
        raiseFailure(db.lastError());
    // One prepared statement per distinct text, reused for every row that has it.
    QHash<QString, QSqlQuery> preparados;
    QSqlError erro;
    for (const auto &[oracleSql, params] : comandos) {
        auto it = preparados.find(oracleSql);
        if (it == preparados.end()) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.prepare(d->dialect.render(oracleSql))) {
                erro = query.lastError();
                break;
            }
            it = preparados.insert(oracleSql, query);
        }
        idaEVolta();
        for (auto p = params.cbegin(); p != params.cend(); ++p)
            it->bindValue(u':' + p.key(), d->dialect.bindValue(p.value()));
        if (!it->exec()) {
            erro = it->lastError();
            break;
        }
    }
    idaEVolta();
    if (erro.isValid()) {
        db.rollback();
        // Freed only now: an aborted transaction refuses even that.
        preparados.clear();
        if (isLost(erro))
            raiseLost();
        return false;
    }
    const bool gravou = db.commit();
    preparados.clear();
    if (!gravou) {
        const QSqlError falha = db.lastError();
        db.rollback();
        raiseFailure(falha);
    }
    return true;
}

void TGlobal_Library::setLogFolder(const QString &folder) { d->logFolder = folder; }

QString TGlobal_Library::logFolder() const
{
    if (!d->logFolder.isEmpty())
        return d->logFolder;
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"LogPDV"_s);
}

void TGlobal_Library::setClock(std::function<QDateTime()> clock) { d->clock = std::move(clock); }

void TGlobal_Library::SaveLog(const QString &msg, const QString &Nome)
{
    const QDateTime now = d->clock ? d->clock() : QDateTime::currentDateTime();
    const QString folder = logFolder();
    if (!QDir().mkpath(folder))
        return;
    const QString prefix = Nome.isEmpty() ? u"Notificacoes_"_s : Nome;
    QFile file(QDir(folder).filePath(prefix + now.toString(u"yyMMdd"_s) + u".txt"_s));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        raise(u"Não foi possível abrir o arquivo de log %1: %2"_s.arg(file.fileName(), file.errorString()));

    QString text;
    if (msg.contains(u"INICIO"_s))
        text = msg + u"\r\n"_s;
    else if (msg.contains(u"FIM"_s))
        text = msg + u"\r\n\r\n"_s;
    else
        text = now.toString(u"dd/MM/yyyy HH:mm:ss"_s) + u" - "_s + msg + u"\r\n"_s;

    QStringEncoder encoder(QStringEncoder::System);
    const QByteArray bytes = encoder.encode(text);
    if (file.write(bytes) != bytes.size() || !file.flush())
        raise(u"Não foi possível gravar o arquivo de log %1: %2"_s.arg(file.fileName(), file.errorString()));
}

} // namespace kolva::session
