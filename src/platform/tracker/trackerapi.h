#ifndef TRACKERAPI_H
#define TRACKERAPI_H

// libtracker-sparql, loaded when the photo index is first opened: no page
// before the gallery needs it, and it brings its own libraries (SQLite, JSON,
// a stemmer) into the process. Include after <tracker-sparql.h>.

// The library's functions this folder calls, typed by its own header.
struct TrackerApi {
    decltype(&tracker_sparql_connection_bus_new_async) connectionBusNewAsync;
    decltype(&tracker_sparql_connection_bus_new_finish) connectionBusNewFinish;
    decltype(&tracker_sparql_connection_query) connectionQuery;
    decltype(&tracker_sparql_connection_create_notifier) connectionCreateNotifier;
    decltype(&tracker_sparql_cursor_next) cursorNext;
    decltype(&tracker_sparql_cursor_close) cursorClose;
    decltype(&tracker_sparql_cursor_get_n_columns) cursorGetNColumns;
    decltype(&tracker_sparql_cursor_get_value_type) cursorGetValueType;
    decltype(&tracker_sparql_cursor_get_string) cursorGetString;
    decltype(&tracker_sparql_cursor_get_integer) cursorGetInteger;
    decltype(&tracker_sparql_cursor_get_boolean) cursorGetBoolean;
    decltype(&tracker_sparql_cursor_get_double) cursorGetDouble;
    decltype(&tracker_notifier_event_get_id) notifierEventGetId;
};

// Loads the library on the first call; null (and one warning) when it or one
// of its functions is missing. Thread-safe: queries run on worker threads.
const TrackerApi *trackerApi();

#endif
