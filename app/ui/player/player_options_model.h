#pragma once
// The options panel of a player page as QML draws it: the page shown, the
// rows of the main page, the choices of a choice page with the row that
// takes the focus, the stream information polled once a second, and the
// keys pressed while a page is replaced, handed back one by one once the
// new page has been drawn.

#include "frame/async/screen_scope.h"
#include "ui/player/player_screen.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace torvel {

// A row of the main page: the page it opens, its label, its value (read
// right to left when its text is), and its icon.
class PlayerOptionRowView {
    Q_GADGET
    QML_VALUE_TYPE(playerOptionRow)
    Q_PROPERTY(QString page MEMBER page CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString value MEMBER value CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(bool rightToLeft MEMBER rightToLeft CONSTANT)

public:
    QString page;
    QString label;
    QString value;
    QString icon;
    bool rightToLeft = false;
    bool operator==(const PlayerOptionRowView &) const = default;
};

// A row of a choice page; the detail is empty without one.
class PlayerOptionChoiceView {
    Q_GADGET
    QML_VALUE_TYPE(playerOptionChoice)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(bool selected MEMBER selected CONSTANT)
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)

public:
    QString label;
    bool selected = false;
    QString detail;
    bool operator==(const PlayerOptionChoiceView &) const = default;
};

// A row of the stream information.
class PlayerStreamInfoView {
    Q_GADGET
    QML_VALUE_TYPE(playerStreamInfo)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString value MEMBER value CONSTANT)

public:
    QString icon;
    QString label;
    QString value;
    bool operator==(const PlayerStreamInfoView &) const = default;
};

class PlayerOptionsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::PlayerPage *screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY changed)
    // The Nav.label of the row that takes the focus when the page is built.
    Q_PROPERTY(QString initialRow READ initialRow NOTIFY changed)
    // "main", "audio", "subtitles", "speed", "picture", "sleep", "audioOutput" or "info".
    Q_PROPERTY(QString page READ page NOTIFY changed)
    // What the shown page lists: the settings, a setting's choices or the stream information.
    Q_PROPERTY(PageForm pageForm READ pageForm NOTIFY changed)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY changed)
    Q_PROPERTY(QString mediaTitle READ mediaTitle NOTIFY changed)
    // Main page rows (PlayerOptionRowView values).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The pages of the main page's rows: a new value only when rows come or
    // go, so that a changed value leaves the rows (and the focus) in place.
    Q_PROPERTY(QStringList rowPages READ rowPages NOTIFY rowPagesChanged)
    // Choice rows (PlayerOptionChoiceView values).
    Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)
    Q_PROPERTY(int choiceCount READ choiceCount NOTIFY choiceCountChanged)
    Q_PROPERTY(int initialChoice READ initialChoiceIndex NOTIFY changed)
    // Stream information rows (PlayerStreamInfoView values).
    Q_PROPERTY(QVariantList streamInfo READ streamInfo NOTIFY streamInfoChanged)
    // Redraws of the stream information (a new sample that differs).
    Q_PROPERTY(int streamInfoRevision READ streamInfoRevision NOTIFY streamInfoChanged)
public:
    explicit PlayerOptionsModel(QObject *parent = nullptr);
    ~PlayerOptionsModel() override;

    PlayerPage *screen() const { return screen_; }
    void setScreen(PlayerPage *screen);
    L10nTexts *texts() const { return texts_; }
    void setTexts(L10nTexts *texts);

    enum class PageForm { Main, Choices, Info };
    Q_ENUM(PageForm)
    // An arrow replayed on the new page.
    enum class Move { Up, Down, Left, Right };
    Q_ENUM(Move)

    QString page() const { return shown_.page; }
    PageForm pageForm() const { return shown_.pageForm; }
    QString pageTitle() const { return shown_.pageTitle; }
    QString mediaTitle() const { return shown_.mediaTitle; }
    QVariantList rows() const { return shown_.rows; }
    QVariantList choices() const { return shown_.choices; }
    QStringList rowPages() const { return rowPages_; }
    int choiceCount() const { return int(shown_.choices.size()); }
    // A main page row by its page (empty when it is not shown).
    Q_INVOKABLE torvel::PlayerOptionRowView row(const QString &page) const;
    // The main page's row at `index`, the choice page's choice at `index`
    // (empty ones past the end).
    Q_INVOKABLE torvel::PlayerOptionRowView rowAt(int index) const;
    Q_INVOKABLE torvel::PlayerOptionChoiceView choiceAt(int index) const;
    int initialChoiceIndex() const { return shown_.initialChoice; }
    QString initialRow() const { return shown_.initialRow; }
    QVariantList streamInfo() const;
    int streamInfoRevision() const { return streamInfoRevision_; }

    Q_INVOKABLE void openPage(const QString &page);
    // The main page's row that has the focus, by its page; told by the view.
    Q_INVOKABLE void noteFocusedRow(const QString &page) { focusedRow_ = page; }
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
    void rowPagesChanged();
    void choiceCountChanged();
    // After the new page's first frame: the row to focus ("" for the
    // page's initial one), then the queued keys one by one. Also after the
    // main page's rows came or went while it shows (a track list that
    // arrives late): the row that had the focus, else the initial one.
    void pageBuilt(const QString &focusRow);
    // A queued key: an arrow or an activation.
    void replayKey(int key);
    void replayMove(torvel::PlayerOptionsModel::Move direction);
    void replayActivate();

private:
    // Builds the shown values again; notifies only when they changed.
    void refresh();
    // The options panel is open on its main page.
    bool showsMainRows() const;
    void attachPlayback();
    QVariantList buildRows() const;
    QVariantList buildChoices() const;
    void onPanelChanged();
    void drain();
    void updatePolling();
    const AppLocalizations &localizations() const;

    struct Shown {
        QString page, pageTitle, mediaTitle, initialRow;
        PageForm pageForm = PageForm::Main;
        QVariantList rows, choices;
        int initialChoice = 0;
        bool operator==(const Shown &) const = default;
    };
    Shown shown_;
    bool attached_ = false;
    QStringList rowPages_;
    QString focusedRow_;
    QPointer<PlayerPage> screen_;
    QPointer<L10nTexts> texts_;
    QList<QMetaObject::Connection> connections_;
    std::unique_ptr<ClockTimer> pollTimer_;
    bool busy_ = false;
    std::optional<StreamStats> sample_;
    int streamInfoRevision_ = 0;
    // The alive token that what runs after a frame or a read checks.
    ScreenScope scope_;
};

} // namespace torvel
