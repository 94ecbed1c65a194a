/*
 * Announces a changed member by name and searches lists of such names.
 */
#include "mwidgetmodel.h"

#include <cstring>

MWidgetModel::MWidgetModel(QObject *parent)
    : QObject(parent)
{
}

MWidgetModel::~MWidgetModel() = default;

bool MWidgetModel::contains(const QList<const char *> &members, const char *member)
{
    for (const char *m : members) {
        // Equal pointers match without comparing text, so null matches null.
        if (m == member || (m && member && std::strcmp(m, member) == 0))
            return true;
    }
    return false;
}

void MWidgetModel::memberModified(const char *member)
{
    Q_EMIT modified(QList<const char *>() << member);
}
