#pragma once
// The options panel of a player page as QML draws it: the page shown, the
// rows of the main page, the choices of a choice page with the row that
// takes the focus, the stream information polled once a second, and the
// keys pressed while a page is replaced, handed back one by one once the
// new page has been drawn.

#include "ui/player/player_screen.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace torvel {

class PlayerOptionsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::PlayerScreen *screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY changed)
    // "main", "audio", "subtitles", "speed", "picture", "sleep", "audioOutput" or "info".
    Q_PROPERTY(QString page READ page NOTIFY changed)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY changed)
    Q_PROPERTY(QString mediaTitle READ mediaTitle NOTIFY changed)
    // Main page rows: page, label, value, icon, rightToLeft.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // Choice rows: label, selected, detail.
    Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)
    Q_PROPERTY(int initialChoice READ initialChoiceIndex NOTIFY changed)
    // Stream information rows: icon, label, value.
    Q_PROPERTY(QVariantList streamInfo READ streamInfo NOTIFY streamInfoChanged)
    // Redraws of the stream information (a new sample that differs).
    Q_PROPERTY(int streamInfoRevision READ streamInfoRevision NOTIFY streamInfoChanged)
public:
    explicit PlayerOptionsModel(QObject *parent = nullptr);
    ~PlayerOptionsModel() override;

    PlayerScreen *screen() const { return screen_; }
    void setScreen(PlayerScreen *screen);
    L10nTexts *texts() const { return texts_; }
    void setTexts(L10nTexts *texts);

    QString page() const;
    QString pageTitle() const;
    QString mediaTitle() const;
    QVariantList rows() const;
    QVariantList choices() const;
    int initialChoiceIndex() const;
    QVariantList streamInfo() const;
    int streamInfoRevision() const { return streamInfoRevision_; }

    Q_INVOKABLE void openPage(const QString &page);
    // The sub-page's back button.
    Q_INVOKABLE bool closePage();
    // Runs the choice (not awaited) and goes back to the main page.
    Q_INVOKABLE void choose(int index);
    Q_INVOKABLE void close();
    // The panel's key filter during a page change.
    Q_INVOKABLE bool filterKey(int key, bool press, bool repeat);

    // One stream information poll; skipped while the last is running.
    void poll();
    OptionsInputs inputs() const;

signals:
    void screenChanged();
    void changed();
    void streamInfoChanged();
    // After the new page's first frame: the row to focus ("" for the
    // page's initial one), then the queued keys one by one.
    void pageBuilt(const QString &focusRow);
    void replayKey(int key);

private:
    void onPanelChanged();
    void drain();
    void updatePolling();
    const AppLocalizations &localizations() const;

    QPointer<PlayerScreen> screen_;
    QPointer<L10nTexts> texts_;
    QList<QMetaObject::Connection> connections_;
    std::unique_ptr<ClockTimer> pollTimer_;
    bool busy_ = false;
    std::optional<StreamStats> sample_;
    int streamInfoRevision_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvel
