// Writes the demo's sample photos into the folder given.
#include "samplephotos.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quibo-samplephotos DIRECTORY\n");
        return 2;
    }
    const int written = SamplePhotos::writeDemoSet(QString::fromLocal8Bit(argv[1]));
    return written == 12 ? 0 : 1;
}
