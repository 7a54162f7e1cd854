#include "itensdelimitados.h"

namespace kolva::reports {

namespace {

bool branco(QChar c)
{
    return c.unicode() <= u' ';
}

// A quoted item from its opening quote; `p` ends after the closing quote.
QString itemEntreAspas(const QString &texto, qsizetype &p)
{
    QString item;
    ++p;
    while (p < texto.size()) {
        const QChar c = texto.at(p++);
        if (c != u'"') {
            item += c;
            continue;
        }
        if (p < texto.size() && texto.at(p) == u'"') {
            item += c;
            ++p;
            continue;
        }
        break;
    }
    return item;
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
        if (texto.at(p) == u'"') {
            itens.append(itemEntreAspas(texto, p));
        } else {
            const qsizetype inicio = p;
            while (p < fim && !branco(texto.at(p)) && texto.at(p) != u',')
                ++p;
            itens.append(texto.mid(inicio, p - inicio));
        }
        while (p < fim && branco(texto.at(p)))
            ++p;
        if (p < fim && texto.at(p) == u',') {
            ++p;
            // Only a comma that closes the text leaves an empty last item; blanks after it do not.
            if (p == fim)
                itens.append(QString());
            while (p < fim && branco(texto.at(p)))
                ++p;
        }
    }
    return itens;
}

} // namespace kolva::reports
