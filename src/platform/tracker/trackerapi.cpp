// GLib's headers first: their `signals` field clashes with Qt's keyword.
#include <tracker-sparql.h>

#include "trackerapi.h"
#include "trackerlog.h"

#include <QLibrary>
#include <QtDebug>

namespace {

// The library's soname, as its development package links it.
const char *const LibraryName = "tracker-sparql-3.0";
// QLibrary adds the platform's prefix and suffix; on Linux the two constants give
// libtracker-sparql-3.0.so.0.
const int LibraryVersion = 0;

// F is deduced from the table's member, so the address is cast to the type the library's header
// declares for it.
template <typename F>
bool resolve(QLibrary &library, F &function, const char *name)
{
    function = reinterpret_cast<F>(library.resolve(name));
    return function != nullptr;
}

// Returns either a complete table or null, so callers need not check single functions.
const TrackerApi *load()
{
    static QLibrary library(QLatin1String(LibraryName), LibraryVersion);
    // Static because the returned pointer is used for the rest of the process.
    static TrackerApi api;
    if (!library.load()) {
        qCWarning(lcTracker) << "SparqlConnection: cannot load the photo index library:" << library.errorString();
        return nullptr;
    }
    // The chain stops at the first function that is not found, so the error string logged below
    // belongs to that one.
    const bool ok = resolve(library, api.connectionBusNewAsync, "tracker_sparql_connection_bus_new_async")
        && resolve(library, api.connectionBusNewFinish, "tracker_sparql_connection_bus_new_finish")
        && resolve(library, api.connectionQuery, "tracker_sparql_connection_query")
        && resolve(library, api.connectionCreateNotifier, "tracker_sparql_connection_create_notifier")
        && resolve(library, api.cursorNext, "tracker_sparql_cursor_next")
        && resolve(library, api.cursorClose, "tracker_sparql_cursor_close")
        && resolve(library, api.cursorGetNColumns, "tracker_sparql_cursor_get_n_columns")
        && resolve(library, api.cursorGetValueType, "tracker_sparql_cursor_get_value_type")
        && resolve(library, api.cursorGetString, "tracker_sparql_cursor_get_string")
        && resolve(library, api.cursorGetInteger, "tracker_sparql_cursor_get_integer")
        && resolve(library, api.cursorGetBoolean, "tracker_sparql_cursor_get_boolean")
        && resolve(library, api.cursorGetDouble, "tracker_sparql_cursor_get_double")
        && resolve(library, api.notifierEventGetId, "tracker_notifier_event_get_id");
    if (!ok) {
        qCWarning(lcTracker) << "SparqlConnection: the photo index library lacks a function:" << library.errorString();
        return nullptr;
    }
    return &api;
}

} // namespace

const TrackerApi *trackerApi()
{
    // The language runs this initialisation once, even when several threads arrive together; the
    // others wait for it. A null result is kept as well, so a failed load is not tried again.
    static const TrackerApi *const api = load();
    return api;
}
