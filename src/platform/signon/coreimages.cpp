/*
 * Turns off core images and then debugger access for the calling process through two kernel
 * settings, logging a failure of either.
 */
#include "coreimages.h"

#include "signonlog.h"

#include <QtGlobal>

#include <sys/prctl.h>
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

bool keepAwayFromDebuggers()
{
    // A failure here does not skip the prctl below; it only makes the result false.
    const bool noCore = keepOutOfCoreImages();
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        qCWarning(lcSignon, "this process cannot be kept away from debuggers");
        return false;
    }
    return noCore;
}
