/*
 * Packs channels into fixed rows and one shared UTF-8 block, and unpacks them on request. of()
 * measures the texts and then appends channel by channel. A row stores where its first text starts
 * and how long each text is, so a text is found by adding up the lengths before it; the category
 * ids follow the last text. A channel that UTF-8 would alter is kept as a whole record instead,
 * and the readers of texts and category ids look at the kKept flag to choose the source. The
 * finished table is handed out as const, so its block no longer moves and views into it stay
 * valid.
 */
#include "data/channel_table.h"

#include <QStringEncoder>

#include <algorithm>

namespace torvel {

namespace {

// False for a text with an unpaired surrogate: the encoder would put a replacement character in
// its place, and the text read back would differ.
bool utf8CarriesUnchanged(const QString &text) { return text.isEmpty() || QStringView(text).isValidUtf16(); }

bool utf8CarriesUnchanged(const std::optional<QString> &text) { return !text || QStringView(*text).isValidUtf16(); }

// The header and property maps are not tested, because they are stored as they are and not
// encoded.
bool utf8CarriesUnchanged(const Channel &c)
{
    const auto &d = c.data();
    if (!(utf8CarriesUnchanged(d.key.text()) && utf8CarriesUnchanged(d.name) && utf8CarriesUnchanged(d.nameNorm) &&
          utf8CarriesUnchanged(d.tvgName) && utf8CarriesUnchanged(d.logo) && utf8CarriesUnchanged(d.epgXmlId) &&
          utf8CarriesUnchanged(d.epgNameKey) && utf8CarriesUnchanged(d.streamId) && utf8CarriesUnchanged(d.url) &&
          utf8CarriesUnchanged(d.catchupSource)))
        return false;
    return std::all_of(d.categoryExtIds.begin(), d.categoryExtIds.end(),
                       [](const QString &id) { return utf8CarriesUnchanged(id); });
}

// Both markers take no bytes in the block, so they must count as 0 when lengths are added up.
// Stored lengths 5, kNull and 7 put the third text 5 bytes after the first.
quint32 storedLength(quint32 length) { return length >= 0xFFFFFFFEu ? 0 : length; }

} // namespace

ChannelTablePtr ChannelTable::of(const std::vector<Channel> &channels)
{
    auto table = std::make_shared<ChannelTable>();
    table->rows_.reserve(channels.size());
    // The block is sized once for texts of one byte a character (the common
    // case), so that it is not copied as it grows.
    // Each text is encoded into room for its longest UTF-8 form at the end.
    qsizetype characters = 0;
    qsizetype longest = 0;
    const auto count = [&](qsizetype size) {
        characters += size;
        longest = std::max(longest, size);
    };
    for (const Channel &c : channels) {
        const auto &d = c.data();
        for (const QString *text : {&d.key.text(), &d.name, &d.nameNorm, &d.epgNameKey, &d.url})
            count(text->size());
        for (const std::optional<QString> *text : {&d.tvgName, &d.logo, &d.epgXmlId, &d.streamId, &d.catchupSource})
            count(*text ? (*text)->size() : 0);
        for (const QString &id : d.categoryExtIds)
            count(id.size());
    }
    // Texts of 10, 4 and 6 characters reserve 20 + 30 = 50 bytes. Texts outside ASCII can need
    // more, and the block then grows.
    table->block_.reserve(characters + 3 * longest);
    for (const Channel &c : channels)
        table->append(c);
    table->block_.squeeze();
    table->categoryLengths_.shrink_to_fit();
    table->maps_.shrink_to_fit();
    table->kept_.shrink_to_fit();
    return table;
}

quint32 ChannelTable::appendBytes(const QString &text)
{
    // An empty text that is not null returns 0 instead of kNull, which lets text() give back the
    // same distinction.
    if (text.isNull())
        return kNull;
    const qsizetype before = block_.size();
    QStringEncoder encoder(QStringConverter::Utf8);
    // Grows the block to the worst case, encodes in place, then cuts it back to the bytes written.
    // A single "é" gets room for at least 3 bytes and leaves 2.
    block_.resize(before + encoder.requiredSpace(text.size()));
    char *end = encoder.appendToBuffer(block_.data() + before, text);
    block_.resize(end - block_.constData());
    return quint32(block_.size() - before);
}

void ChannelTable::appendText(Row &row, Text which, const QString &text) { row.length[which] = appendBytes(text); }

void ChannelTable::appendOptionalText(Row &row, Text which, const std::optional<QString> &text)
{
    if (!text)
        row.length[which] = kAbsent;
    else
        appendText(row, which, *text);
}

// Returns the index of an equal map, or adds the map and returns its new index. Entries are not
// removed or reordered, so indexes held by earlier rows stay right.
quint32 ChannelTable::mapIndex(const TextMap &map)
{
    // Lists carry few distinct maps (most rows none, a playlist's rows often
    // the same one), so the newest are compared first.
    for (size_t i = maps_.size(); i-- > 0;) {
        if (maps_[i] == map)
            return quint32(i);
    }
    maps_.push_back(map);
    return quint32(maps_.size() - 1);
}

void ChannelTable::append(const Channel &channel)
{
    const auto &d = channel.data();
    Row row;
    row.id = d.id;
    row.playlistId = d.playlistId;
    // The flag tells an absent number from a stored 0. An absent value leaves the field at 0, so
    // rowEquals() can compare fields and flags directly; the other optional values below work the
    // same way.
    if (d.number) {
        row.flags |= kHasNumber;
        row.number = *d.number;
    }
    row.catchupDays = d.catchupDays;
    if (d.catchupCorrectionH) {
        row.flags |= kHasCorrection;
        row.catchupCorrectionH = *d.catchupCorrectionH;
    }
    if (d.epgShiftMin) {
        row.flags |= kHasEpgShift;
        row.epgShiftMin = *d.epgShiftMin;
    }
    if (d.addedAt) {
        row.flags |= kHasAddedAt;
        row.addedAt = d.addedAt->time_since_epoch().count();
    }
    row.gen = d.gen;
    row.catchupMode = d.catchupMode;
    if (d.isRadio)
        row.flags |= kRadio;
    if (d.isAdult)
        row.flags |= kAdult;
    if (d.drm)
        row.flags |= kDrm;
    row.headers = mapIndex(d.headers);
    row.kodiProps = mapIndex(d.kodiProps);
    row.firstCategory = quint32(categoryLengths_.size());
    // This comes after the plain fields are filled, because id(), number() and isRadio() read them
    // from the row even when the record is kept. Only the texts and category ids are left out of
    // the row.
    if (!utf8CarriesUnchanged(channel)) {
        row.flags |= kKept;
        // The index is taken before the row is pushed, so it is this row's own. kept_ thereby
        // stays sorted by row, as the binary search in keptChannel() needs.
        kept_.emplace_back(qsizetype(rows_.size()), channel);
        rows_.push_back(row);
        return;
    }
    // The texts must be appended in the order of the Text enum, since bytes() finds each one by
    // adding up the lengths of those before it.
    row.textStart = quint32(block_.size());
    appendText(row, kKey, d.key.text());
    appendText(row, kName, d.name);
    appendText(row, kNameNorm, d.nameNorm);
    appendOptionalText(row, kTvgName, d.tvgName);
    appendOptionalText(row, kLogo, d.logo);
    appendOptionalText(row, kEpgXmlId, d.epgXmlId);
    appendText(row, kEpgNameKey, d.epgNameKey);
    appendOptionalText(row, kStreamId, d.streamId);
    appendText(row, kUrl, d.url);
    appendOptionalText(row, kCatchupSource, d.catchupSource);
    row.categoryCount = quint32(d.categoryExtIds.size());
    // The ids go straight after the last text, where categoriesStart() looks for them, and their
    // lengths go into the shared list from firstCategory on.
    for (const QString &id : d.categoryExtIds)
        categoryLengths_.push_back(appendBytes(id));
    rows_.push_back(row);
}

QByteArrayView ChannelTable::bytes(qsizetype row, Text which) const
{
    const Row &r = rows_[row];
    // With a start of 100 and lengths 3, 5 and 5, kNameNorm begins at 108 and takes 5 bytes.
    quint32 at = r.textStart;
    for (int i = 0; i < which; ++i)
        at += storedLength(r.length[i]);
    return QByteArrayView(block_.constData() + at, storedLength(r.length[which]));
}

// Call this only for a row flagged kKept: the search stops at the first entry not below `row` and
// does not check that it is that very row.
const Channel &ChannelTable::keptChannel(qsizetype row) const
{
    const auto it = std::lower_bound(kept_.begin(), kept_.end(), row,
                                     [](const auto &kept, qsizetype wanted) { return kept.first < wanted; });
    return it->second;
}

std::optional<QString> ChannelTable::keptText(qsizetype row, Text which) const
{
    const auto &d = keptChannel(row).data();
    switch (which) {
    case kKey: return d.key.text();
    case kName: return d.name;
    case kNameNorm: return d.nameNorm;
    case kTvgName: return d.tvgName;
    case kLogo: return d.logo;
    case kEpgXmlId: return d.epgXmlId;
    case kEpgNameKey: return d.epgNameKey;
    case kStreamId: return d.streamId;
    case kUrl: return d.url;
    case kCatchupSource: return d.catchupSource;
    case kTextCount: break;
    }
    return std::nullopt;
}

QString ChannelTable::text(qsizetype row, Text which) const
{
    const Row &r = rows_[row];
    if (r.flags & kKept)
        return keptText(row, which).value_or(QString());
    // kNull and kAbsent are the two highest values, so this one test gives a null string for both.
    if (r.length[which] >= kNull)
        return {};
    const QByteArrayView b = bytes(row, which);
    // An empty text that is not null stays so.
    return b.isEmpty() ? QStringLiteral("") : QString::fromUtf8(b);
}

std::optional<QString> ChannelTable::optionalText(qsizetype row, Text which) const
{
    const Row &r = rows_[row];
    if (r.flags & kKept)
        return keptText(row, which);
    // Only kAbsent means no value. A null text inside a present optional passes through and comes
    // back as an optional holding a null string.
    if (r.length[which] == kAbsent)
        return std::nullopt;
    return text(row, which);
}

QByteArray ChannelTable::keyUtf8(qsizetype row) const
{
    // A kept row has no bytes in the block, so its key is encoded anew and the result owns its
    // bytes. Otherwise the array points into the block without a copy and has no closing zero
    // byte, as the next text may follow directly.
    if (rows_[row].flags & kKept)
        return keyText(row).toUtf8();
    const QByteArrayView b = bytes(row, kKey);
    return QByteArray::fromRawData(b.data(), b.size());
}

std::optional<qint64> ChannelTable::number(qsizetype row) const
{
    const Row &r = rows_[row];
    if (!(r.flags & kHasNumber))
        return std::nullopt;
    return r.number;
}

quint32 ChannelTable::categoriesStart(qsizetype row) const
{
    const Row &r = rows_[row];
    quint32 at = r.textStart;
    for (int i = 0; i < kTextCount; ++i)
        at += storedLength(r.length[i]);
    return at;
}

QStringList ChannelTable::categoryExtIds(qsizetype row) const
{
    const Row &r = rows_[row];
    if (r.flags & kKept)
        return keptChannel(row)->categoryExtIds;
    QStringList ids;
    ids.reserve(r.categoryCount);
    quint32 at = categoriesStart(row);
    for (quint32 k = 0; k < r.categoryCount; ++k) {
        const quint32 length = categoryLengths_[r.firstCategory + k];
        ids.push_back(QString::fromUtf8(QByteArrayView(block_.constData() + at, storedLength(length))));
        at += storedLength(length);
    }
    return ids;
}

// Undoes append() field by field. A field added to the record has to be handled there, here and in
// rowEquals(), or it is lost or ignored in comparisons.
Channel ChannelTable::channel(qsizetype row) const
{
    const Row &r = rows_[row];
    if (r.flags & kKept)
        return keptChannel(row);
    Channel::Data d;
    d.id = r.id;
    d.playlistId = r.playlistId;
    d.key = key(row);
    d.number = number(row);
    d.name = name(row);
    d.nameNorm = nameNorm(row);
    d.tvgName = optionalText(row, kTvgName);
    d.logo = logo(row);
    d.epgXmlId = optionalText(row, kEpgXmlId);
    d.epgNameKey = text(row, kEpgNameKey);
    d.streamId = optionalText(row, kStreamId);
    d.url = text(row, kUrl);
    d.headers = maps_[r.headers];
    d.kodiProps = maps_[r.kodiProps];
    d.categoryExtIds = categoryExtIds(row);
    d.catchupMode = r.catchupMode;
    d.catchupDays = r.catchupDays;
    d.catchupSource = optionalText(row, kCatchupSource);
    if (r.flags & kHasCorrection)
        d.catchupCorrectionH = r.catchupCorrectionH;
    if (r.flags & kHasEpgShift)
        d.epgShiftMin = r.epgShiftMin;
    if (r.flags & kHasAddedAt)
        d.addedAt = UtcMicros(UtcMicros::duration(r.addedAt));
    d.isRadio = r.flags & kRadio;
    d.isAdult = r.flags & kAdult;
    d.drm = r.flags & kDrm;
    d.gen = r.gen;
    return Channel(std::move(d));
}

bool ChannelTable::rowEquals(qsizetype row, const ChannelTable &other, qsizetype otherRow) const
{
    if (this == &other && row == otherRow)
        return true;
    const Row &a = rows_[row];
    const Row &b = other.rows_[otherRow];
    // A kept row has no texts in the block to compare, so one such row on either side means
    // comparing the full records.
    if ((a.flags | b.flags) & kKept)
        return channel(row) == other.channel(otherRow);
    // Comparing the flags also tells an absent value from a stored 0, which the number fields
    // alone cannot do.
    if (a.id != b.id || a.playlistId != b.playlistId || a.number != b.number || a.catchupDays != b.catchupDays ||
        a.epgShiftMin != b.epgShiftMin || a.addedAt != b.addedAt || a.gen != b.gen ||
        a.catchupCorrectionH != b.catchupCorrectionH || a.flags != b.flags || a.catchupMode != b.catchupMode ||
        a.categoryCount != b.categoryCount)
        return false;
    for (int i = 0; i < kTextCount; ++i) {
        // Null and empty texts compare equal, as the records' texts do.
        if ((a.length[i] == kAbsent) != (b.length[i] == kAbsent))
            return false;
        if (bytes(row, Text(i)) != other.bytes(otherRow, Text(i)))
            return false;
    }
    // Map indexes belong to their own table, so the maps themselves are compared: equal maps may
    // sit at different indexes.
    if (!(maps_[a.headers] == other.maps_[b.headers] && maps_[a.kodiProps] == other.maps_[b.kodiProps]))
        return false;
    // The category ids, compared in place: the same lengths, the same bytes.
    quint32 bytesA = 0;
    // The lengths are matched id by id because the joined bytes are not enough: "ab", "c" and "a",
    // "bc" both read "abc", but their lengths are 2, 1 and 1, 2.
    for (quint32 k = 0; k < a.categoryCount; ++k) {
        const quint32 length = storedLength(categoryLengths_[a.firstCategory + k]);
        if (length != storedLength(other.categoryLengths_[b.firstCategory + k]))
            return false;
        bytesA += length;
    }
    // All lengths matched, so one total serves both sides and a single comparison covers the ids
    // of the row.
    return QByteArrayView(block_.constData() + categoriesStart(row), bytesA) ==
           QByteArrayView(other.block_.constData() + other.categoriesStart(otherRow), bytesA);
}

} // namespace torvel
