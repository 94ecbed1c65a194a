#include "coreimages.h"

#include "signonlog.h"

#include <QtGlobal>

#include <sys/resource.h>

bool keepOutOfCoreImages()
{
    const struct rlimit none = {0, 0};
    if (setrlimit(RLIMIT_CORE, &none) != 0) {
        qCWarning(lcSignon, "core images of this process cannot be turned off");
        return false;
    }
    return true;
}
