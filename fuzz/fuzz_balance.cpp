// The balance text of the settings screen from the service's amount, scale and
// currency.
#include "fuzzsupport.h"

#include "mlocale.h"
#include "settingsformat.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>

// Sets up the shared application object once, then turns each input into an amount, a scale, a
// locale and a currency, and checks what the formatter returns.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    initFuzzer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::array<MLocale, 5> locales{MLocale(QStringLiteral("en_GB")), MLocale(QStringLiteral("fi_FI")),
                                               MLocale(QStringLiteral("ar_EG")), MLocale(QStringLiteral("hi_IN")),
                                               MLocale(QString())};
    FuzzedDataProvider input(data, size);
    const int amount = input.ConsumeIntegral<int>();
    const uint scale = input.ConsumeIntegral<uint>();
    // The order of the Consume calls decides which bytes feed which value, so changing it gives
    // saved inputs a new meaning.
    const MLocale &locale = locales.at(input.ConsumeIntegralInRange<size_t>(0, locales.size() - 1));
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QString currency = QString::fromUtf8(rest.data(), int(rest.size()));

    const QString text = SettingsFormat::formatBalance(amount, scale, currency, locale);
    FUZZ_CHECK(!text.isEmpty());
    // Any currency not three UTF-16 units long must come back unchanged after a space: "ab" has to
    // end the text as " ab".
    if (currency.size() != 3)
        FUZZ_CHECK(text.endsWith(QLatin1Char(' ') + currency));
    return 0;
}
