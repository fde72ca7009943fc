#pragma once
// "/movies/detail?key=…": one movie of the active playlist. The page
// follows the movie row of the current generation (a watch: a sync that
// drops the movie turns the page into the gone state) and hands the row's
// playlist to its parts, each following its own source in its own request
// slot of the page's scope so that only the newest request of a source
// lands: the text part reads the provider's details (once per playlist and
// movie, saved ones when the provider cannot answer), the playback part
// watches the movie's history row (for "Resume from") and checks the
// trailer, the favorite part watches the favorite flag. The facts part
// shows what the row and the details say of the movie. QML lays out
// (MovieDetailsScreen.qml) and binds `details.<part>.<value>`.

#include "data/catalog_values.h"
#include "data/history_reads.h"
#include "data/item_key.h"
#include "data/movie_info.h"
#include "frame/async/screen_scope.h"
#include "frame/l10n/l10n_bridge.h"
#include "ui/library/details_page.h"
#include "ui/library/details_rules.h"
#include "ui/library/details_texts.h"

#include <QObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace torvel {

class MovieDetailsPage;
class ProviderContainer;

// The page's arrangement as QML reads it.
class MovieDetailsLayoutView {
    Q_GADGET
    QML_VALUE_TYPE(movieDetailsLayout)
    Q_PROPERTY(bool wide MEMBER wide CONSTANT)
    Q_PROPERTY(double backdropHeight MEMBER backdropHeight CONSTANT)
    Q_PROPERTY(double posterWidth MEMBER posterWidth CONSTANT)
    Q_PROPERTY(double sideMargin MEMBER sideMargin CONSTANT)
    Q_PROPERTY(double contentWidth MEMBER contentWidth CONSTANT)
public:
    bool wide = false;
    double backdropHeight = 180;
    double posterWidth = 116;
    double sideMargin = 24;
    double contentWidth = 0;
};

// What a key in the text block does: taken or not, and where to scroll.
class SectionsKeyView {
    Q_GADGET
    QML_VALUE_TYPE(sectionsKeyAnswer)
    Q_PROPERTY(bool consumed MEMBER consumed CONSTANT)
    Q_PROPERTY(bool scrolls MEMBER scrolls CONSTANT)
    Q_PROPERTY(double target MEMBER target CONSTANT)
public:
    bool consumed = false;
    bool scrolls = false;
    double target = 0;
};

// What the row and the details say of the movie, with the saved-details and
// low-quality chips.
class MovieFactsPart : public torvel::DetailsFactsPart {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool savedShown READ savedShown NOTIFY changed)
    Q_PROPERTY(bool lowQuality READ lowQuality NOTIFY changed)
public:
    explicit MovieFactsPart(MovieDetailsPage &page);

    bool savedShown() const;
    bool lowQuality() const;

protected:
    DetailsFacts facts() const override;

private:
    const MovieDetailsPage &page_;
};

// The text block and the details it comes from: read once per playlist and
// movie (again on Retry), the block's view and sections, the failure banner
// and the block's scrolling rules.
class MovieTextPart : public torvel::DetailsTextPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by MovieDetailsPage")
    Q_PROPERTY(torvel::MovieTextPart::View view READ view NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
public:
    enum class View { Skeleton, None, Sections };
    Q_ENUM(View)

    MovieTextPart(MovieDetailsPage &page, ScreenScope &scope, int slot);

    View view() const;
    bool failed() const { return failed_; }
    const std::optional<MovieInfo> &info() const { return info_; }
    bool stale() const { return stale_; }

    // The details of `playlistId`, read once for it.
    void loadOnce(qint64 playlistId);
    // Another playlist: its details will be read again.
    void forget() { loadedFor_.reset(); }
    Q_INVOKABLE void retry();

    // The block's key rule (Qt key codes; other keys are not taken).
    Q_INVOKABLE torvel::SectionsKeyView sectionsKey(int key, bool hasPosition, double offset, double maxExtent,
                                                    double viewport, bool laidOut, double blockTop) const;
    // Where the page jumps when the block takes the focus; -1 for nowhere.
    Q_INVOKABLE double sectionsFocusTarget(bool hasPosition, double offset, double maxExtent, bool laidOut,
                                           double blockTop) const;
    // Scrolls `view` (a Flickable) to `target`: at once with `jump`, else
    // over 220 ms with the ease-out cubic curve; a scroll under way stops.
    Q_INVOKABLE void scrollView(QObject *view, double target, bool jump);

signals:
    // A read ended, with details or without.
    void answered();

protected:
    Sections sections() const override;

private:
    void read(qint64 playlistId, bool refresh);

    MovieDetailsPage &page_;
    ScreenScope &scope_;
    int slot_;
    std::optional<std::pair<qint64, QString>> loadedFor_;
    bool loading_ = false;
    bool failed_ = false;
    std::optional<MovieInfo> info_;
    bool stale_ = false;
    QPointer<QPropertyAnimation> scrollMotion_;
};

