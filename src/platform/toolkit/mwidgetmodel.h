#ifndef MWIDGETMODEL_H
#define MWIDGETMODEL_H

#include <QList>
#include <QObject>

// Data of a widget. Setters call memberModified(name) when a value really
// changes; the controller's view hears of it at once through modified().
class MWidgetModel : public QObject
{
    Q_OBJECT
public:
    explicit MWidgetModel(QObject *parent = nullptr);
    ~MWidgetModel() override;

    // True when `member` (compared by text) is among `members`.
    static bool contains(const QList<const char *> &members, const char *member);

Q_SIGNALS:
    void modified(const QList<const char *> &members);

protected:
    // `member` must outlive the call (a string literal or a meta-property name).
    void memberModified(const char *member);

    // Stores `value` and announces `member`, only when the value differs.
    template <typename T>
    bool setMember(T &field, const T &value, const char *member)
    {
        if (field == value)
            return false;
        field = value;
        memberModified(member);
        return true;
    }
};

#endif
