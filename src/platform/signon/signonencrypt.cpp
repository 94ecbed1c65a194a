// Credential sealing shared by the account plugin (sealing) and the local
// service (opening). Authenticated encryption (XChaCha20-Poly1305) under a
// per-user key kept in the user's runtime directory; the process id is bound
// in as associated data, so a value opens only together with the same pid.
#include "signonencrypt.h"

#include "keyfile.h"
#include "signonlog.h"

#include <QByteArray>
#include <QtGlobal>

#include <glib.h>
#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kPrefix[] = "qse1:";
// sizeof counts the terminating NUL: 6 bytes less 1 gives the 5 characters compared and copied.
const size_t kPrefixLength = sizeof(kPrefix) - 1;
const char kKeyFileName[] = "quibo-credentials.key";
const size_t kMaxTextLength = 64 * 1024;
const size_t kKeyLength = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
const size_t kNonceLength = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
const size_t kTagLength = crypto_aead_xchacha20poly1305_ietf_ABYTES;
const int kBase64Variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

// Wipes the key however the function that loaded it returns.
struct Key {
    unsigned char bytes[kKeyLength];
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

// Gives up instead of falling back to another directory, since the key is only as private as the
// folder holding it. Mode 0700 passes; 0750 does not, because 0750 & 077 leaves 050.
bool privateRuntimeDir(std::string *dir)
{
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) {
        qCWarning(lcSignon, "credential key: XDG_RUNTIME_DIR is not set");
        return false;
    }
    struct stat st;
    if (stat(runtime, &st) != 0 || !S_ISDIR(st.st_mode)) {
        qCWarning(lcSignon, "credential key: runtime directory \"%s\" is missing", runtime);
        return false;
    }
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        qCWarning(lcSignon, "credential key: runtime directory \"%s\" is not private to this user", runtime);
        return false;
    }
    *dir = runtime;
    return true;
}

bool loadKey(Key *key)
{
    // A repeated call returns 1, not an error, so only negative values count as failure. This also
    // runs before signon_encrypt_string draws its nonce.
    if (sodium_init() < 0) {
        qCWarning(lcSignon, "credential key: libsodium cannot be initialised");
        return false;
    }
    std::string dir;
    if (!privateRuntimeDir(&dir))
        return false;
    const std::string path = dir + "/" + kKeyFileName;
    struct stat st;
    // Only a missing file leads to creation. lstat does not follow links, so a dangling link
    // counts as present and goes to KeyFile::read, as does any other lstat error. A newly created
    // key is read back the same way.
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT && !KeyFile::create(dir, path, kKeyLength))
        return false;
    return KeyFile::read(path, key->bytes, kKeyLength);
}

// Sealing and opening must build identical bytes here or the tag check fails: pid 4242 gives
// "quibo-credential/pid=4242".
QByteArray associatedData(int pid)
{
    return QByteArrayLiteral("quibo-credential/pid=") + QByteArray::number(pid);
}

} // namespace

extern "C" int signon_is_encrypted_string(const char *text)
{
    return text && strncmp(text, kPrefix, kPrefixLength) == 0;
}

extern "C" int signon_encrypt_string(const char *text, char **out, int pid)
{
    if (!out)
        return -1;
    *out = nullptr;
    if (!text || pid <= 0)
        return -1;
    const size_t length = strlen(text);
    // Text that is not UTF-8 is refused now because signon_decrypt_string would refuse it after
    // opening. Empty text is accepted.
    if (length > kMaxTextLength || !g_utf8_validate(text, static_cast<gssize>(length), nullptr))
        return -1;
    Key key;
    if (!loadKey(&key))
        return -1;

    // One buffer holds nonce, ciphertext and tag in that order, the layout the opening side relies
    // on. A 10-byte text needs 24 + 10 + 16 = 50 bytes.
    QByteArray sealed(static_cast<int>(kNonceLength + length + kTagLength), '\0');
    unsigned char *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    // A nonce must not repeat under the same key; 24 random bytes make that negligible without
    // keeping a counter.
    randombytes_buf(nonce, kNonceLength);
    const QByteArray ad = associatedData(pid);
    unsigned long long sealedLength = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + kNonceLength, &sealedLength,
        reinterpret_cast<const unsigned char *>(text), length,
        reinterpret_cast<const unsigned char *>(ad.constData()), static_cast<unsigned long long>(ad.size()),
        nullptr, nonce, key.bytes);

    const size_t binLength = kNonceLength + static_cast<size_t>(sealedLength);
    // For 50 bytes this is 67 characters plus the NUL, 68, so the allocation below is 5 + 68 = 73
    // bytes.
    const size_t textLength = sodium_base64_encoded_len(binLength, kBase64Variant); // includes NUL
    char *result = static_cast<char *>(g_malloc(kPrefixLength + textLength));
    memcpy(result, kPrefix, kPrefixLength);
    sodium_bin2base64(result + kPrefixLength, textLength, nonce, binLength, kBase64Variant);
    *out = result;
    return 0;
}

extern "C" int signon_decrypt_string(const char *text, char **out, int pid)
{
    if (!out)
        return -1;
    *out = nullptr;
    if (!text || pid <= 0 || !signon_is_encrypted_string(text))
        return -1;
    const char *encoded = text + kPrefixLength;
    const size_t encodedLength = strlen(encoded);
    // Bounds the work before decoding. The longest sealed text, 65536 + 40 bytes, encodes to 87435
    // characters, well below the limit of 131072.
    if (encodedLength > 2 * kMaxTextLength)
        return -1;

    // Base64 decodes to fewer bytes than it has characters, so the encoded length is always room
    // enough.
    QByteArray bin(static_cast<int>(encodedLength), '\0');
    size_t binLength = 0;
    // With no ignored characters and no end pointer, any stray character makes decoding fail. The
    // minimum length keeps the unsigned subtractions below from wrapping round.
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(bin.data()), static_cast<size_t>(bin.size()),
                          encoded, encodedLength, nullptr, &binLength, nullptr, kBase64Variant) != 0
        || binLength < kNonceLength + kTagLength)
        return -1;

    Key key;
    if (!loadKey(&key))
        return -1;
    const unsigned char *nonce = reinterpret_cast<const unsigned char *>(bin.constData());
    const size_t cipherLength = binLength - kNonceLength;
    // The clear text is the ciphertext without its tag, plus one byte for the NUL: 26 - 16 + 1 =
    // 11 for a 10-byte text.
    char *clear = static_cast<char *>(g_malloc(cipherLength - kTagLength + 1));
    unsigned long long clearLength = 0;
    const QByteArray ad = associatedData(pid);
    // The tag covers the ciphertext and the pid string, so another pid, another key or a changed
    // byte all end in the same failure.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char *>(clear), &clearLength, nullptr,
            nonce + kNonceLength, cipherLength,
            reinterpret_cast<const unsigned char *>(ad.constData()), static_cast<unsigned long long>(ad.size()),
            nonce, key.bytes) != 0
        || !g_utf8_validate(clear, static_cast<gssize>(clearLength), nullptr)) {
        // When only the UTF-8 check failed, the buffer holds decrypted text, so it is wiped before
        // being freed.
        sodium_memzero(clear, cipherLength - kTagLength + 1);
        g_free(clear);
        return -1;
    }
    clear[clearLength] = '\0';
    *out = clear;
    return 0;
}
