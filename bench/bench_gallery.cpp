// How fast the avatar gallery shows the session's photos: 1,000 photos in the
// private session's Pictures folder, indexed by its own Tracker; the time to
// the first screen of thumbnails and to a complete grid (every screen scrolled
// through and filled), against the bare SPARQL query plus the same decoding
// in the same run; and the memory it takes.
#include "gallery/gallerygridpage.h"
#include "gallery/galleryimage.h"
#include "gallery/gallerymodel.h"
#include "mapplicationwindow.h"
#include "mlocale.h"
#include "msheet.h"
#include "photofixture.h"
#include "quiboavatarselector.h"
#include "quiboimagecontentprovider.h"
#include "tracker/sparqlconnection.h"
#include "tracker/sparqlquery.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>

namespace {

// kB of a process's status line ("VmRSS", "VmHWM").
qint64 statusKb(const QString &pid, const char *field)
{
    // Gives -1 when the process is gone or the field is not there.
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // A line reads like "VmRSS:", a tab, padding, "123456 kB". Skipping the field and one more
        // character, trimming and taking the first word leaves 123456.
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The session's own processes of that name (they carry its marker).
QStringList sessionProcesses(const QByteArray &comm)
{
    // The marker is compared with whole entries of the process's environment, which /proc
    // separates by NUL bytes, so a root that merely begins with the same text does not match. A
    // process whose environment cannot be read is left out.
    const QByteArray marker = "QUIBO_PRIVATE_ROOT=" + qgetenv("QUIBO_PRIVATE_ROOT");
    QStringList pids;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
        QFile c(QStringLiteral("/proc/%1/comm").arg(pid));
        if (!c.open(QIODevice::ReadOnly) || !c.readAll().startsWith(comm))
            continue;
        QFile e(QStringLiteral("/proc/%1/environ").arg(pid));
        if (e.open(QIODevice::ReadOnly) && e.readAll().split('\0').contains(marker))
            pids << pid;
    }
    return pids;
}

// Runs one query to its end while the event loop keeps turning. *ok is false on an error as well
// as on a timeout, and callers have to look at it, because an empty result alone does not tell the
// two from a query with no rows.
QVector<SparqlRow> runQuery(SparqlConnection *connection, const QString &text, int columns, bool *ok)
{
    SparqlQuery query(text, columns, connection);
    // Shorter than the 70 s wait below, so a slow query should end by its own timeout before the
    // wait gives up on it.
    query.setTimeout(60000);
    bool done = false;
    QObject::connect(&query, &SparqlQuery::finished, [&] { done = true; });
    query.start();
    *ok = QTest::qWaitFor([&] { return done; }, 70000) && !query.hasError();
    return query.rows();
}

// Both halves of the index report "Idle": nothing else competes for the disk
// and the CPU while we measure.
bool indexIdle()
{
    for (const char *part : {"Files", "Extract"}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Tracker3.Miner.") + QLatin1String(part),
            QStringLiteral("/org/freedesktop/Tracker3/Miner/") + QLatin1String(part),
            QStringLiteral("org.freedesktop.Tracker3.Miner"), QStringLiteral("GetStatus"));
        // Blocks this thread for up to 10 s for each part. An error reply counts as not idle, so
        // the caller simply asks again.
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().value(0).toString() != QLatin1String("Idle"))
            return false;
    }
    return true;
}

// Sorts its own copy, so the caller's list keeps the order of the runs. With an even count it
// takes the upper of the two middle values: 10, 20, 30, 40 gives 30. An empty list gives -1.
qint64 median(QVector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v.at(v.size() / 2);
}

// The toolkit's scene window transition, which the user waits through.
const int TransitionMs = 250;

// Times in ms from the start of one runGrid(). A -1 marks a stage that was not reached, so a
// complete below 0 tells the caller that the run failed.
struct GridRun {
    qint64 rows = -1; // the first rows in the model
    qint64 firstScreen = -1;
    qint64 complete = -1;
    int screens = 0;
    int visible = 0;
};

