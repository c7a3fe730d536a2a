/*
 * Checks whether text is an e-mail address, a comma-separated list of them, a domain name or a
 * dotted numeric address. Each check matches a fixed regular expression against the whole text
 * after blanks are trimmed from its ends. Each pattern is compiled once into a function-local
 * static, and wholeMatch anchors it so that a match must span the entire trimmed text.
 */
#include "toolkit/url/qxnetvalidator.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

QRegularExpression wholeMatch(const char* pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
}

bool matches(const QRegularExpression& re, const QString& text)
{
    return re.match(qxTrimBlanks(text)).hasMatch();
}

const QRegularExpression& emailPattern()
{
    static const QRegularExpression re =
        wholeMatch(R"([A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,6})");
    return re;
}

} // namespace

QString qxTrimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only U+0020 counts as a blank; tabs and line breaks stay in the text and make every pattern
    // fail.
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

bool QXNetValidator::isValidEmail(const QString& text)
{
    return matches(emailPattern(), text);
}

bool QXNetValidator::isValidEmailAlsoMultiple(const QString& text)
{
    const QStringList elements = text.split(u',', Qt::KeepEmptyParts);
    for (const QString& element : elements) {
        if (element.isEmpty())
            continue;
        if (!matches(emailPattern(), element))
            return false;
    }
    return true;
}

bool QXNetValidator::isValidDomain(const QString& text)
{
    static const QRegularExpression re =
        wholeMatch(R"(^(?:[a-zA-Z0-9]+(?:\-*[a-zA-Z0-9])*\.)+[a-zA-Z]{2,6}$)");
    return matches(re, text);
}

bool QXNetValidator::isNumericDomain(const QString& text)
{
    static const QRegularExpression re = wholeMatch(
        R"(^(([0-2]*[0-9]+[0-9]+)\.([0-2]*[0-9]+[0-9]+)\.([0-2]*[0-9]+[0-9]+)\.([0-2]*[0-9]+[0-9]+))$)");
    return matches(re, text);
}
