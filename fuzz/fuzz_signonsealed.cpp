// Opening sealed credentials: what any bus client may send the local service
// as a password or a name.
#include "fuzzsupport.h"

#include "signonencrypt.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <glib.h>
#include <sodium.h>

#include <cstring>
#include <sys/stat.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    initFuzzer();
    // The key lives in a private runtime folder of the run's own.
    static QTemporaryDir runtime;
    chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    return 0;
}

namespace {

// What opens is clear UTF-8 text, terminated.
void open(const char *text, int pid)
{
    char *out = reinterpret_cast<char *>(1);
    if (signon_decrypt_string(text, &out, pid) == 0) {
        FUZZ_CHECK(out != nullptr);
        FUZZ_CHECK(g_utf8_validate(out, -1, nullptr));
        g_free(out);
    } else {
        FUZZ_CHECK(out == nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int pid = size > 0 ? 1 + data[0] : 1;
    // As sent: any bytes, as a string.
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    open(text.constData(), pid);
    // With the prefix and the alphabet right, so the opening itself is reached.
    QByteArray binary = text;
    const size_t encodedLength = sodium_base64_encoded_len(size_t(binary.size()), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    QByteArray sealed(int(5 + encodedLength), '\0');
    memcpy(sealed.data(), "qse1:", 5);
    sodium_bin2base64(sealed.data() + 5, encodedLength, reinterpret_cast<const unsigned char *>(binary.constData()),
                      size_t(binary.size()), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    open(sealed.constData(), pid);

    // Text that seals opens as itself for the same pid only.
    char *out = nullptr;
    if (signon_encrypt_string(text.constData(), &out, pid) == 0) {
        FUZZ_CHECK(signon_is_encrypted_string(out));
        char *clear = nullptr;
        FUZZ_CHECK(signon_decrypt_string(out, &clear, pid) == 0);
        FUZZ_CHECK(clear && strcmp(clear, text.constData()) == 0);
        g_free(clear);
        clear = nullptr;
        FUZZ_CHECK(signon_decrypt_string(out, &clear, pid + 1) != 0 && clear == nullptr);
        g_free(out);
    }
    return 0;
}
