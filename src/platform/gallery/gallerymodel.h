#ifndef GALLERYMODEL_H
#define GALLERYMODEL_H

#include <QAbstractListModel>
#include <QUrl>

class GalleryContentProvider;
class SparqlConnection;

// The items of every content provider, one list: the providers in the order
// of their positions, each provider's rows in its own order.
class GalleryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        UrlRole = Qt::UserRole + 1,
        FileNameRole,
        CreatedRole,
        MimeTypeRole,
        FavoriteRole,
        DurationRole
    };

    explicit GalleryModel(QObject *parent = nullptr);
    ~GalleryModel() override;

    // `position`: the providers' order, smaller first; -1 puts it after all
    // others. Not owned; a provider that is deleted leaves the model.
    void addContentProvider(GalleryContentProvider *provider, int position);
    QList<GalleryContentProvider *> contentProviders() const;

    // The photo index, shared by the providers; opened on first query.
    SparqlConnection *sparqlConnection() const;

    // Asks every provider to fill its model, once.
    void queryContent();
    bool isLoading() const;
    // Some provider could not fetch its content.
    bool hasError() const;

    QUrl url(int row) const;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = UrlRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void loadingChanged();

private:
    void attach(GalleryContentProvider *provider);
    struct Private;
    Private *const d;
};

#endif
