#ifndef QUIBO_SECRETTEXT_H
#define QUIBO_SECRETTEXT_H

#include <QByteArray>
#include <QString>

// The one place a password typed into this process is kept: memory that is
// locked (never swapped), left out of core images, and readable only while a
// copy is being made of it. Clearing overwrites it.
class SecretText
{
public:
    SecretText();
    ~SecretText();
    SecretText(const SecretText &) = delete;
    SecretText &operator=(const SecretText &) = delete;

    // False when no guarded memory can be had; the holder is then empty.
    bool assign(const QString &text);
    bool assign(const SecretText &other);
    void clear();
    bool isEmpty() const;
    bool equals(const QString &text) const;
    // A copy in the clear for one use: pass it on, then wipe() it.
    QString reveal() const;
    // True when every byte of the guarded memory is zero: what clear() leaves.
    bool isWiped() const;

    // Overwrites the buffer of `text` when nobody else shares it (a shared
    // one belongs to somebody who still reads it), then empties `text`.
    static void wipe(QString &text);
    static void wipe(QByteArray &bytes);

private:
    bool reserve(size_t bytes);

    void *m_memory = nullptr;
    size_t m_capacity = 0;
    int m_length = 0;
};

#endif
