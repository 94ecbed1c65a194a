/*
 * Reads the table of which executable may use which tokens, and looks up processes in /proc to
 * match against it. load checks who can change the file, then hands its text to parse, which
 * returns either a complete policy or an invalid one. An invalid policy claims to govern every
 * token yet grants none, so a failed load refuses everything. The queries take an executable path,
 * which executableOf obtains from a pid.
 */
#include "signonpolicy.h"

#include "signonlog.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtGlobal>

#include <sys/stat.h>

SignonPolicy::SignonPolicy() = default;

SignonPolicy SignonPolicy::parse(const QByteArray &text, QString *problem)
{
    SignonPolicy policy;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = QString::fromUtf8(lines.at(i));
        // A '#' starts a comment anywhere in the line, even inside a path or token.
        const int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (fields.isEmpty())
            continue;
        const QString &executable = fields.first();
        QString wrong;
        if (!executable.startsWith(QLatin1Char('/')))
            wrong = QStringLiteral("\"%1\" is not an absolute path").arg(executable);
        else if (fields.size() < 2)
            wrong = QStringLiteral("\"%1\" has no tokens").arg(executable);
        else if (fields.contains(QStringLiteral("*")))
            wrong = QStringLiteral("\"*\" is no token");
        // One bad line discards the entire policy, including lines already accepted, so a damaged
        // file never applies in part.
        if (!wrong.isEmpty()) {
            if (problem)
                *problem = QStringLiteral("line %1: %2").arg(i + 1).arg(wrong);
            return SignonPolicy();
        }
        // A symbolic link in the policy names the file the kernel reports.
        const QString resolved = QFileInfo(executable).canonicalFilePath();
        // Lines that resolve to the same file share one entry and their tokens add up. A path that
        // does not resolve, such as a program not installed, is kept as written.
        QStringList &tokens = policy.m_tokens[resolved.isEmpty() ? executable : resolved];
        for (int f = 1; f < fields.size(); ++f) {
            if (!tokens.contains(fields.at(f)))
                tokens << fields.at(f);
            policy.m_governed.insert(fields.at(f));
        }
    }
    // Set only after the last line, so a file with no entries is still valid: it governs nothing.
    policy.m_valid = true;
    return policy;
}

SignonPolicy SignonPolicy::load(const QString &path, uint owner)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSignon, "quibo-signon: the access policy \"%s\" cannot be read; every token is refused",
                  qPrintable(path));
        return SignonPolicy();
    }
    // Whoever could change the policy could grant themselves the tokens.
    struct stat st;
    struct stat folder;
    // fstat examines the open file itself, so the file checked is the file read. The folder counts
    // too, since write access there allows replacing the file. Mode 0644 passes; 0664 fails, as
    // 0664 & 022 leaves 020.
    if (fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != owner || (st.st_mode & 022) != 0
        || stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) != 0
        || folder.st_uid != owner || (folder.st_mode & 022) != 0) {
        qCWarning(lcSignon, "quibo-signon: the access policy \"%s\" can be changed by others; every token is refused",
                  qPrintable(path));
        return SignonPolicy();
    }
    QString problem;
    SignonPolicy policy = parse(file.readAll(), &problem);
    if (!policy.isValid())
        qCWarning(lcSignon, "quibo-signon: the access policy \"%s\" is damaged (%s); every token is refused",
                  qPrintable(path), qPrintable(problem));
    return policy;
}

bool SignonPolicy::isValid() const
{
    return m_valid;
}

bool SignonPolicy::governs(const QString &token) const
{
    return !m_valid || m_governed.contains(token);
}

QStringList SignonPolicy::tokensOf(const QString &executable) const
{
    return m_valid ? m_tokens.value(executable) : QStringList();
}

bool SignonPolicy::allows(const QString &executable, const QString &token) const
{
    if (token.isEmpty() || !governs(token))
        return false;
    return tokensOf(executable).contains(token);
}

QString SignonPolicy::executableOf(uint pid)
{
    if (pid == 0)
        return QString();
    // The target is empty when the link cannot be read, whether the process ended or access was
    // denied.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // A binary replaced on disk is not the one the policy names.
    if (exe.endsWith(QLatin1String(" (deleted)")))
        return QString();
    return exe;
}

// Together with the pid this tells a process from a later one that reuses its number.
QByteArray SignonPolicy::startTimeOf(uint pid)
{
    if (pid == 0)
        return QByteArray();
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray line = stat.readAll();
    // After the name, which may hold anything: state is field 3, the start
    // time field 22.
    const int end = line.lastIndexOf(')');
    if (end < 0)
        return QByteArray();
    // Skipping ") " puts field 3 at index 0, so field 22 is at index 19.
    const QList<QByteArray> fields = line.mid(end + 2).split(' ');
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}
