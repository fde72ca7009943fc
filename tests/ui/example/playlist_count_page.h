#pragma once
// The example of docs/ADDING-A-SCREEN.md, built and tested like a screen of
// the application: a read-only page that counts the saved playlists. The
// page object reads the catalog once through the container, shows the count
// in a part of its own, its state as an enum and its texts as one value; the
// answer is applied only while the page lives (run()).

#include "ui/kit/screen_page.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace torvel {

class AppLocalizations;

// The texts of the page, in the page's language.
class PlaylistCountTexts {
    Q_GADGET
    QML_VALUE_TYPE(playlistCountTexts)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString failed MEMBER failed CONSTANT)
    Q_PROPERTY(QString back MEMBER back CONSTANT)
public:
    static PlaylistCountTexts make(const AppLocalizations &l10n);

    QString title;
    QString failed;
    QString back;
};

// The part that owns the count: its value and its line ("3 items").
class PlaylistCountPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString line READ line NOTIFY changed)
public:
    explicit PlaylistCountPart(QObject *parent = nullptr) : QObject(parent) {}

    int count() const { return count_; }
    QString line() const { return line_; }
    // Notifies only when the count or its line changed.
    void show(int count, const AppLocalizations &l10n);

signals:
    void changed();

private:
    int count_ = 0;
    QString line_;
};

class PlaylistCountPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::PlaylistCountPart *count READ countPart CONSTANT)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(torvel::PlaylistCountTexts labels READ labels NOTIFY labelsChanged)
public:
    enum class State { Loading, Ready, Failed };
    Q_ENUM(State)

    explicit PlaylistCountPage(QObject *parent = nullptr);

    PlaylistCountPart *countPart() { return &count_; }
    State state() const { return state_; }
    PlaylistCountTexts labels() const { return PlaylistCountTexts::make(l10n()); }

    // Back to the page below, when there is one.
    Q_INVOKABLE void back();

signals:
    void stateChanged();
    void labelsChanged();

protected:
    void start() override;
    void languageChanged() override;

private:
    void apply(std::optional<int> count);

    PlaylistCountPart count_;
    State state_ = State::Loading;
    std::optional<int> shown_;
};

} // namespace torvel
