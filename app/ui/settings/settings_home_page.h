#pragma once
// The settings home: its sections of link rows, each row's summary (the
// language and start screen, the decoder, the number of guide sources, the
// space used), the location it opens, and the two-column split from 840.
// The summaries follow the settings' watches; the guide sources are counted
// when the page is made and again whenever a write touches them. Each delivered value bumps `revision`,
// so the rows read again and keep their items and the focus.
// The watch of every playlist is the home's too: the playlist options'
// section is handed its state and list, and its Retry loads it again.

#include "data/database_providers.h"
#include "sources/all_playlists.h"
#include "sources/playlist.h"
#include "ui/kit/screen_page.h"
#include "ui/settings/storage_usage.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace torvel {

class AppRouter;
class L10nTexts;
class AllPlaylists;
class PlaylistOptionsRows;
class ProviderContainer;
class SettingWatch;

class SettingsHomeRowView {
    Q_GADGET
    QML_VALUE_TYPE(settingsHomeRowView)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
public:
    QString key;
    QString icon;
    QColor accent;
    QString title;
    QString subtitle;
    bool operator==(const SettingsHomeRowView &) const = default;
};

class SettingsHomeSectionView {
    Q_GADGET
    QML_VALUE_TYPE(settingsHomeSectionView)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(int rowCount MEMBER rowCount CONSTANT)
    // The playlist options' section: a slot that its own section fills.
    Q_PROPERTY(bool playlistOptions MEMBER playlistOptions CONSTANT)
public:
    QString key;
    QString icon;
    QColor accent;
    QString title;
    int rowCount = 0;
    bool playlistOptions = false;
    bool operator==(const SettingsHomeSectionView &) const = default;
};

class SettingsHomePage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int sectionCount READ sectionCount CONSTANT)
    Q_PROPERTY(bool tv READ tv NOTIFY readyChanged)
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    // The playlists watch: its state and how many playlists it holds.
    Q_PROPERTY(PlaylistsState playlistsState READ playlistsState NOTIFY playlistsChanged)
    Q_PROPERTY(int playlistCount READ playlistCount NOTIFY playlistsChanged)

public:
    enum class PlaylistsState { loading, ready, failed };
    Q_ENUM(PlaylistsState)

    explicit SettingsHomePage(QObject *parent = nullptr);
    ~SettingsHomePage() override;

    int sectionCount() const;
    bool tv() const { return tv_; }
    int revision() const { return revision_; }

    Q_INVOKABLE static QString title(torvel::L10nTexts *texts);
    Q_INVOKABLE static QString subtitle(torvel::L10nTexts *texts);
    Q_INVOKABLE torvel::SettingsHomeSectionView section(int section, torvel::L10nTexts *texts) const;
    // `revision` only makes the binding read again.
    Q_INVOKABLE torvel::SettingsHomeRowView row(int section, int row, torvel::L10nTexts *texts, int revision) const;
    // Only "General", and only when the page takes a first focus
    // (`opensFocused`: on a television, or opened by keys).
    Q_INVOKABLE bool autofocusAt(int section, int row, bool opensFocused) const;
    // The section whose item takes the page's first focus when it takes one:
    // the first, or the playlist options while their watch has failed (its
    // Retry); `state` only makes the binding read again.
    Q_INVOKABLE bool sectionTakesFocus(int section, torvel::SettingsHomePage::PlaylistsState state,
                                       bool opensFocused) const;
    // Pushes the row's location on top of the settings home.
    Q_INVOKABLE void open(int section, int row);
    // The sections side by side from 840; the first column's count.
    Q_INVOKABLE static bool twoColumns(qreal width);
    Q_INVOKABLE int firstColumnCount() const;

    PlaylistsState playlistsState() const;
    int playlistCount() const;
    // Every playlist in the playlists tab's order; empty unless ready.
    QList<Playlist> playlists() const;
    // Drops the playlists watch and watches again (the section's Retry).
    Q_INVOKABLE void retryPlaylists();
    // The playlist options' rows over the watch, in the language of `texts`.
    Q_INVOKABLE torvel::PlaylistOptionsRows *playlistOptions(torvel::L10nTexts *texts);

    // The number of guide sources, counted again whenever the sources
    // change; none before the first count, or when it failed.
    std::optional<qint64> guideSourceCount() const { return guideSources_; }

signals:
    void readyChanged();
    void revisionChanged();
    void playlistsChanged();

protected:
    void start() override;

private:
    void bump();
    void watchPlaylists();
    void handPlaylistsOver();
    void countGuideSources();

    std::weak_ptr<AppRouter> router_;
    std::vector<std::shared_ptr<SettingWatch>> watches_;
    AllPlaylistsHold playlists_;
    PlaylistOptionsRows *optionRows_ = nullptr;
    std::optional<qint64> guideSources_;
    std::shared_ptr<GuideSourcesQuery> guideSourcesQuery_;
    std::shared_ptr<StorageUsageFigure> storageUsage_;
    bool tv_ = false;
    int revision_ = 0;
};

} // namespace torvel
