// Prints every statement of the library in its Oracle rendering, as JSON, for the grammar check.

#include <dialect.h>
#include <statements.h>
#include <r08queries.h>
#include <r10queries.h>
#include "lookup/statements.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace kolva::session;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Dialect oracle(Engine::Oracle);
    QJsonArray out;
    // Appends one object per statement, in call order, to the single array. The module label is
    // what tells apart two statements that share a name in different lists.
    auto add = [&](const QString &module, const QList<SqlTemplate> &list) {
        for (const SqlTemplate &s : list) {
            out.append(QJsonObject{{QStringLiteral("module"), module},
                                   {QStringLiteral("name"), QString::fromLatin1(s.name)},
                                   {QStringLiteral("sql"), oracle.render(s)}});
        }
    };
    // Only lists passed to add here reach the output, so a new statements module needs its own
    // call.
    add(QStringLiteral("session"), statements::all());
    add(QStringLiteral("r08"), kolva::reports::r08::statements::all());
    add(QStringLiteral("r10"), kolva::reports::r10::statements::all());
    add(QStringLiteral("lookup"), kolva::lookup::statements::all());
    const QByteArray json = QJsonDocument(out).toJson();
    // Written by byte count as the UTF-8 that toJson returns, with no conversion to the local
    // encoding.
    fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}
