/*
 * Keeps a string's UTF-16 data in a libsodium allocation that is closed to all access between
 * calls. reserve() hands the buffer over writable, and the assign() methods fill it and close it
 * again; readers open it read-only for one copy or comparison. m_length counts characters while
 * m_capacity counts bytes, and a zero length means empty even when a buffer is still held.
 */
#include "secrettext.h"

#include "signonlog.h"

#include <sodium.h>

#include <cstring>

namespace {
// Room for a few passwords' growth without a new allocation, whose guard
// pages cost a few pages each.
const size_t MinimumCapacity = 128;

bool sodiumReady()
{
    // sodium_init() returns 1 when the library is already initialised, so only a negative value is
    // failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

SecretText::SecretText() = default;

SecretText::~SecretText()
{
    // sodium_free overwrites the memory before it goes.
    if (m_memory)
        sodium_free(m_memory);
}

bool SecretText::reserve(size_t bytes)
{
    if (m_memory && bytes <= m_capacity) {
        sodium_mprotect_readwrite(m_memory);
        return true;
    }
    // Growing discards the old contents, and pointer and capacity are reset first so that a failed
    // allocation leaves no dangling buffer.
    if (m_memory)
        sodium_free(m_memory);
    m_memory = nullptr;
    m_capacity = 0;
    // Ten characters need 20 bytes and get 128; 65 characters need 130 and get exactly that.
    const size_t capacity = bytes < MinimumCapacity ? MinimumCapacity : bytes;
    if (!sodiumReady() || !(m_memory = sodium_malloc(capacity))) {
        qCWarning(lcSignon, "no guarded memory for a secret");
        return false;
    }
    m_capacity = capacity;
    sodium_memzero(m_memory, m_capacity);
    return true;
}

bool SecretText::assign(const QString &text)
{
    const size_t bytes = size_t(text.size()) * sizeof(QChar);
    if (!reserve(bytes)) {
        m_length = 0;
        return false;
    }
    // Clears the whole capacity, so a shorter text leaves no tail of a longer one behind.
    sodium_memzero(m_memory, m_capacity);
    if (bytes)
        std::memcpy(m_memory, text.constData(), bytes);
    m_length = text.size();
    sodium_mprotect_noaccess(m_memory);
    return true;
}

bool SecretText::assign(const SecretText &other)
{
    // Without this, the wipe below would erase the source before it is copied.
    if (&other == this)
        return true;
    if (other.isEmpty()) {
        clear();
        return true;
    }
    const size_t bytes = size_t(other.m_length) * sizeof(QChar);
    if (!reserve(bytes)) {
        m_length = 0;
        return false;
    }
    sodium_memzero(m_memory, m_capacity);
    sodium_mprotect_readonly(other.m_memory);
    std::memcpy(m_memory, other.m_memory, bytes);
    sodium_mprotect_noaccess(other.m_memory);
    m_length = other.m_length;
    sodium_mprotect_noaccess(m_memory);
    return true;
}

void SecretText::clear()
{
    m_length = 0;
    if (!m_memory)
        return;
    sodium_mprotect_readwrite(m_memory);
    sodium_memzero(m_memory, m_capacity);
    sodium_mprotect_noaccess(m_memory);
}

bool SecretText::isEmpty() const
{
    return m_length == 0;
}

bool SecretText::equals(const QString &text) const
{
    if (text.size() != m_length)
        return false;
    // Two empty texts match here, before m_memory is touched, as it may still be null.
    if (m_length == 0)
        return true;
    sodium_mprotect_readonly(m_memory);
    // sodium_memcmp() takes the same time wherever the first difference lies.
    const bool same = sodium_memcmp(m_memory, text.constData(), size_t(m_length) * sizeof(QChar)) == 0;
    sodium_mprotect_noaccess(m_memory);
    return same;
}

QString SecretText::reveal() const
{
    if (m_length == 0)
        return QString();
    sodium_mprotect_readonly(m_memory);
    const QString copy(static_cast<const QChar *>(m_memory), m_length);
    sodium_mprotect_noaccess(m_memory);
    return copy;
}

bool SecretText::isWiped() const
{
    if (!m_memory)
        return true;
    sodium_mprotect_readonly(m_memory);
    const bool zero = sodium_is_zero(static_cast<const unsigned char *>(m_memory), m_capacity) == 1;
    sodium_mprotect_noaccess(m_memory);
    return zero;
}

void SecretText::wipe(QString &text)
{
    // On a shared string, data() would detach and the wipe would hit a fresh copy, leaving the
    // original as it was.
    if (text.isDetached() && !text.isEmpty())
        sodium_memzero(text.data(), size_t(text.size()) * sizeof(QChar));
    text = QString();
}

void SecretText::wipe(QByteArray &bytes)
{
    if (bytes.isDetached() && !bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes = QByteArray();
}
