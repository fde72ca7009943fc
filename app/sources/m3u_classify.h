#pragma once
// Kind, episode facts and item keys of M3U entries. The rules look only at an
// entry's address, a few attributes and its name.

#include "data/item_key.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace torvel::m3u {
class LineTexts;
}

namespace torvel {

struct M3uUrlClass {
    MediaKind kind = MediaKind::live;
    bool strong = false; // the address form itself decided the kind
    friend bool operator==(const M3uUrlClass &, const M3uUrlClass &) = default;
};

struct M3uEpisodeName {
    QString seriesName;
    int season = 0;
    int episode = 0;
    friend bool operator==(const M3uEpisodeName &, const M3uEpisodeName &) = default;
};

struct M3uEpisodeInfo {
    ItemKey seriesKey;
    QString seriesName;
    std::optional<int> season;
    std::optional<int> episode;
    friend bool operator==(const M3uEpisodeInfo &, const M3uEpisodeInfo &) = default;
};

// An http or https address of visible ASCII characters without "|", "#",
// "?" or "@", read once for the rules below: the places of its slashes. Any
// other address is read by each rule on its own.
struct M3uPlainAddress {
    static constexpr int kMostSlashes = 16;
    // Not zeroed: only the first slashCount places of `slashes` are set.
    M3uPlainAddress() {}
    QStringView text;
    bool https = false;
    qsizetype schemeLength = 0; // with the "://"
    int slashCount = 0;         // after the "://"
    // The slashes of sixteen units are written before their count is
    // checked: room for as many past the most.
    qsizetype slashes[kMostSlashes + 16];
    // The part after the last slash (none without a slash) read as digits
    // and what follows them, for the rules that look for a stream id there.
    qsizetype fileDigits = 0;     // its leading digits
    qsizetype fileDigitsFrom = 0; // where they start
    qsizetype fileRest = 0;       // the units after them
    bool fileDotWord = false;     // the rest is "." and one or more word characters
    bool fileDotAlnum = false;    // the same with letters and digits only
    // The digits' value when, without leading zeros, they are at most 18.
    std::optional<quint64> fileNumber;
};
// None for an address of another form, or with more than kMostSlashes slashes.
std::optional<M3uPlainAddress> readPlainAddress(QStringView address);

M3uUrlClass classifyEntryUrl(QStringView address, bool radio, bool vodHint);
// The same with the address read already (`plain`, readPlainAddress of `address`).
M3uUrlClass classifyEntryUrl(QStringView address, const std::optional<M3uPlainAddress> &plain, bool radio,
                             bool vodHint);
std::optional<M3uEpisodeName> parseEpisodeName(QStringView name);
QString cleanSeriesName(QStringView name);
ItemKey seriesItemKey(QStringView seriesName, QStringView groupText);

// The name keys of the series names and group texts met lately: a parse
// meets the same few of them for many episodes. Holds at most kKept texts of
// at most kLongest code units; longer ones are not kept.
class M3uNameKeyCache {
public:
    static constexpr qsizetype kKept = 4096;
    static constexpr qsizetype kLongest = 256;
    // seriesItemKey, with the name keys of texts met before reused.
    ItemKey seriesKey(QStringView seriesName, QStringView groupText);

private:
    QString nameKey(QStringView text); // a shared copy
    struct Kept {
        QString text; // the text the look-up's view points into
        QString key;
    };
    QHash<QStringView, Kept> keys_;
    QString lastGroup_; // the group text met last, and its name key
    QString lastGroupKey_;
};

// Key of an Xtream id: trimmed, leading zeros of an all-digit id removed.
// Throws std::invalid_argument("Blank Xtream id") for a blank id.
ItemKey xtreamItemKey(QStringView id);
std::optional<QString> xtreamStreamIdOf(QStringView address);
QString xtreamUrlIdentity(QStringView address);
QString normaliseUrlForKey(QStringView address);
QString urlKeyDigest(QStringView text);
ItemKey fallbackItemKey(QStringView title, const std::optional<QString> &tvgId, const std::optional<QString> &tvgName,
                        QStringView address);

// The parts of an Xtream stream address that name the stream and the login,
// as views into the address.
struct M3uXtreamParts {
    QStringView id;
    bool https = false;
    QStringView host; // after user information, port 80 / 443 removed, case as written
    QStringView user;
    QStringView pass;
};

// What an entry's item key is made from, read once from its address.
struct M3uStreamAddress {
    // Each member set on its own: the parts of an absent xtream are not zeroed.
    M3uStreamAddress() {}
    QStringView cut; // trimmed, without its "|", "#" and "?" parts
    std::optional<M3uXtreamParts> xtream;
    std::optional<quint64> numericId; // the integer of a numeric "x:" key
    // The kind of an entry whose address's form alone gives it, whatever
    // its attributes and name: a stream address under /live/, or one under
    // /movie/ or /series/ with a file type; none when it may come from
    // elsewhere.
    std::optional<MediaKind> kind;
};
// The views point into `address`.
M3uStreamAddress readStreamAddress(QStringView address);
M3uStreamAddress readStreamAddress(QStringView address, const std::optional<M3uPlainAddress> &plain);

// Per parse and per section: which address identity first used each "x:" key,
// and the keys of the valid entries met so far.
// Numeric "x:" keys are held as integers; every other key as its text.
class M3uKeyRegistry {
public:
    M3uKeyRegistry();
    ItemKey entryItemKey(QStringView title, const std::optional<QString> &tvgId, const std::optional<QString> &tvgName,
                         QStringView address);
    // The same with the address read already (readStreamAddress of `address`);
    // `texts`, when given, takes the text of an "x:" key.
    ItemKey entryItemKey(QStringView title, const std::optional<QString> &tvgId, const std::optional<QString> &tvgName,
                         QStringView address, const M3uStreamAddress &read, m3u::LineTexts *texts = nullptr);
    // Starts loading the table slot of the address's numeric id, so that the
    // look-up that follows a little later finds it in the cache.
    void prefetch(const M3uStreamAddress &read)
    {
        if (read.numericId && capacity_ > 0) {
            prefetchedId_ = *read.numericId + 1;
            prefetchedHash_ = hashOf(prefetchedId_);
            __builtin_prefetch(&slots_[size_t(prefetchedHash_) & (capacity_ - 1)]);
        }
    }
    // Adds the key to the seen set; true when it was there already (a repeat).
    bool markSeen(const ItemKey &key);
    // The same for a key whose integer is known: that of a numeric "x:" key,
    // none for any other key.
    bool markSeen(const ItemKey &key, std::optional<quint64> numeric)
    {
        // Most often the key handed out last, whose slot is known.
        if (numeric && lastSlot_ < capacity_ && lastNumericId_ == *numeric + 1 &&
            (slots_[lastSlot_].word & kIdBits) == lastNumericId_) {
            quint64 &word = slots_[lastSlot_].word;
            const bool repeat = word & kSeenBit;
            word |= kSeenBit;
            return repeat;
        }
        return markSeenApart(key, numeric);
    }
    // Slots of the numeric table visited so far: the work its look-ups did.
    quint64 slotsVisited() const { return slotsVisited_; }

private:
    int identityIndex();                                                    // of scratch_, interned
    bool markSeenApart(const ItemKey &key, std::optional<quint64> numeric); // markSeen's look-up

