#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <QCoreApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

// The code under test logs every oddity it meets; at thousands of inputs a
// second that is only noise.
inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

// One application object for the whole run, as the code under test expects.
// libFuzzer's own arguments stay with libFuzzer.
inline void initFuzzer()
{
    qInstallMessageHandler(quietMessages);
    static int argc = 1;
    static char name[] = "fuzzer";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// A broken promise of the code under test: libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                        \
    do {                                                                             \
        if (!(condition)) {                                                          \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                            \
        }                                                                            \
    } while (0)

#endif
