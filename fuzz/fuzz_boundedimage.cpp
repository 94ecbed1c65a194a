// Pictures from outside through the bounded reader: whatever the bytes, the
// read ends, and what comes out is within the size asked for.
#include "fuzzsupport.h"

#include "boundedimage.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    initFuzzer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool fill = data[0] & 1;
    const QByteArray format = (data[0] & 2) ? QByteArray("JPG") : QByteArray();
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const QImage image = BoundedImage::readData(bytes, QSize(64, 64),
                                                fill ? BoundedImage::Scaling::Fill : BoundedImage::Scaling::Fit, format);
    if (!image.isNull()) {
        if (fill)
            FUZZ_CHECK(qMin(image.width(), image.height()) <= 64);
        else
            FUZZ_CHECK(image.width() <= 64 && image.height() <= 64);
    }
    return 0;
}
