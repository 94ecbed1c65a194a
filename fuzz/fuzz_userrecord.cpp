// The local service's user records, as kept in its store file and its seed.
#include "fuzzsupport.h"

#include "userrecord.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <sanitizer/lsan_interface.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    initFuzzer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Avatar files of a seed are looked up here; it stays empty.
    static QTemporaryDir baseDir;
    QJsonDocument doc;
    {
        // Qt 5.15's JSON parser loses the earlier value of a key given twice in
        // one object; that leak is Qt's, the reader's are looked for below.
        __lsan::ScopedDisabler qtParser;
        doc = QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));
    }
    if (!doc.isObject())
        return 0;
    Zephra::UserRecord record;
    QString problem;
    if (!Zephra::UserRecord::fromJson(doc.object(), baseDir.path(), &record, &problem)) {
        FUZZ_CHECK(!problem.isEmpty());
        return 0;
    }
    // A record the service wrote reads back as the same record.
    const QJsonObject written = record.toJson();
    Zephra::UserRecord again;
    FUZZ_CHECK(Zephra::UserRecord::fromJson(written, baseDir.path(), &again, &problem));
    FUZZ_CHECK(again.toJson() == written);
    for (int i = 0; i < record.roster.size(); ++i)
        FUZZ_CHECK(record.rosterIndex(record.roster.at(i).id) <= i);
    return 0;
}
