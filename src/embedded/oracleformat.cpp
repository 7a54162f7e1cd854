#include "oracleformat.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace kolva::embedded {

QString oracleNumberToChar(double value, const QString &modelText, QChar decimal, QChar group)
{
    QString model = modelText.toUpper();
    const bool fill = model.startsWith(u"FM"_s);
    if (fill)
        model = model.mid(2);

    const qsizetype point = model.indexOf(u'D');
    const QString intModel = point < 0 ? model : model.left(point);
    const QString fracModel = point < 0 ? QString() : model.mid(point + 1);
    qsizetype intPositions = 0;
    for (QChar c : intModel)
        if (c == u'9' || c == u'0')
            ++intPositions;
    const qsizetype fracPositions = fracModel.size();

    const bool negative = value < 0;
    const double scaled = std::round(std::fabs(value) * std::pow(10.0, double(fracPositions)));
    const QString digits = QString::number(scaled, 'f', 0);
    QString intDigits = digits.size() > fracPositions ? digits.left(digits.size() - fracPositions) : QString();
    QString fracDigits = digits.right(qMin(digits.size(), fracPositions)).rightJustified(fracPositions, u'0');
    if (intDigits == u"0"_s)
        intDigits.clear(); // Oracle prints no lone zero before the decimal separator

    if (intDigits.size() > intPositions)
        return QString(model.size() + 1, u'#');

    // Integer part, right to left: digits, then zeros where the model asks for them.
    const qsizetype firstZero = intModel.indexOf(u'0');
    QString intText;
    qsizetype next = intDigits.size() - 1;
    for (qsizetype i = intModel.size() - 1; i >= 0; --i) {
        const QChar c = intModel.at(i);
        if (c == u'G') {
            // A separator only between digits that are printed.
            const bool digitsLeft = next >= 0 || (firstZero >= 0 && firstZero < i);
            intText.prepend(digitsLeft ? group : u' ');
        } else if (next >= 0) {
            intText.prepend(intDigits.at(next--));
        } else if (firstZero >= 0 && i >= firstZero) {
            intText.prepend(u'0');
        } else {
            intText.prepend(u' ');
        }
    }

    QString fracText = fracDigits;
    if (fill) {
        // Fill mode drops the trailing zeros of 9 positions.
        qsizetype keep = fracText.size();
        while (keep > 0 && fracModel.at(keep - 1) == u'9' && fracText.at(keep - 1) == u'0')
            --keep;
        fracText.truncate(keep);
    }

    QString text = intText;
    if (point >= 0)
        text += decimal + fracText;
    // One position for the sign ahead of the model; a minus stands just before the first digit.
    text.prepend(u' ');
    if (negative) {
        const qsizetype firstPrinted = text.indexOf(QRegularExpression(u"[^ ]"_s));
        text[firstPrinted - 1] = u'-';
    }
    if (fill)
        text = text.trimmed();
    return text;
}

} // namespace kolva::embedded
