#pragma once
// The guide-channel picker: the dialog in which the user links one live
// channel to a guide channel (a manual link) or goes back to the automatic
// match. It reads the playlist's shared mapping snapshot (the same one the
// mapping screen shows, so a reload in either is seen by both), searches it
// on the pool as the user types (the latest keystroke wins), saves through
// EpgDao in one transaction and answers true once a change was saved. The
// container's one GuideChannelPickerHost says which picker the application
// root draws.

#include "frame/async/async_completer.h"
#include "frame/async/screen_scope.h"
#include "frame/provider_container.h"
#include "guide/epg_mapping.h"
#include "guide/epg_matcher.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class AppLocalizations;
class CatalogDatabase;
class EpgMappingSource;
class ExcludedCategoryIds;
class SnackbarService;

// One candidate row.
class GuidePickerRow {
    Q_GADGET
    QML_VALUE_TYPE(guidePickerRow)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(bool selected MEMBER selected CONSTANT)
    Q_PROPERTY(bool autofocus MEMBER autofocus CONSTANT)
public:
    QString key;
    QString title;
    QString subtitle;
    bool selected = false;
    bool autofocus = false;
    bool operator==(const GuidePickerRow &) const = default;
};

// The rows of these candidates: the name (else the xml id) over the xml id,
// with the source's label from two sources on; the current link selected;
// on a television the first suggestion focused.
QList<GuidePickerRow> guidePickerRows(const EpgMappingData &data, const QString &channelKey,
                                      const QList<EpgCandidate> &candidates, bool suggestions, bool tv);

// The automatic rules' links of one channel over the snapshot, as the rows
// resetToAutomatic writes.
std::vector<EpgMapEntry> automaticEntriesFor(const EpgMappingData &data, const EpgMatchChannel &channel);

class GuideChannelPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showGuideChannelPicker")
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QString currentLink READ currentLink NOTIFY changed)
    Q_PROPERTY(QString listLabel READ listLabel NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
    // The candidates of the current text have arrived.
    Q_PROPERTY(bool listReady READ listReady NOTIFY changed)
    Q_PROPERTY(bool useAutomaticShown READ useAutomaticShown NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool tv READ tv CONSTANT)
    Q_PROPERTY(QString searchPlaceholder READ searchPlaceholder CONSTANT)
    Q_PROPERTY(QString nothingMatches READ nothingMatches CONSTANT)
    Q_PROPERTY(QString noGuideTitle READ noGuideTitle CONSTANT)
    Q_PROPERTY(QString useAutomaticLabel READ useAutomaticLabel CONSTANT)
    Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)

public:
    // The snapshot loads or failed, the playlist has no guide, or the list.
    enum class Body { Loading, Error, Nothing, Content };
    Q_ENUM(Body)

    struct Services {
        std::shared_ptr<EpgMappingSource> source;
        std::shared_ptr<CatalogDatabase> db;
        std::shared_ptr<SnackbarService> snackbar;
        // What parental control leaves out of the playlist's lists: the
        // guide channels linked to those channels are not offered.
        std::shared_ptr<ExcludedCategoryIds> excluded;
    };
    GuideChannelPickerModel(Services services, EpgMatchChannel channel, QString channelName, bool tv,
                            const AppLocalizations &l10n, QObject *parent = nullptr);
    ~GuideChannelPickerModel() override;

    Body body() const;
    QString header() const;
    QString currentLink() const;
    QString listLabel() const;
    QVariantList rows() const;
    int rowCount() const { return int(rows_.size()); }
    bool listReady() const { return searched_; }
    bool useAutomaticShown() const;
    bool saving() const { return saving_; }
    bool tv() const { return tv_; }
    QString searchPlaceholder() const;
    QString nothingMatches() const;
    QString noGuideTitle() const;
    QString useAutomaticLabel() const;
    QString cancelLabel() const;

    // The search field's text; candidates follow it (the latest wins).
    Q_INVOKABLE void setQuery(const QString &text);
    Q_INVOKABLE void pick(int row);
    Q_INVOKABLE void useAutomatic();
    Q_INVOKABLE void cancel() { close(false); }
    Q_INVOKABLE void dismiss() { close(false); }
    Q_INVOKABLE void retry();

    // Completed with true or false when the dialog closes.
    CompleterPtr closed() const { return closed_; }
    // Candidate lists applied so far (tests count them).
    int searchesApplied() const { return searchesApplied_; }

signals:
    void changed();

private:
    void follow();
    // Parental control has said what it leaves out (or no one asks).
    bool parentalKnown() const;
    void search();
    void save(std::function<QCoro::Task<void>(CatalogDatabase &)> change);
    void close(bool answer);

    Services services_;
    EpgMatchChannel channel_;
    QString channelName_;
    bool tv_;
    const AppLocalizations *l10n_;
    QString query_;
    std::shared_ptr<const EpgMappingData> data_;
    QList<EpgCandidate> candidates_;
    QList<GuidePickerRow> rows_;
    bool searched_ = false;
    bool saving_ = false;
    int searchesApplied_ = 0;
    CompleterPtr closed_ = makeCompleter();
    ScreenScope scope_;
};

// The one picker shown at a time, for the root to draw.
class GuideChannelPickerHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the guide-channel picker host is a service")
    Q_PROPERTY(torvel::GuideChannelPickerModel *current READ current NOTIFY currentChanged)

public:
    using QObject::QObject;
    GuideChannelPickerModel *current() const { return current_; }
    // Shows the model until it closes; its answer.
    QCoro::Task<bool> show(GuideChannelPickerModel *model);

signals:
    void currentChanged();

private:
    QPointer<GuideChannelPickerModel> current_;
};

const Provider<GuideChannelPickerHost> &guideChannelPickerHostProvider();

// What the root's QML draws: the picker its container's host shows now.
class GuideChannelPickerSlot : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(torvel::GuideChannelPickerModel *current READ current NOTIFY currentChanged)

public:
    using QObject::QObject;
    GuideChannelPickerModel *current() const { return host_ ? host_->current() : nullptr; }
    void classBegin() override {}
    void componentComplete() override;

signals:
    void currentChanged();

private:
    std::shared_ptr<GuideChannelPickerHost> host_;
};

// Shows the picker for the channel of the playlist and answers true once a
// change was saved (false for Cancel or a dismissal). The mapping screen and
// the channel programme screen call it.
QCoro::Task<bool> showGuideChannelPicker(ProviderContainer &container, EpgMatchChannel channel, QString channelName,
                                         qint64 playlistId, const AppLocalizations &l10n);

} // namespace torvel
