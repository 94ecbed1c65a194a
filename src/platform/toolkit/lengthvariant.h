#ifndef LENGTHVARIANT_H
#define LENGTHVARIANT_H

#include <QString>

// A translated text may carry shorter variants after the length-variant
// separator U+009C; a label with room for one line shows the first variant.
// A separator at the very start marks no variant: the text is kept whole.
inline QString firstLengthVariant(const QString &text)
{
    const int separator = text.indexOf(QChar(0x9C));
    return separator > 0 ? text.left(separator) : text;
}

#endif
