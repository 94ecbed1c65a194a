/*
 * Filters text from outside and sums up repeated warnings. cleaned() does the filtering for
 * isolated() and logExcerpt(), and RepeatedWarning keeps its first value as such an excerpt until
 * its destructor logs it.
 */
#include "outsidetext.h"

#include <QDebug>

namespace {

bool isDirectionControl(uint c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isBreak(uint c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace

namespace OutsideText {

QString cleaned(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(ch).append(text.at(++i));
            continue;
        }
        const uint c = ch.unicode();
        // Breaks are tested before the category, as tabs and newlines are control characters too
        // and would vanish: "a\tb" must become "a b", not "ab".
        if (isBreak(c))
            out.append(QLatin1Char(' '));
        else if (ch.isSurrogate())
            out.append(QChar::ReplacementCharacter);
        else if (ch.category() != QChar::Other_Control && !isDirectionControl(c))
            out.append(ch);
    }
    return out;
}

QString isolated(const QString &text)
{
    const QString clean = cleaned(text);
    if (clean.isEmpty())
        return clean;
    // Added after cleaning, which strips these marks too; a U+2069 within the text would end the
    // isolate early.
    return QChar(0x2068) + clean + QChar(0x2069);
}

QString logExcerpt(const QString &text, int maxChars)
{
    // Only the start is looked at: a megabyte costs no more than a line.
    const int limit = qMax(0, maxChars);
    if (text.size() <= limit)
        return cleaned(text);
    // The number is the whole length before cleaning: 200 characters at a limit of 80 end in "200
    // characters in all".
    return cleaned(text.left(limit)) + QStringLiteral("... (%1 characters in all)").arg(text.size());
}

// Only the pointer is kept, so `text` must outlive the object.
RepeatedWarning::RepeatedWarning(const char *text, Category category)
    : mText(text)
    , mCategory(category)
{
}

RepeatedWarning::~RepeatedWarning()
{
    if (mCount == 0)
        return;
    // A QDebug to write to in parts; it stays silent if the rules say so.
    QDebug warning = QMessageLogger(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC).warning(mCategory());
    warning << mText;
    if (!mFirst.isEmpty())
        warning << mFirst;
    if (mCount > 1)
        warning << "and" << mCount - 1 << "more like it";
}

void RepeatedWarning::note(const QString &value)
{
    // Later values are only counted; three calls log the first "and 2 more like it".
    if (mCount++ == 0)
        mFirst = logExcerpt(value);
}

} // namespace OutsideText
