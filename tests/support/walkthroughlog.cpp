/*
 * Keeps the record of one walkthrough in variables shared by the functions below. start() sets the
 * name and the folder, check() and shot() add failures and saved pictures, and finish() prints the
 * list and turns the failure count into the exit code. start() has to come first, since the others
 * read what it sets.
 */
#include "walkthroughlog.h"

#include "uidriver.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTest>

#include <cstdio>

namespace Walkthrough {

namespace {
QString walkName;
QString outDir;
QStringList saved;
int failures = 0;
} // namespace

bool start(const QString &name, int argc, char **argv)
{
    walkName = name;
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("walkthrough");
    if (QDir().mkpath(outDir))
        return true;
    std::fprintf(stderr, "%s: cannot create %s\n", qPrintable(walkName), qPrintable(outDir));
    return false;
}

bool check(bool ok, const QString &what, UiDriver *ui)
{
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "%s: %s failed%s%s\n", qPrintable(walkName), qPrintable(what), ui ? ": " : "",
                     ui ? qPrintable(ui->lastError()) : "");
    }
    return ok;
}

void shot(UiDriver &ui, const QString &name)
{
    ui.waitForIdle();
    QTest::qWait(50); // let queued repaints land in the picture
    const QString path = QDir(outDir).filePath(name + QStringLiteral(".png"));
    // Only a picture that was written joins the list; one that could not be taken counts as a
    // failed step.
    if (check(ui.screenshot(path), QStringLiteral("picture ") + name, &ui))
        saved << path;
}

int finish()
{
    for (const QString &path : qAsConst(saved))
        std::printf("%s\n", qPrintable(QFileInfo(path).absoluteFilePath()));
    std::printf("%d pictures in %s%s\n", int(saved.size()), qPrintable(QDir(outDir).absolutePath()),
                failures ? ", some steps failed (see above)" : "");
    return failures ? 1 : 0;
}

} // namespace Walkthrough