// Play, "Resume from" (the movie's history row, watched) and the trailer
// (shown once its address is known to open). Which of Play and "Resume
// from" a page opened focused gives the focus is chosen once: on a
// television Play at once; elsewhere, once the history row has been read,
// "Resume from" when it is offered (a first OK keeps the saved place), else
// Play.
class MoviePlaybackPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool resumeShown READ resumeShown NOTIFY changed)
    Q_PROPERTY(QString resumeLabel READ resumeLabel NOTIFY changed)
    Q_PROPERTY(bool trailerShown READ trailerShown NOTIFY changed)
    Q_PROPERTY(bool playFocusedFirst READ playFocusedFirst NOTIFY changed)
    Q_PROPERTY(bool resumeFocusedFirst READ resumeFocusedFirst NOTIFY changed)
public:
    MoviePlaybackPart(MovieDetailsPage &page, ScreenScope &scope, int slot);

    bool resumeShown() const { return resumePositionFor(history_).has_value(); }
    QString resumeLabel() const;
    bool trailerShown() const { return trailerChecked_ && trailerUrl_.has_value(); }
    // The element the page's first focus goes to; neither until chosen.
    bool playFocusedFirst() const { return firstFocus_ == FirstFocus::play; }
    bool resumeFocusedFirst() const { return firstFocus_ == FirstFocus::resume; }

    // Follows the history row of `playlistId` (once per playlist).
    void watch(qint64 playlistId);
    // Another playlist (or none): the row shown goes.
    void forget();
    void stop();
    // After the details were read: the trailer is checked again.
    void scheduleTrailerCheck();

    Q_INVOKABLE void play();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void openTrailer();
    // Starts playback at `start` (zero: from the beginning).
    void playMovie(Micros start);

signals:
    void changed();

private:
    void checkTrailer(const std::optional<QString> &text);
    std::optional<QString> trailerText() const;
    // Chooses the first focus unless it was chosen.
    void chooseFirstFocus(bool tv);

    enum class FirstFocus { undecided, play, resume };

    MovieDetailsPage &page_;
    ScreenScope &scope_;
    int slot_;
    FirstFocus firstFocus_ = FirstFocus::undecided;
    bool watched_ = false;
    std::optional<HistoryEntry> history_;
    std::optional<QString> trailerText_;
    std::optional<QString> trailerUrl_;
    bool trailerChecked_ = false;
    bool trailerCheckPending_ = false;
};

class MovieDetailsPage : public torvel::DetailsPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::MovieDetailsPage::View view READ view NOTIFY changed)
    // The fixed texts in the language of `texts`.
    Q_PROPERTY(torvel::MovieDetailsTexts labels READ labels NOTIFY labelsChanged)
    Q_PROPERTY(torvel::MovieFactsPart *facts READ facts CONSTANT)
    Q_PROPERTY(torvel::MovieTextPart *text READ text CONSTANT)
    Q_PROPERTY(torvel::MoviePlaybackPart *playback READ playback CONSTANT)

public:
    enum class View { Skeleton, Gone, Page };
    Q_ENUM(View)
    enum Slot { detailsSlot = firstPageSlot, historySlot };

    explicit MovieDetailsPage(QObject *parent = nullptr);
    ~MovieDetailsPage() override;

    View view() const;
    const MovieDetailsTexts &labels() const { return MovieDetailsTexts::of(texts()); }
    MovieFactsPart *facts() { return &facts_; }
    MovieTextPart *text() { return &text_; }
    MoviePlaybackPart *playback() { return &playback_; }

    // What the parts read: the movie's row and its details.
    const std::optional<Movie> &movie() const { return movie_; }
    const MovieTextPart &textPart() const { return text_; }
    std::optional<DetailsFavoriteEntry> favoriteEntry() const override;

    Q_INVOKABLE torvel::MovieDetailsLayoutView layoutFor(double width, bool tv) const;

signals:
    void changed();
    void labelsChanged();
    // The movie row changed (or went).
    void movieChanged();

protected:
    void languageChanged() override;
    void followPlaylist(qint64 playlistId) override;
    void stopSources() override;

private:
    void applyRow(qint64 playlistId, const std::optional<Movie> &movie);

    std::optional<Movie> movie_;
    bool rowLoaded_ = false;

    MovieTextPart text_;
    MovieFactsPart facts_;
    MoviePlaybackPart playback_;
};

} // namespace torvel
