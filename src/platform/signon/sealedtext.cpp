/*
 * Converts between Qt strings and the C strings of the signon encryption functions, passing `pid`
 * through in both directions. The output argument is written only on success.
 */
#include "sealedtext.h"

#include "signonencrypt.h"

#include <QByteArray>

#include <glib.h>
#include <sodium.h>

#include <cstring>

namespace SealedText {

bool seal(const QString &text, int pid, QString *sealed)
{
    QByteArray utf8 = text.toUtf8();
    char *out = nullptr;
    const bool ok = signon_encrypt_string(utf8.constData(), &out, pid) == 0;
    // Wiped whether or not sealing worked, because the clear copy exists either way.
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    if (ok)
        *sealed = QString::fromLatin1(out);
    g_free(out);
    return ok;
}

bool open(const QString &sealed, int pid, QString *clear)
{
    const QByteArray in = sealed.toLatin1();
    char *out = nullptr;
    // Latin-1 would turn other characters into '?': such text was never sealed.
    if (sealed.isEmpty() || in.size() != sealed.size() || signon_decrypt_string(in.constData(), &out, pid) != 0)
        return false;
    *clear = QString::fromUtf8(out);
    // The wipe needs the terminator to find the length, so it comes before g_free(); the copy in
    // `clear` is the caller's to wipe.
    sodium_memzero(out, strlen(out));
    g_free(out);
    return true;
}

bool isSealed(const QString &text)
{
    return signon_is_encrypted_string(text.toLatin1().constData());
}

} // namespace SealedText
