#ifndef QUIBO_SEALEDTEXT_H
#define QUIBO_SEALEDTEXT_H

#include <QString>

// Sealing and opening of Qt text (signonencrypt.h): the clear UTF-8 copies
// made on the way are wiped before their memory is given back.
namespace SealedText {

// False when the text cannot be sealed (the key cannot be read, it is too long).
bool seal(const QString &text, int pid, QString *sealed);
// False when `sealed` is no sealed value, or not one for `pid`.
bool open(const QString &sealed, int pid, QString *clear);
bool isSealed(const QString &text);

} // namespace SealedText

#endif
