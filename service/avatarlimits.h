/*
 * Keeps one set of avatar limits, so that the avatar properties and the GetAvatarRequirements
 * reply give clients the same numbers.
 */
#ifndef ZEPHRA_AVATARLIMITS_H
#define ZEPHRA_AVATARLIMITS_H

#include <QStringList>

namespace Zephra {
namespace AvatarLimits {

const uint MinSize = 16;
const uint RecommendedSize = 128;
const uint MaxSize = 512;
const uint MaxBytes = 256 * 1024;

inline QStringList mimeTypes()
{
    return {QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("image/gif")};
}

} // namespace AvatarLimits
} // namespace Zephra

#endif
