#pragma once
// Catalog values from the rows of the Xtream list actions: categories, live
// channels, movies and series. A row that cannot be mapped (not an object,
// no usable id, no stream address) gives none and is dropped by the caller;
// every other unreadable field takes its default.

#include "data/catalog_values.h"
#include "frame/json.h"
#include "sources/xtream_urls.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace torvel {

// The category that collects the items without a known category.
inline constexpr QStringView kUncategorizedId = u"__uncategorized__";

// The actions of a section: its categories and its items.
QString categoriesActionOf(Section section);
QString streamsActionOf(Section section);

namespace xtream {
// Names holding "xxx", "adult", "18+" (blanks allowed around "+") or "+18",
// in any case: the catalog's adult flag of an Xtream category. Its own
// namespace keeps it apart from parental control's whole-word name test of
// the same name, which takes a view and would otherwise lose to this one for
// a QString wherever both are declared.
bool isAdultCategoryName(const QString &name);
} // namespace xtream

// None for a row without an id, or with the id "__uncategorized__".
std::optional<Category> categoryFromRow(const Json &row, qint64 playlistId, qint64 providerOrder, Section section);
// The categories in reply order; the first of each id wins; providerOrder
// counts the kept ones from 0.
QList<Category> categoriesFromRows(const QList<Json> &rows, qint64 playlistId, Section section);

// The row's known category ids ("category_ids", else "category_id") in
// order without repeats; "__uncategorized__" alone when none is known.
QStringList categoryIdsOf(const JsonObject &row, const QSet<QString> &knownIds);

struct LiveRowContext {
    qint64 playlistId = 0;
    XtreamUrls urls;
    QString liveFormat; // stored text: "ts" or "m3u8"
    TextMap headers;
    QSet<QString> knownIds;
};

struct ItemRowContext {
    qint64 playlistId = 0;
    XtreamUrls urls;
    TextMap headers;
    QSet<QString> knownIds;
};

// position counts every row of the reply from 0, dropped ones included.
std::optional<Channel> channelFromRow(const Json &row, qint64 position, const LiveRowContext &context);
std::optional<Movie> movieFromRow(const Json &row, const ItemRowContext &context);
std::optional<Series> seriesFromRow(const Json &row, qint64 playlistId, const QSet<QString> &knownIds);

} // namespace torvel