// From what the avatar row's release runs on a first visit (the selector made,
// its grid sheet shown) to the settled first screen, and on to a complete grid.
GridRun runGrid(int photos)
{
    GridRun run;
    QElapsedTimer clock;
    // Started before the selector is made, so making it is part of every figure.
    clock.start();
    QuiboAvatarSelector selector;
    GalleryGridPage *page = selector.gridPage();
    GalleryModel &model = page->model();
    // Keeps only the first reset that brings rows; later ones leave the time alone. The handler
    // writes to run and clock, which are declared before the selector and so outlive its model.
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] {
        if (run.rows < 0 && model.rowCount() > 0)
            run.rows = clock.elapsed();
    });
    selector.selectAvatar();
    // Settled: the sheet has slid in and its first screen is filled.
    if (!QTest::qWaitFor([&] {
            return model.rowCount() > 0 && page->isScreenComplete()
                && page->sheet()->sceneWindowState() == MSceneWindow::Appeared;
        }, 60000))
        return run;
    // Includes the sheet's slide-in, because the wait above also asks for the Appeared state.
    run.firstScreen = clock.elapsed();
    run.visible = page->visibleRows().size();
    // The first screen can be full while rows are still coming in. The walk below finds its end by
    // comparing with photos - 1, so it needs the whole model first.
    if (!QTest::qWaitFor([&] { return model.rowCount() == photos && !model.isLoading(); }, 60000))
        return run;
    // Screen by screen to the end, each filled before the next.
    while (true) {
        if (!QTest::qWaitFor([&] { return page->isScreenComplete(); }, 60000))
            return run;
        ++run.screens;
        const QList<int> rows = page->visibleRows();
        if (rows.isEmpty() || rows.last() >= photos - 1)
            break;
        // Moves on by as many full lines as are showing. With 15 rows visible in 3 columns, ending
        // at row 14, the target is 14 + 3 * 5 = 29; near the end it is held at the last photo.
        page->scrollToRow(qMin(photos - 1, rows.last() + page->columnCount() * (rows.size() / page->columnCount())));
    }
    run.complete = clock.elapsed();
    // After the last time is taken, so closing is not measured. The wait lets the sheet leave the
    // screen before the selector is destroyed and the next run begins.
    page->sheet()->disappear();
    if (!QTest::qWaitFor([&] { return page->sheet()->sceneWindowState() == MSceneWindow::Disappeared; }, 10000))
        std::fprintf(stderr, "bench_gallery: the sheet did not go\n");
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption photosOption(QStringLiteral("photos"), QStringLiteral("number of photos"), QStringLiteral("n"),
                                    QStringLiteral("1000"));
    QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("timed runs"), QStringLiteral("n"),
                                  QStringLiteral("3"));
    parser.addOptions({photosOption, runsOption});
    parser.process(app);
    // Text that is not a number reads as 0 and is raised to 1, as are zero and negative values.
    const int photos = qMax(1, parser.value(photosOption).toInt());
    const int runs = qMax(1, parser.value(runsOption).toInt());

    // Checked before clearPictures(), so nothing is cleared or written when there is no Pictures
    // folder to work in.
    if (PhotoTest::picturesDir().isEmpty()) {
        std::fprintf(stderr, "bench_gallery: run me inside scripts/private-session\n");
        return 2;
    }
    MLocale locale(QStringLiteral("en"));
    locale.installTrCatalog(QStringLiteral("common"));
    MLocale::setDefault(locale);

    // Photos already in the folder would be indexed as well: the count below would be reached too
    // soon, and floorRun() would fail because it asks for exactly as many rows as photos.
    PhotoTest::clearPictures();
    QElapsedTimer clock;
    clock.start();
    const QDateTime first(QDate(2023, 1, 1), QTime(8, 0));
    for (int i = 0; i < photos; ++i) {
        // The names are padded to four digits, photo-0000.jpg and up. The photos lie 5400 s, or 90
        // minutes, apart, so photo 16 falls at 8:00 on the second day. The multiplication is done
        // in 64 bits, as a plain int would overflow beyond some 397,000 photos.
        if (PhotoTest::writePhoto(QStringLiteral("photo-%1.jpg").arg(i, 4, 10, QLatin1Char('0')), i,
                                  first.addSecs(qint64(i) * 5400), QSize(1024, 768)).isEmpty()) {
            std::fprintf(stderr, "bench_gallery: cannot write photo %d\n", i);
            return 1;
        }
    }
    const qint64 writing = clock.elapsed();

    SparqlConnection connection;
    const QString count = QStringLiteral("SELECT (COUNT(?p) AS ?n) WHERE { GRAPH tracker:Pictures { ?p a nmm:Photo } }");
    clock.restart();
    bool ok = false;
    // Asks for the count again and again until all photos are in the index. The 100 ms pause keeps
    // the polling from loading the service it is waiting for, and makes the indexing time that
    // much coarser.
    const bool indexed = QTest::qWaitFor([&] {
        const QVector<SparqlRow> rows = runQuery(&connection, count, 1, &ok);
        if (ok && !rows.isEmpty() && rows.first().value(0).toInt() >= photos)
            return true;
        QTest::qWait(100);
        return false;
    }, 180000);
    if (!indexed) {
        std::fprintf(stderr, "bench_gallery: the index did not reach %d photos\n", photos);
        return 1;
    }
    // Runs from the last photo written to the first count that was high enough; the wait for idle
    // below is not part of it.
    const qint64 indexing = clock.elapsed();
    if (!QTest::qWaitFor([] {
            if (indexIdle())
                return true;
            QTest::qWait(200);
            return false;
        }, 120000))
        std::fprintf(stderr, "bench_gallery: the index did not become idle; figures may be noisy\n");
    // Taken once the index has had its chance to go idle and before the grid runs, so this is its
    // memory after indexing.
    qint64 minerKb = 0;
    // Linux cuts a process name in comm to 15 characters, which is why this one ends in "f";
    // sessionProcesses() compares only the beginning.
    for (const QString &pid : sessionProcesses("tracker-miner-f"))
        minerKb += statusKb(pid, "VmRSS:");
    qint64 extractKb = 0;
    for (const QString &pid : sessionProcesses("tracker-extract"))
        extractKb += statusKb(pid, "VmRSS:");

    MApplicationWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "bench_gallery: the window did not show\n");

    // The grid decodes with its own pool; the floor uses as many threads.
    QThreadPool::globalInstance()->setMaxThreadCount(qBound(1, QThread::idealThreadCount() - 1, 3));
    // Taken with the window already up but before the warm-up, so the growth reported later
    // includes what the first grid allocates.
    const qint64 rssBefore = statusKb(QStringLiteral("self"), "VmRSS:");
    // The result is dropped and does not go into last, so last.visible is still 0 when the first
    // floorRun() starts.
    runGrid(photos); // warm-up: index caches, file pages, fonts

    QVector<qint64> bareQuery, bareFirst, bareAll, gridRows, gridFirst, gridAll;
    GridRun last;
    // The floor: the grid's own query, then the same thumbnails decoded with no view around them.
    // The query text comes from the content provider, so a change there reaches both sides.
    auto floorRun = [&]() {
        QElapsedTimer t;
        t.start();
        const QVector<SparqlRow> rows =
            runQuery(&connection, QuiboImageContentProvider::queryText(), QuiboImageContentProvider::ColumnCount, &ok);
        // The three times share one clock and add up: f includes q, and the final one includes
        // both, as the grid's own figures do.
        const qint64 q = t.elapsed();
        if (!ok || rows.size() != photos) {
            std::fprintf(stderr, "bench_gallery: bare query gave %d rows\n", int(rows.size()));
            return false;
        }
        QStringList paths;
        for (const SparqlRow &row : rows)
            paths << QUrl(row.value(0).toString()).toLocalFile();
        // Decodes as many thumbnails for its first screen as the grid last showed. In the first
        // timed run the floor goes first and no grid has been recorded yet, so 15 stands in.
        const int visible = last.visible > 0 ? last.visible : 15;
        // The first screen is decoded to its end before the rest is begun, which gives it a time
        // of its own. qMin keeps the split inside the list: with 10 photos and 15 visible, the
        // second range is empty.
        QtConcurrent::blockingMap(paths.begin(), paths.begin() + qMin(visible, paths.size()),
                                  [](const QString &p) { GalleryImage::readThumbnail(p, QSize(176, 176)); });
        const qint64 f = t.elapsed();
        QtConcurrent::blockingMap(paths.begin() + qMin(visible, paths.size()), paths.end(),
                                  [](const QString &p) { GalleryImage::readThumbnail(p, QSize(176, 176)); });
        bareQuery << q;
        bareFirst << f;
        bareAll << t.elapsed();
        return true;
    };
    auto gridRun = [&]() {
        // Kept outside the lambda for the next floorRun() and for the report, which prints the
        // screens and visible thumbnails of the last run beside medians of all runs.
        last = runGrid(photos);
        if (last.complete < 0) {
            std::fprintf(stderr, "bench_gallery: the grid did not fill\n");
            return false;
        }
        gridRows << last.rows;
        gridFirst << last.firstScreen;
        gridAll << last.complete;
        return true;
    };
    for (int r = 0; r < runs; ++r) {
        // Either side first in turn, so neither always finds the file cache warmed by the other.
        const bool gridFirstThisRun = r % 2 == 1;
        // Short-circuiting runs the two sides in the chosen order and skips the second when the
        // first fails. When both pass, each has added one value to its lists, so last() below
        // belongs to this run.
        if (!(gridFirstThisRun ? gridRun() && floorRun() : floorRun() && gridRun()))
            return 1;
        std::printf("  run %2d (%s first)  grid: rows %5lld ms, first screen settled %5lld ms, complete %6lld ms"
                    " | bare: query %5lld ms, first screen %5lld ms, all %6lld ms\n",
                    r + 1, gridFirstThisRun ? "grid " : "floor", static_cast<long long>(gridRows.last()),
                    static_cast<long long>(gridFirst.last()), static_cast<long long>(gridAll.last()),
                    static_cast<long long>(bareQuery.last()), static_cast<long long>(bareFirst.last()),
                    static_cast<long long>(bareAll.last()));
    }
    const qint64 rssAfter = statusKb(QStringLiteral("self"), "VmRSS:");
    // VmHWM is the highest resident size the process has had since it started, so the peak covers
    // the bare decoding and the warm-up as well as the timed grids.
    const qint64 hwm = statusKb(QStringLiteral("self"), "VmHWM:");

    std::printf("gallery, %d photos of 1024x768 (median of %d runs after a warm-up)\n", photos, runs);
    std::printf("  writing the photos            %7lld ms\n", static_cast<long long>(writing));
    std::printf("  indexing them (miner+extract) %7lld ms\n", static_cast<long long>(indexing));
    std::printf("  bare query                    %7lld ms   (the grid's rows in: %lld ms, with opening the index)\n",
                static_cast<long long>(median(bareQuery)), static_cast<long long>(median(gridRows)));
    // The divisor is raised to at least 1 ms, so a median of 0 cannot divide by zero. A grid
    // median of 600 ms against 500 ms prints 1.20.
    std::printf("  first screen (%2d thumbnails)   grid %6lld ms   bare query+decoding %6lld ms   ratio %.2f\n",
                last.visible, static_cast<long long>(median(gridFirst)), static_cast<long long>(median(bareFirst)),
                double(median(gridFirst)) / qMax<qint64>(1, median(bareFirst)));
    std::printf("  complete grid (%d screens)    grid %6lld ms   bare query+decoding %6lld ms   ratio %.2f\n",
                last.screens, static_cast<long long>(median(gridAll)), static_cast<long long>(median(bareAll)),
                double(median(gridAll)) / qMax<qint64>(1, median(bareAll)));
    std::printf("  memory: this process %lld MB before the grid, %lld MB after, peak %lld MB; "
                "index miner %lld MB, extractor %lld MB\n",
                static_cast<long long>(rssBefore / 1024), static_cast<long long>(rssAfter / 1024),
                static_cast<long long>(hwm / 1024), static_cast<long long>(minerKb / 1024),
                static_cast<long long>(extractKb / 1024));
    // The grid may take the sheet's transition on top of its share of the
    // floor: the thumbnails are to be ready while the sheet slides in.
    std::printf("ROW\tphoto grid, %d photos: release of the avatar row to the settled first screen\t%lld\t%lld\tms\t"
                "now<=1.2*floor+%d\n",
                photos, static_cast<long long>(median(gridFirst)), static_cast<long long>(median(bareFirst)),
                TransitionMs);
    PhotoTest::clearPictures();
    return 0;
}
