/*
 * Splits a delimited text in one pass with a single index: each turn of the main loop takes one
 * item, quoted or plain, then the blanks and the comma after it.
 */
#include "itens.h"

namespace kolva::reports::r08 {

namespace {

bool branco(QChar c)
{
    return c.unicode() <= u' ';
}

} // namespace

QStringList itensDelimitados(const QString &texto)
{
    QStringList itens;
    const qsizetype fim = texto.size();
    qsizetype p = 0;
    while (p < fim && branco(texto.at(p)))
        ++p;
    while (p < fim) {
        QString item;
        if (texto.at(p) == u'"') {
            ++p;
            while (p < fim) {
                if (texto.at(p) == u'"') {
                    if (p + 1 < fim && texto.at(p + 1) == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += texto.at(p++);
            }
        } else {
            // Standing on a comma, this takes an item of no length, so "a,,b" gives a, an empty
            // item and b.
            const qsizetype inicio = p;
            while (p < fim && !branco(texto.at(p)) && texto.at(p) != u',')
                ++p;
            item = texto.mid(inicio, p - inicio);
        }
        itens.append(item);
        while (p < fim && branco(texto.at(p)))
            ++p;
        if (p < fim && texto.at(p) == u',') {
            // Tested before the blanks are skipped: "12," gives 12 and an empty item, "12, " just
            // 12.
            if (p + 1 == fim)
                itens.append(QString());
            do
                ++p;
            while (p < fim && branco(texto.at(p)));
        }
    }
    return itens;
}

} // namespace kolva::reports::r08
