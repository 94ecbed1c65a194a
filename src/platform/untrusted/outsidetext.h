#ifndef OUTSIDETEXT_H
#define OUTSIDETEXT_H

#include "untrustedlog.h"

#include <QString>

// Text that other programs hand over, made safe to show and to log: no
// control characters, no direction marks or overrides that turn the text
// (or what stands around it) the other way, and logs that stay short.
namespace OutsideText {

// Longest excerpt of a text in a log line.
constexpr int LogExcerptChars = 80;

// The text without control characters and direction controls; tabs, line
// and paragraph breaks become blanks.
QString cleaned(const QString &text);
// cleaned() between U+2068 (first strong isolate) and U+2069 (pop
// directional isolate), to put into a sentence: whatever its direction, it
// cannot reorder the words around it. Empty stays empty.
QString isolated(const QString &text);
// cleaned(), cut to `maxChars` with the number of characters left out.
QString logExcerpt(const QString &text, int maxChars = LogExcerptChars);

// One warning for many occurrences of the same thing: the first occurrence
// is kept, and the warning is logged once when the object goes, with the
// number of further occurrences, in the category of the folder that asked.
class RepeatedWarning
{
public:
    using Category = const QLoggingCategory &(*)();
    explicit RepeatedWarning(const char *text, Category category = lcUntrusted);
    ~RepeatedWarning();
    // Counts one occurrence of the warning about `value` (empty: none named).
    void note(const QString &value);
    int count() const { return mCount; }

private:
    Q_DISABLE_COPY(RepeatedWarning)
    const char *mText;
    Category mCategory;
    QString mFirst;
    int mCount = 0;
};

} // namespace OutsideText

#endif