    // Numeric stream id -> identity index, and whether the key was met.
    // Open addressing with linear probing: most keys of a playlist are these.
    // The ids come from the playlist, so their slots are chosen by a hash
    // seeded per registry: no chosen set of ids piles up in one run of slots.
    // A slot is one word, so that the table touches half the memory: id + 1
    // (below 10^18 + 1 < 2^60; 0 marks a free slot) in the low 60 bits, the
    // seen mark in the top bit and an identity code in the three between:
    // the first kSmallIdentities identity indices themselves, then none yet,
    // then "in bigIdentities_".
    static constexpr quint32 kNoIdentity = 0x7FFFFFFFu;
    static constexpr quint64 kIdBits = (quint64(1) << 60) - 1;
    static constexpr quint64 kSeenBit = quint64(1) << 63;
    static constexpr int kCodeShift = 60;
    static constexpr quint32 kSmallIdentities = 6;
    static constexpr quint64 kNoIdentityCode = kSmallIdentities;
    static constexpr quint64 kBigIdentityCode = kSmallIdentities + 1;
    struct NumericSlot {
        quint64 word;
    };
    struct FreeSlots {
        void operator()(NumericSlot *p) const { std::free(p); }
    };
    // The slot of the id, taken for it with no identity when it was free.
    size_t numericSlot(quint64 id, bool &inserted);
    quint32 identityAt(size_t slot) const;
    void setIdentity(size_t slot, quint32 identity);
    // Those of identities past the small ones, kept apart from the look-up.
    [[gnu::noinline]] quint32 bigIdentityAt(size_t slot) const;
    [[gnu::noinline]] void setBigIdentity(size_t slot, quint32 identity);
    [[gnu::noinline]] void grow(); // to a larger table, the ids placed again
    // The seeded id mixed over all 64 bits (the finaliser of MurmurHash3):
    // every bit of the id moves every bit of the slot.
    quint64 hashOf(quint64 stored) const
    {
        quint64 h = stored ^ seed_;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDULL;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ULL;
        h ^= h >> 33;
        return h;
    }
    size_t slotOf(quint64 stored, size_t mask) const { return size_t(hashOf(stored)) & mask; }
    quint64 seed_;
    quint64 slotsVisited_ = 0;
    std::unique_ptr<NumericSlot[], FreeSlots> slots_;
    size_t capacity_ = 0;
    size_t idCount_ = 0;
    // The slot of the numeric key handed out last, for the markSeen that follows.
    quint64 lastNumericId_ = 0;
    size_t lastSlot_ = size_t(-1);
    // The hash of the id fetched ahead last, for the look-up that follows.
    quint64 prefetchedId_ = 0;
    quint64 prefetchedHash_ = 0;
    QHash<quint64, quint32> bigIdentities_; // by id + 1
    QHash<QString, int> textIds_;
    QHash<QString, int> identityIndex_;
    int lastIdentity_ = -1;
    QString lastIdentityText_;
    // Parts of the address that gave lastIdentity_: the host, and the user
    // name, "/" and password as they follow one another in the address.
    bool lastHttps_ = false;
    QString lastHost_;
    QString lastLogin_;
    qsizetype lastUserSize_ = -1;
    QString scratch_;
    QSet<QString> seen_;
};

ItemKey invalidEntryItemKey(QStringView title, const std::optional<QString> &tvgId,
                            const std::optional<QString> &tvgName, QStringView address);

} // namespace torvel
