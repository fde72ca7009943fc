#pragma once
// A list of channels held compactly: one fixed row per channel and every
// text of every channel in one UTF-8 block, the distinct header and Kodi
// property maps once each. A whole playlist's channels cost a few large
// blocks instead of a record and a dozen texts per channel, so a screen can
// keep 100,000 of them at hand. A row gives back the very channel it was
// built from (`channel(row)`, built on each call), and the fields that the
// lists sort, search and draw by are read without building it.
//
//   const ChannelTablePtr table = ChannelTable::of(channels);
//   table->number(0);   // read in place
//   table->channel(0);  // the whole record, equal to channels[0]

#include "data/catalog_values.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <vector>

namespace torvel {

class ChannelTable;
using ChannelTablePtr = std::shared_ptr<const ChannelTable>;

class ChannelTable {
public:
    static ChannelTablePtr of(const std::vector<Channel> &channels);

    qsizetype size() const { return qsizetype(rows_.size()); }
    bool empty() const { return rows_.empty(); }

    // The record of the row, built anew.
    Channel channel(qsizetype row) const;

    qint64 id(qsizetype row) const { return rows_[row].id; }
    qint64 playlistId(qsizetype row) const { return rows_[row].playlistId; }
    ItemKey key(qsizetype row) const { return ItemKey::fromValidText(keyText(row)); }
    QString keyText(qsizetype row) const { return text(row, kKey); }
    // The row's key text in UTF-8, in place (no text is built): valid
    // while the table lives.
    QByteArray keyUtf8(qsizetype row) const;
    std::optional<qint64> number(qsizetype row) const;
    QString name(qsizetype row) const { return text(row, kName); }
    QString nameNorm(qsizetype row) const { return text(row, kNameNorm); }
    std::optional<QString> logo(qsizetype row) const { return optionalText(row, kLogo); }
    QStringList categoryExtIds(qsizetype row) const;
    bool isRadio(qsizetype row) const { return rows_[row].flags & kRadio; }
    bool drm(qsizetype row) const { return rows_[row].flags & kDrm; }

    // Whether row `row` and row `otherRow` of `other` hold equal channels.
    bool rowEquals(qsizetype row, const ChannelTable &other, qsizetype otherRow) const;

private:
    // The texts of a row, in the order they are written into the block.
    enum Text : quint8 {
        kKey,
        kName,
        kNameNorm,
        kTvgName,
        kLogo,
        kEpgXmlId,
        kEpgNameKey,
        kStreamId,
        kUrl,
        kCatchupSource,
        kTextCount
    };
    // A length that stands for no text: an absent optional, or a null text.
    static constexpr quint32 kAbsent = 0xFFFFFFFFu;
    static constexpr quint32 kNull = 0xFFFFFFFEu;
    enum Flag : quint16 {
        kHasNumber = 1 << 0,
        kHasCorrection = 1 << 1,
        kHasEpgShift = 1 << 2,
        kHasAddedAt = 1 << 3,
        kRadio = 1 << 4,
        kAdult = 1 << 5,
        kDrm = 1 << 6,
        // A row whose texts UTF-8 cannot carry unchanged (a lone surrogate):
        // its record is kept whole in `kept_`.
        kKept = 1 << 7,
    };
    struct Row {
        qint64 id = 0;
        qint64 playlistId = 0;
        qint64 number = 0;
        qint64 catchupDays = 0;
        qint64 epgShiftMin = 0;
        qint64 addedAt = 0;
        qint64 gen = 0;
        double catchupCorrectionH = 0;
        quint32 textStart = 0;
        quint32 length[kTextCount] = {};
        quint32 firstCategory = 0;
        quint32 categoryCount = 0;
        quint32 headers = 0;
        quint32 kodiProps = 0;
        quint16 flags = 0;
        CatchupMode catchupMode = CatchupMode::none;
    };

    void append(const Channel &channel);
    // Appends the text's UTF-8 bytes to the block; their number, or kNull.
    quint32 appendBytes(const QString &text);
    void appendText(Row &row, Text which, const QString &text);
    void appendOptionalText(Row &row, Text which, const std::optional<QString> &text);
    quint32 mapIndex(const TextMap &map);
    // The bytes of text `which` of the row (empty for an absent or null one).
    QByteArrayView bytes(qsizetype row, Text which) const;
    // Where the row's category ids begin in the block, after its texts.
    quint32 categoriesStart(qsizetype row) const;
    QString text(qsizetype row, Text which) const;
    // The record of a row kept whole, and one of its texts.
    const Channel &keptChannel(qsizetype row) const;
    std::optional<QString> keptText(qsizetype row, Text which) const;
    std::optional<QString> optionalText(qsizetype row, Text which) const;

    std::vector<Row> rows_;
    QByteArray block_;
    // The byte lengths of the category ext ids, in row order; their bytes
    // follow the row's texts in the block.
    std::vector<quint32> categoryLengths_;
    std::vector<TextMap> maps_;
    std::vector<std::pair<qsizetype, Channel>> kept_;
};

} // namespace torvel
