/*
 * Takes a snapshot of a window's item tree and answers questions about it. The constructor's
 * single walk fills two maps by key, the records and the item pointers, and a list of the visible
 * items in tree order. Lookups read the maps, and the lints go through the list. Records keep the
 * values of that moment, while the lints and focusKey() read the live items through plain
 * pointers, so a probe must not be used after its items are gone, and a changed screen needs a new
 * probe. clippedRing() needs no probe and works on one item's ancestors.
 */
#include "support/ui_probe.h"

#include <QFontMetricsF>
#include <QJsonArray>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextDocument>
#include <QUrl>

#include <unordered_map>

namespace torvel::test {

namespace {

std::optional<QString> textOf(const QQuickItem *item)
{
    // The property is looked up by name, so any item type with a string "text" is read, and
    // nullopt keeps "has no text" apart from an empty text.
    const int index = item->metaObject()->indexOfProperty("text");
    if (index < 0)
        return std::nullopt;
    const QVariant v = item->metaObject()->property(index).read(item);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

bool mirroredOf(QQuickItem *item)
{
    // LayoutMirroring is an attached property, so it is evaluated as a QML expression in the
    // item's own context. An item without a context, or an evaluation that fails, counts as not
    // mirrored.
    QQmlContext *context = qmlContext(item);
    if (!context)
        return false;
    QQmlExpression expression(context, item, QStringLiteral("LayoutMirroring.enabled"));
    return expression.evaluate().toBool();
}

bool focusable(const QQuickItem *item)
{
    if (item->activeFocusOnTab())
        return true;
    // Only some types have a focusPolicy; for the others the variant is invalid. A policy of click
    // focus alone counts too, although Tab skips such an item.
    const QVariant policy = item->property("focusPolicy");
    return policy.isValid() && policy.toInt() != Qt::NoFocus;
}

// Letters and marks need a glyph; white space, controls and the directional
// marks and isolates do not.
bool needsGlyph(char32_t c)
{
    if (c < 0x20 || c == 0x7F || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
        (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF)
        return false;
    // The plain space U+0020 passes the ranges above and is sorted out here, like the no-break
    // space.
    return !QChar::isSpace(c);
}

bool drawn(char32_t c)
{
    // Answers are kept for the life of the process, so a font added after a character was first
    // asked for does not change its answer. The map has no lock: callers stay on one thread.
    static std::unordered_map<char32_t, bool> cache;
    if (auto it = cache.find(c); it != cache.end())
        return it->second;
    bool found = false;
    // A glyph in either family is enough; the font the item itself uses is not consulted.
    for (const char *family : {"Noto Sans", "Noto Sans Arabic"}) {
        QFont font{QString::fromLatin1(family)};
        if (QFontMetricsF(font).inFontUcs4(c))
            found = true;
    }
    cache.emplace(c, found);
    return found;
}

} // namespace

UiProbe::UiProbe(QQuickWindow *window) : window_(window)
{
    // Without a window the probe stays empty: lookups give null, the lints give no lines and the
    // JSON holds only an empty "_focus".
    if (window_)
        walk(window_->contentItem(), true);
}

void UiProbe::walk(QQuickItem *item, bool parentVisible)
{
    // A hidden item hides its whole subtree, but the walk still goes down, so hidden keyed items
    // get a record with visible = false.
    const bool visible = parentVisible && item->isVisible();
    if (visible)
        visibleItems_.push_back(item);
    const QString key = item->objectName();
    // Of several items with one key, the first visible one counts.
    const auto known = items_.find(key);
    // With one key on a hidden, a visible and another visible item, the first is stored, the
    // second replaces it and the third is ignored.
    if (!key.isEmpty() && (known == items_.end() || (!known->second.visible && visible))) {
        ProbedItem p;
        p.key = key;
        p.type = QString::fromLatin1(item->metaObject()->className());
        p.visible = visible;
        p.text = textOf(item);
        p.rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        p.mirrored = mirroredOf(item);
        p.activeFocus = window_->activeFocusItem() == item;
        items_[key] = p;
        // Written together with the record, so find() and item() speak of the same item for a key.
        pointers_[key] = item;
    }
    for (QQuickItem *child : item->childItems())
        walk(child, visible);
}

const ProbedItem *UiProbe::find(const QString &key) const
{
    // The maps do not change after the constructor, so the returned record stays valid as long as
    // the probe.
    const auto it = items_.find(key);
    return it == items_.end() ? nullptr : &it->second;
}

QQuickItem *UiProbe::item(const QString &key) const
{
    const auto it = pointers_.find(key);
    return it == pointers_.end() ? nullptr : it->second;
}

QString UiProbe::focusKey() const
{
    // Asks the window now, not at the time of the walk, so the result can differ from the
    // activeFocus of the records.
    for (QQuickItem *i = window_ ? window_->activeFocusItem() : nullptr; i; i = i->parentItem()) {
        if (!i->objectName().isEmpty())
            return i->objectName();
    }
    return {};
}

QJsonObject UiProbe::toJson() const
{
    QJsonObject out;
    for (const auto &[key, p] : items_) {
        QJsonObject o{{QStringLiteral("type"), p.type},
                      {QStringLiteral("visible"), p.visible},
                      {QStringLiteral("rect"), QJsonArray{p.rect.x(), p.rect.y(), p.rect.width(), p.rect.height()}},
                      {QStringLiteral("mirrored"), p.mirrored},
                      {QStringLiteral("focus"), p.activeFocus}};
        // An item without a string text has no "text" entry, which differs from one whose text is
        // "".
        if (p.text)
            o.insert(QStringLiteral("text"), *p.text);
        out.insert(key, o);
    }
    // Inserted last, so it wins over an item that has "_focus" as its key.
    out.insert(QStringLiteral("_focus"), focusKey());
    return out;
}

QStringList UiProbe::unkeyedFocusables() const
{
    QStringList out;
    for (QQuickItem *item : visibleItems_) {
        if (focusable(item) && item->objectName().isEmpty())
            out << QStringLiteral("focusable %1 without a key (text \"%2\")")
                       .arg(QString::fromLatin1(item->metaObject()->className()), textOf(item).value_or(QString()));
    }
    return out;
}

QStringList UiProbe::richTexts() const
{
    QStringList out;
    for (QQuickItem *item : visibleItems_) {
        const QVariant format = item->property("textFormat");
        const auto text = textOf(item);
        // Every format but plain text goes on to the check of the content, automatic detection
        // included: there "<b>News</b>" is reported and "News" passes.
        if (!format.isValid() || !text || format.toInt() == 0 /* PlainText */)
            continue;
        if (Qt::mightBeRichText(*text))
            out << QStringLiteral("%1 shows \"%2\" as rich text").arg(item->objectName(), *text);
    }
    return out;
}

QStringList UiProbe::imageSources() const
{
    QStringList out;
    for (QQuickItem *item : visibleItems_) {
        // The class is matched by name, which also catches the types derived from it and needs no
        // private Qt header.
        if (!item->inherits("QQuickImageBase"))
            continue;
        const QUrl source = item->property("source").toUrl();
        const QString scheme = source.scheme();
        // An empty source loads nothing. Any other scheme is reported, such as file or http, and
        // so is an address without a scheme.
        if (source.isEmpty() || scheme == QLatin1String("qrc") || scheme == QLatin1String("image"))
            continue;
        out << QStringLiteral("%1 loads %2 from outside the module and the image cache")
                   .arg(item->objectName(), source.toString());
    }
    return out;
}

QStringList UiProbe::missingGlyphs() const
{
    QStringList out;
    for (QQuickItem *item : visibleItems_) {
        const auto text = textOf(item);
        if (!text)
            continue;
        // UCS-4 joins surrogate pairs, so a character above U+FFFF is looked up once as a whole.
        for (char32_t c : text->toUcs4()) {
            if (needsGlyph(c) && !drawn(c)) {
                out << QStringLiteral("%1: U+%2 has no glyph")
                           .arg(item->objectName())
                           .arg(quint32(c), 4, 16, QLatin1Char('0'));
                // One line per item is enough: only its first missing character is named.
                break;
            }
        }
    }
    return out;
}

QStringList UiProbe::allLints() const { return unkeyedFocusables() + richTexts() + imageSources() + missingGlyphs(); }

QStringList clippedRing(const QQuickItem *item, qreal ringWidth)
{
    QStringList out;
    // An empty list would read as "the whole ring shows", so a null item gives a line of its own.
    if (!item)
        return {QStringLiteral("no item")};
    // The ring is added after the mapping to the scene, so the item's scale changes the rectangle
    // but not the ring's width: 100x40 at (10,10) with a ring of 3 gives 106x46 at (7,7).
    const QRectF ring = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                            .adjusted(-ringWidth, -ringWidth, ringWidth, ringWidth);
    const auto text = [](const QRectF &r) {
        return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    // Starts at the parent, as the item's own clip is not looked at, and goes on to the top, so
    // each ancestor that cuts the ring gets its line.
    for (const QQuickItem *a = item->parentItem(); a; a = a->parentItem()) {
        if (!a->clip())
            continue;
        const QRectF bounds = a->mapRectToScene(QRectF(0, 0, a->width(), a->height()));
        // Half a pixel for the rounding of scaled edges.
        if (!bounds.adjusted(-0.5, -0.5, 0.5, 0.5).contains(ring)) {
            const QString name =
                a->objectName().isEmpty() ? QString::fromUtf8(a->metaObject()->className()) : a->objectName();
            out << QStringLiteral("%1: ring %2 outside %3").arg(name, text(ring), text(bounds));
        }
    }
    return out;
}

} // namespace torvel::test
