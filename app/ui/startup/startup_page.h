#pragma once
// The start-up screen's state: its loader, the panel it shows (the progress
// of the loader's steps, the error panel or one of the two offline panels),
// the navigated flag and where it sends the user. On each notice of the
// loader, once a result exists and the screen has not navigated, the result
// decides: "/welcome", the first sync of the active playlist (a sync is
// asked for), the start screen, or it stays offline.

#include "frame/l10n/l10n_bridge.h" // screen_page.h needs L10nTexts complete
#include "frame/startup_loader.h"
#include "ui/kit/screen_page.h"
#include "ui/startup/start_screen.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class L10nTexts;

class StartupPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::StartupPage::Panel panel READ panel NOTIFY changed)
    // The panel's key: "progress", "error", "offlineWithCache" or
    // "offlineNoCache".
    Q_PROPERTY(QString panelKey READ panelKey NOTIFY changed)
    // 0..2 while a run has no result, -1 once it has one.
    Q_PROPERTY(int currentStep READ currentStep NOTIFY changed)
    // (current step + 1) / 4; full once a result exists.
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool navigated READ navigated NOTIFY changed)
    // The status panel: tone (a Theme.Tone value), icon and the actions'
    // names ("continue", "tryAgain", "managePlaylists") with their icons.
    Q_PROPERTY(int tone READ tone NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString primaryAction READ primaryAction NOTIFY changed)
    Q_PROPERTY(QString secondaryAction READ secondaryAction NOTIFY changed)
public:
    enum class Panel { Progress, Error, OfflineWithCache, OfflineNoCache };
    Q_ENUM(Panel)
    enum class StepState { Done, Current, Later };
    Q_ENUM(StepState)

    explicit StartupPage(QObject *parent = nullptr);
    StartupPage(StartupServices services, QObject *parent = nullptr);
    ~StartupPage() override;

    Panel panel() const;
    QString panelKey() const;
    int currentStep() const;
    double progress() const;
    bool navigated() const { return navigated_; }
    int tone() const;
    QString icon() const;
    QString primaryAction() const;
    QString secondaryAction() const;

    // Step 0..2 while `current` is the current step (-1: none, every step
    // done).
    Q_INVOKABLE static torvel::StartupPage::StepState stepState(int step, int current);
    Q_INVOKABLE QString stepLabel(int step, torvel::L10nTexts *texts) const;
    // The panel's title and message, and an action's label.
    Q_INVOKABLE QString title(torvel::L10nTexts *texts) const;
    Q_INVOKABLE QString message(torvel::L10nTexts *texts) const;
    Q_INVOKABLE QString actionLabel(const QString &action, torvel::L10nTexts *texts) const;
    Q_INVOKABLE QString actionIcon(const QString &action) const;
    // Runs an action of the panel.
    Q_INVOKABLE void activate(const QString &action);

    void continueWithSavedData();
    void tryAgain();
    void managePlaylists();

    StartupLoader *loader() const { return loader_.get(); }
    // Set before the loader starts; the screen starts it when complete.
    void begin(StartupServices services);

signals:
    void changed();

protected:
    void start() override;
    void disposing() override;

private:
    void onLoaderChanged();
    void navigate(const QString &location);

    StartupServices services_;
    std::unique_ptr<StartupLoader> loader_;
    bool navigated_ = false;
};

} // namespace torvel
