#pragma once
// The TV guide settings page ("/settings/epg"): the guide sources with their
// time shifts (a list read through guideSourcesProvider, read again after
// each shift and on Retry), the link to the channel mapping and "Playlist
// options" of the empty list. The corrections below are the settings table
// "epg" (SettingsSectionsPage).

#include "data/epg_dao.h"
#include "ui/kit/screen_page.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace torvel {

class ActivePlaylistId;
class L10nTexts;
class ProviderContainer;

// The address's host when it parses and has one; none otherwise.
std::optional<QString> guideSourceHost(const QString &url);

// One press of a source's stepper: reads the stored shift again (the row's
// when the source is gone), adds `step` within -1440..1440 and writes it when
// it changed. A failure reaches the caller.
QCoro::Task<void> shiftGuideSource(EpgDao &dao, EpgSourceState row, qint64 step);

class GuideSourceRowView {
    Q_GADGET
    QML_VALUE_TYPE(guideSourceRowView)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString valueText MEMBER valueText CONSTANT)
    Q_PROPERTY(bool canDecrement MEMBER canDecrement CONSTANT)
    Q_PROPERTY(bool canIncrement MEMBER canIncrement CONSTANT)
public:
    QString key;
    QString title;
    QString subtitle;
    QString valueText;
    bool canDecrement = false;
    bool canIncrement = false;
    bool operator==(const GuideSourceRowView &) const = default;
};

class GuideSettingsLabels {
    Q_GADGET
    QML_VALUE_TYPE(guideSettingsLabels)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString sourcesSection MEMBER sourcesSection CONSTANT)
    Q_PROPERTY(QString emptyTitle MEMBER emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyMessage MEMBER emptyMessage CONSTANT)
    Q_PROPERTY(QString playlistOptions MEMBER playlistOptions CONSTANT)
    Q_PROPERTY(QString mappingTitle MEMBER mappingTitle CONSTANT)
    Q_PROPERTY(QString mappingSubtitle MEMBER mappingSubtitle CONSTANT)
public:
    QString title;
    QString subtitle;
    QString sourcesSection;
    QString emptyTitle;
    QString emptyMessage;
    QString playlistOptions;
    QString mappingTitle;
    QString mappingSubtitle;
    bool operator==(const GuideSettingsLabels &) const = default;
};

class GuideSettingsPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    // The page's fixed texts in the language of its texts.
    Q_PROPERTY(torvel::GuideSettingsLabels labels READ labels NOTIFY textsChanged)
    Q_PROPERTY(Sources sources READ sources NOTIFY sourcesChanged)
    Q_PROPERTY(int sourceCount READ sourceCount NOTIFY sourcesChanged)
    Q_PROPERTY(bool tv READ tv NOTIFY sourcesChanged)
    // Bumped by every list read, so the rows read again and keep their items.
    Q_PROPERTY(int revision READ revision NOTIFY sourcesChanged)

public:
    // What the sources' section shows.
    enum class Sources { Loading, Error, Empty, List };
    Q_ENUM(Sources)

    static constexpr qint64 kShiftLimit = 1440;
    static constexpr qint64 kShiftStep = 30;

    explicit GuideSettingsPage(QObject *parent = nullptr);
    ~GuideSettingsPage() override;

    Sources sources() const;
    int sourceCount() const { return int(list_.size()); }
    bool tv() const { return tv_; }
    int revision() const { return revision_; }

    torvel::GuideSettingsLabels labels() const;
    // `revision` only makes the binding read again.
    Q_INVOKABLE torvel::GuideSourceRowView source(int index, torvel::L10nTexts *texts, int revision) const;
    // A press of minus (-1) or plus (+1) of the row.
    Q_INVOKABLE void shift(int index, int direction);
    // Reads the sources again.
    Q_INVOKABLE void retry();
    // The active playlist's edit form, else "/playlists/add".
    Q_INVOKABLE void openPlaylistOptions();
    Q_INVOKABLE void openMapping();

    // The location "Playlist options" opens for this active playlist.
    static QString playlistOptionsLocation(std::optional<qint64> activePlaylist);

signals:
    void sourcesChanged();

protected:
    void start() override;

private:
    enum class Load { loading, error, ready };
    void load();
    void applyList(std::optional<std::vector<EpgSourceState>> list);
    void push(const QString &location);

    std::shared_ptr<ActivePlaylistId> active_;
    Load state_ = Load::loading;
    std::vector<EpgSourceState> list_;
    bool tv_ = false;
    int revision_ = 0;
};

} // namespace torvel
