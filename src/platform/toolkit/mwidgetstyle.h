#ifndef MWIDGETSTYLE_H
#define MWIDGETSTYLE_H

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QObject>
#include <QSizeF>
#include <QStringList>
#include <QVariantMap>

class MWidgetController;

// Theme attributes of one widget in one mode, read from the theme's style sheet.
// Subclasses name a style type (their class name) and add typed accessors.
class MWidgetStyle : public QObject
{
    Q_OBJECT
public:
    explicit MWidgetStyle(QObject *parent = nullptr);
    ~MWidgetStyle() override;

    QVariant attribute(const QString &name, const QVariant &defaultValue = QVariant()) const;
    bool hasAttribute(const QString &name) const;
    void setAttributes(const QVariantMap &attributes);
    QVariantMap attributes() const;

    // Common attributes every view may use.
    QFont font() const;
    QColor color() const;
    QColor backgroundColor() const;
    QColor borderColor() const;
    qreal borderWidth() const;
    qreal borderRadius() const;
    QString backgroundImage() const;
    QMarginsF margins() const;
    QMarginsF paddings() const;
    QSizeF minimumSize() const;
    QSizeF preferredSize() const;
    QSizeF maximumSize() const;
    Qt::Alignment horizontalAlign() const;

    // Helpers for subclasses' accessors.
    qreal realAttribute(const QString &name, qreal defaultValue = 0) const;
    QColor colorAttribute(const QString &name, const QColor &defaultValue = QColor()) const;

private:
    struct Private;
    Private *const d;
};

// Finds and caches the style of one widget: its style type, its style name and
// its mode ("default", "pressed", "selected", "disabled").
class MWidgetStyleContainer
{
public:
    MWidgetStyleContainer();
    virtual ~MWidgetStyleContainer();

    void initialize(const QString &objectName, const QString &type, const MWidgetController *parent);
    void setStyleName(const QString &styleName);
    QString styleName() const;
    QString objectName() const;
    QString type() const;

    void setModeDefault();
    void setModePressed();
    void setModeSelected();
    void setModeDisabled();
    void setMode(const QString &mode);
    QString mode() const;

    const MWidgetStyle *operator->() const;
    const MWidgetStyle *currentStyle() const;
    // Changes whenever the current style object is replaced (another name,
    // mode or theme); unique across containers, so views can key caches on it.
    quint64 revision() const;

    // The style type this container asks the theme for.
    virtual QString styleType() const;

protected:
    // Creates an empty style object of this container's style type.
    virtual MWidgetStyle *createStyle() const;

private:
    Q_DISABLE_COPY(MWidgetStyleContainer)
    struct Private;
    Private *const d;
};

// Declares STYLEContainer for a style class STYLE.
#define M_STYLE_CONTAINER(STYLE)                                                   \
    class STYLE##Container : public MWidgetStyleContainer                          \
    {                                                                               \
    public:                                                                         \
        const STYLE *operator->() const                                             \
        {                                                                           \
            return static_cast<const STYLE *>(currentStyle());                     \
        }                                                                           \
        QString styleType() const override { return QStringLiteral(#STYLE); }       \
                                                                                    \
    protected:                                                                      \
        MWidgetStyle *createStyle() const override { return new STYLE; }            \
    };

#endif
