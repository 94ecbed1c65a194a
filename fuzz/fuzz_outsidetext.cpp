// Text from the service made safe to show and log: whatever comes, no control
// or direction character is left, cleaning twice changes nothing, and a log
// excerpt stays short.
#include "fuzzsupport.h"

#include "outsidetext.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    initFuzzer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // UTF-16 as D-Bus strings arrive in Qt, lone surrogates and all.
    const QString text(reinterpret_cast<const QChar *>(data), int(size / 2));
    const QString clean = OutsideText::cleaned(text);
    for (int i = 0; i < clean.size(); ++i) {
        const ushort c = clean.at(i).unicode();
        FUZZ_CHECK(clean.at(i).category() != QChar::Other_Control);
        FUZZ_CHECK(c != 0x202E && c != 0x202D && c != 0x2066 && c != 0x2067 && c != 0x2068 && c != 0x2069
                   && c != 0x200E && c != 0x200F && c != 0x061C);
        FUZZ_CHECK(!clean.at(i).isSurrogate()
                   || (clean.at(i).isHighSurrogate() && i + 1 < clean.size() && clean.at(i + 1).isLowSurrogate())
                   || (clean.at(i).isLowSurrogate() && i > 0 && clean.at(i - 1).isHighSurrogate()));
    }
    FUZZ_CHECK(OutsideText::cleaned(clean) == clean);
    const QString isolated = OutsideText::isolated(text);
    FUZZ_CHECK(clean.isEmpty() ? isolated.isEmpty() : isolated == QChar(0x2068) + clean + QChar(0x2069));
    FUZZ_CHECK(OutsideText::logExcerpt(text).size() <= OutsideText::LogExcerptChars + 40);
    return 0;
}
