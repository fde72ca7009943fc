#pragma once
// The pages of the playlist form: adding an Xtream login, adding an M3U link
// or file, and editing a stored playlist. The page reads its location, makes
// the form with that page's title and options (the edit page first loads its
// playlist: loading, gone, or a failed read with a retry), takes the user on
// after a save (a new playlist to its first sync, an edited one back with its
// id), refuses Back while a check runs, and runs the form's focus requests
// after the frame that shows them. The form's labels come from here too.

#include "frame/l10n/l10n_bridge.h"
#include "ui/playlists/playlist_form_model.h"
#include "ui/playlists/playlist_loader.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace torvel {

class AppRouter;

// A label of the form by its name ("connection", "server", "checkSave", ...);
// an unknown name gives an empty text.
QString playlistFormText(const AppLocalizations &l10n, const QString &name);
// Every label of the form by name.
QVariantMap playlistFormLabels(const AppLocalizations &l10n);

class PlaylistFormPage : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString pageLocation READ pageLocation WRITE setPageLocation NOTIFY pageChanged)
    Q_PROPERTY(QVariant pageId READ pageId WRITE setPageId NOTIFY pageChanged)
    // The language the form is made in.
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY pageChanged)
    // "loading", "form", "missing" or "failed".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    // The form once there is one.
    Q_PROPERTY(torvel::PlaylistFormModel *form READ form NOTIFY changed)
    // Every label by name ("connection", "server", "checkSave", ...), with
    // the missing playlist's "missingTitle" and "missingMessage".
    Q_PROPERTY(QVariantMap labels READ labels NOTIFY changed)
public:
    explicit PlaylistFormPage(QObject *parent = nullptr);
    ~PlaylistFormPage() override;

    void classBegin() override {}
    void componentComplete() override;

    QString pageLocation() const { return pageLocation_; }
    void setPageLocation(const QString &location);
    QVariant pageId() const { return pageId_; }
    void setPageId(const QVariant &id);
    L10nTexts *texts() const { return texts_; }
    void setTexts(L10nTexts *texts);

    QString view() const;
    PlaylistFormModel *form() const { return form_; }

    QVariantMap labels() const;
    // Back of the window: true when the page keeps it (a check runs; it is
    // cancelled).
    Q_INVOKABLE bool handleBack();
    // The footer's "Cancel" and the compact header's arrow: the page goes
    // without a result (not while a check runs).
    Q_INVOKABLE void close();
    // The missing playlist's "Back".
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void retry();

signals:
    void pageChanged();
    void changed();
    // The form asked for the focus of an element key, after a frame.
    void focusRequested(const QString &key);

private:
    void start();
    void makeForm(PlaylistFormParams params);
    void onSaved(qint64 playlistId, bool firstSync);
    void afterFrame(std::function<void()> callback);
    const AppLocalizations &l10n() const;

    QString pageLocation_;
    QVariant pageId_;
    QPointer<L10nTexts> texts_;
    bool complete_ = false;
    bool started_ = false;
    std::weak_ptr<AppRouter> router_;
    PlaylistLoaderModel *loader_ = nullptr;
    PlaylistFormModel *form_ = nullptr;
};

// The welcome and add pages: the ways to add a playlist with their card
// rows for the width they have, the welcome features and the page texts.
class AddPlaylistPageModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY changed)
    // The width the cards share; a change of it that keeps the columns
    // changes nothing else.
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY columnsChanged)
    // 2 from 600 pixels of width, 1 below.
    Q_PROPERTY(int columns READ columns NOTIFY columnsChanged)
    // The cards (maps of key, icon, tone, toneValue, title, subtitle,
    // location) in their order; a change of the columns keeps them, so the
    // cards and their focus stay.
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    // The same cards in rows of `columns`; a short last row keeps empty
    // cells (maps with an empty key).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY columnsChanged)
    // The welcome features as maps (icon, text).
    Q_PROPERTY(QVariantList features READ features NOTIFY changed)
    // "welcomeTitle", "welcomeMessage", "heading", "line", "addTitle".
    Q_PROPERTY(QVariantMap labels READ labels NOTIFY changed)
public:
    explicit AddPlaylistPageModel(QObject *parent = nullptr);

    void classBegin() override {}
    void componentComplete() override;

    L10nTexts *texts() const { return texts_; }
    void setTexts(L10nTexts *texts);
    double width() const { return width_; }
    void setWidth(double width);
    int columns() const;
    QVariantList options() const;
    QVariantList rows() const;
    QVariantList features() const;
    QVariantMap labels() const;

    // A card's activation: its location goes on top of the page.
    Q_INVOKABLE void open(const QString &location);

signals:
    void changed();
    void columnsChanged();

private:
    const AppLocalizations &l10n() const;
    QPointer<L10nTexts> texts_;
    double width_ = 0;
    bool canPickFiles_ = false;
    std::weak_ptr<AppRouter> router_;
};

} // namespace torvel
