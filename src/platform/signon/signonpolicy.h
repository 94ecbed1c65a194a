#ifndef QUIBO_SIGNONPOLICY_H
#define QUIBO_SIGNONPOLICY_H

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// Which executables hold which access tokens of the sign-on store. One entry
// a line: an absolute executable path, then its tokens, separated by blanks;
// '#' starts a comment.
//
//   /usr/bin/quiboplugin  account-plugin-quibo::quibo-access
//
// A token named anywhere in the policy is governed by it: only the listed
// executables hold it. A token the policy never names belongs to nobody. A
// policy with a damaged line is invalid as a whole: it governs every token
// and grants none.
class SignonPolicy
{
public:
    SignonPolicy();

    static SignonPolicy parse(const QByteArray &text, QString *problem = nullptr);
    // Reads the policy at `path`, a regular file that only `owner` can
    // change, in a folder that only `owner` can change; else none.
    static SignonPolicy load(const QString &path, uint owner);

    bool isValid() const;
    bool governs(const QString &token) const;
    // The tokens of an executable, by its resolved path.
    QStringList tokensOf(const QString &executable) const;
    // May a process running `executable` act under `token`?
    bool allows(const QString &executable, const QString &token) const;

    // The resolved executable of a process; empty when gone or replaced.
    static QString executableOf(uint pid);
    // When a process started, in the kernel's clock ticks; empty when gone.
    static QByteArray startTimeOf(uint pid);

private:
    bool m_valid = false;
    QHash<QString, QStringList> m_tokens;
    QSet<QString> m_governed;
};

#endif
