#pragma once
// The state of one row of the home page (HomeRow.qml) and the rows' QML
// singleton.
//
// HomeRowState decides what the row shows and does in its two layouts. On
// a television (remote layout) the row is a focusable list of its tiles and
// a last See-all tile: activating item i opens it or runs See all, a hold or
// right-click runs the menu only when the row has one, and the focus
// entering the row scrolls the page around it so that the row's bottom
// shows. Elsewhere (pointer layout) the header carries "See all" and, from
// 720 wide, the page buttons, which follow the list's position at every
// frame and every scroll or metrics change and move it by whole pages. The
// state keeps the list's distance from its start while the row exists, so
// a new list of tiles (even one that resets the model) keeps the position.
//
//   HomeRowState { id: state; tv: UiServices.tv; itemCount: 12; rowWidth: row.width
//                  tileWidth: 176; view: list; onOpenRequested: index => … }

#include "ui/home/home_row_rules.h"
#include "ui/home/home_texts.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QPropertyAnimation;

namespace torvel {

class L10nTexts;

class HomeRowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool tv READ tv WRITE setTv NOTIFY configChanged)
    Q_PROPERTY(int itemCount READ itemCount WRITE setItemCount NOTIFY configChanged)
    // W: the row's maximum width.
    Q_PROPERTY(qreal rowWidth READ rowWidth WRITE setRowWidth NOTIFY configChanged)
    Q_PROPERTY(qreal tileWidth READ tileWidth WRITE setTileWidth NOTIFY configChanged)
    Q_PROPERTY(bool hasMenu READ hasMenu WRITE setHasMenu NOTIFY configChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY configChanged)
    // The pointer layout's horizontal list.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY configChanged)
    // The language of the row's texts, and its texts in it.
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY textsChanged)
    Q_PROPERTY(torvel::HomeRowTexts labels READ labels NOTIFY textsChanged)

    // A tile and its gap; the items of the television's list (the tiles and
    // See all); the widest "See all".
    Q_PROPERTY(qreal itemExtent READ itemExtent NOTIFY configChanged)
    Q_PROPERTY(int listCount READ listCount NOTIFY configChanged)
    Q_PROPERTY(qreal seeAllMaxWidth READ seeAllMaxWidth NOTIFY configChanged)
    Q_PROPERTY(bool pageButtonsShown READ pageButtonsShown NOTIFY positionChanged)
    Q_PROPERTY(bool canPagePrevious READ canPagePrevious NOTIFY positionChanged)
    Q_PROPERTY(bool canPageNext READ canPageNext NOTIFY positionChanged)
    // The list's distance from its start and the largest one (0 without a
    // position).
    Q_PROPERTY(qreal offset READ offset NOTIFY positionChanged)
    Q_PROPERTY(qreal maximumOffset READ maximumOffset NOTIFY positionChanged)
    // A page move or a reveal of the row runs.
    Q_PROPERTY(bool scrolling READ scrolling NOTIFY scrollingChanged)
    Q_PROPERTY(bool revealing READ revealing NOTIFY scrollingChanged)

public:
    explicit HomeRowState(QObject *parent = nullptr);
    ~HomeRowState() override;

    bool tv() const { return tv_; }
    void setTv(bool v);
    int itemCount() const { return itemCount_; }
    void setItemCount(int v);
    qreal rowWidth() const { return rowWidth_; }
    void setRowWidth(qreal v);
    qreal tileWidth() const { return tileWidth_; }
    void setTileWidth(qreal v);
    bool hasMenu() const { return hasMenu_; }
    void setHasMenu(bool v);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool v);
    QQuickItem *view() const { return view_; }
    void setView(QQuickItem *v);

    qreal itemExtent() const;
    int listCount() const { return itemCount_ + 1; }
    qreal seeAllMaxWidth() const;
    bool pageButtonsShown() const { return buttons_.shown; }
    bool canPagePrevious() const { return buttons_.previous; }
    bool canPageNext() const { return buttons_.next; }
    qreal offset() const { return position_ ? position_->offset : 0; }
    qreal maximumOffset() const { return position_ ? position_->maximum : 0; }
    bool scrolling() const;
    bool revealing() const;

    // A page button: -1 towards the start, +1 towards the end. Nothing
    // without an attached position.
    Q_INVOKABLE void page(int direction);
    // The television's list: item `index` activated or held.
    Q_INVOKABLE void activate(int index);
    Q_INVOKABLE void longPress(int index);
    Q_INVOKABLE bool isSeeAll(int index) const { return index == itemCount_; }
    // The focus entered `row`: the nearest vertical view around it scrolls
    // so that the row's bottom shows, when it does not.
    Q_INVOKABLE void reveal(QQuickItem *row);

    L10nTexts *texts() const { return texts_; }
    void setTexts(L10nTexts *texts);
    HomeRowTexts labels() const { return HomeRowTexts::of(texts_); }

signals:
    void configChanged();
    void textsChanged();
    void positionChanged();
    void scrollingChanged();
    void openRequested(int index);
    void menuRequested(int index);
    void seeAllRequested();

private slots:
    void viewMoved();
    void viewModelChanged();

private:
    struct Geometry {
        qreal contentX = 0;
        qreal minimumX = 0;
        qreal maximumX = 0;
        bool mirrored = false;
    };
    std::optional<Geometry> geometry() const;
    void follow();
    void frame();
    void restoreKept();
    void watchModel();
    QPropertyAnimation *animation(QPropertyAnimation *&slot, int ms);

    bool tv_ = false;
    int itemCount_ = 0;
    qreal rowWidth_ = 0;
    qreal tileWidth_ = 0;
    bool hasMenu_ = false;
    bool reduceMotion_ = false;
    QPointer<QQuickItem> view_;
    // A QML object that may go before the row.
    QPointer<L10nTexts> texts_;
    QList<QMetaObject::Connection> viewConnections_;
    QList<QMetaObject::Connection> modelConnections_;
    QMetaObject::Connection frameConnection_;

    std::optional<HomeRowPosition> position_;
    HomePageButtons buttons_;
    // The distance from the start kept across new models, taken at frames.
    qreal kept_ = 0;
    bool restoring_ = false;
    QPropertyAnimation *pageAnimation_ = nullptr;
    QPropertyAnimation *revealAnimation_ = nullptr;
};

} // namespace torvel
