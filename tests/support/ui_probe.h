#pragma once
// Reads a window's item tree by its keys (object names): visibility, text,
// scene rectangle, mirroring and focus of every keyed item, as a map and as
// JSON, and lints the tree: focusable items without a key, rich text where
// text must be plain, image sources from outside the module or the network,
// and letters that no font of the application draws.

#include <QJsonObject>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

class QQuickItem;
class QQuickWindow;

namespace torvel::test {

struct ProbedItem {
    QString key;
    QString type;
    bool visible = false; // visible all the way up to the window
    std::optional<QString> text;
    QRectF rect; // in window coordinates
    bool mirrored = false;
    bool activeFocus = false;
};

class UiProbe {
public:
    explicit UiProbe(QQuickWindow *window);

    // Every keyed item; of several items with one key the first visible one,
    // else the first in tree order.
    const std::map<QString, ProbedItem> &items() const { return items_; }
    const ProbedItem *find(const QString &key) const;
    QQuickItem *item(const QString &key) const;
    // The key of the item that has the active focus, or of its nearest keyed
    // ancestor; empty when nothing has it.
    QString focusKey() const;
    QJsonObject toJson() const;

    // Each lint gives one line per problem; an empty list passes.
    QStringList unkeyedFocusables() const;
    QStringList richTexts() const;
    QStringList imageSources() const;
    QStringList missingGlyphs() const;
    QStringList allLints() const;

private:
    void walk(QQuickItem *item, bool parentVisible);

    QQuickWindow *window_;
    std::map<QString, ProbedItem> items_;
    std::map<QString, QQuickItem *> pointers_;
    std::vector<QQuickItem *> visibleItems_;
};

// The clipping ancestors of `item` that cut into its focus ring (its drawn
// rectangle, scale included, grown by `ringWidth` on every side), as
// "key-or-type: ring … outside …" lines; an empty list means the whole ring
// shows.
QStringList clippedRing(const QQuickItem *item, qreal ringWidth = 3);

} // namespace torvel::test
