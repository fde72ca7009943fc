#pragma once
// The element level of the guide reader: one parsed channel or programme
// element becomes a record in the pass's collector; at the end of the
// programme pass the collected programmes are sorted, given stops, cleared of
// overlaps and cut to the window.
//
// Pending programmes are held compactly (UTF-8 texts in one buffer per guide
// channel, the channel id once), since a pass holds every wanted programme of
// a source until its end. Programmes that cannot reach the kept window are
// not held: per channel only the few that still shape the finished window
// (the last one ending before it, the first ones starting after it) stand in
// for them, so memory follows what is kept, not the size of the file.

#include "frame/enum_table.h"
#include "guide/xmltv_events.h"
#include "guide/xmltv_records.h"

#include <QHash>
#include <QSet>

#include <deque>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvel {

inline constexpr qsizetype kXmltvMaxChannels = 200000;
inline constexpr qsizetype kXmltvMaxPendingProgrammes = 4000000;
inline constexpr qint64 kXmltvMaxPendingTextBytes = 1073741824;

enum class XmltvTooLargeKind { channels, programmes, texts };
TORVEL_ENUM_TABLE(XmltvTooLargeKind, {channels, u"channels"}, {programmes, u"programmes"}, {texts, u"texts"});

// A guide file with more guide channels, or more wanted programmes or their
// texts inside the kept window, than one pass holds.
class XmltvTooLarge : public std::runtime_error {
public:
    explicit XmltvTooLarge(XmltvTooLargeKind kind);
    XmltvTooLargeKind kind() const { return kind_; }
    QString toString() const; // "XmltvTooLarge(programmes)"

private:
    XmltvTooLargeKind kind_;
};

// Guide channels of pass 1 by id, in the order first read.
class ChannelCollector {
public:
    explicit ChannelCollector(qsizetype limit = kXmltvMaxChannels) : limit_(limit) {}
    bool contains(const QString &id) const { return ids_.contains(id); }
    // Throws XmltvTooLarge past the limit.
    void add(XmltvChannel channel);
    const QList<XmltvChannel> &channels() const { return channels_; }

private:
    QList<XmltvChannel> channels_;
    QSet<QString> ids_;
    qsizetype limit_;
};

// One programme as read, before finishing: times in microseconds, texts as
// UTF-8 in the channel's buffer (lengths + 1 as varints, 0 for none).
struct PendingProgramme {
    qint64 start = 0;
    qint64 stop = 0;
    bool hasStop = false;
    qint32 seq = 0;
    qint32 season = -1; // -1: none
    qint32 episode = -1;
    qint64 texts = 0; // offset in the channel's buffer
};

struct PendingChannel {
    QString id;
    std::vector<PendingProgramme> programmes;
    std::string texts;
    // Not held, but they decide what the finished window holds (their texts
    // are never read): the latest-starting programme that ends before the
    // window, after which nothing earlier can reach it, and the first
    // programme starting after the window, of any length and of some length,
    // which may end or cut short a programme inside it.
    std::optional<PendingProgramme> endedBefore;
    std::optional<PendingProgramme> firstAfter;
    std::optional<PendingProgramme> firstLongAfter;
    // A programme with the start of a held one replaces it (finishing keeps
    // the later one of equal starts): the latest start held, and, once a
    // programme came out of order, the held programmes by start.
    qint64 latestStart = std::numeric_limits<qint64>::min();
    std::unique_ptr<QHash<qint64, qint32>> byStart;
    qint64 deadTextBytes = 0; // of replaced programmes, until the texts are compacted
};

// The kept window of a filter in stored microseconds: [start, end).
struct XmltvKeptWindow {
    qint64 start = 0;
    qint64 end = 0;
};
XmltvKeptWindow keptWindowOf(const XmltvProgrammeFilter &filter);

struct XmltvProgrammeResult::Stored {
    qint64 sourceId = 0;
    qsizetype found = 0;
    qsizetype readable = 0;
    std::vector<PendingChannel> channels; // finished: kept programmes only
    std::vector<qsizetype> ends;          // running count of programmes per channel
};

// Pending programmes of pass 2 per guide channel.
class ProgrammeCollector {
public:
    explicit ProgrammeCollector(XmltvProgrammeFilter filter, qsizetype limit = kXmltvMaxPendingProgrammes,
                                qint64 textLimit = kXmltvMaxPendingTextBytes);
    const XmltvProgrammeFilter &filter() const { return filter_; }
    bool allows(const QString &id) const { return allowed_.contains(id); }
    // The list of the channel whose attribute is written `written`, created
    // on first use; none when the id is unusable.
    PendingChannel *channelFor(QStringView written);
    qint32 nextSeq() { return seq_++; }
    // A programme element of a wanted channel was met; it could be read.
    void found() { ++found_; }
    void readable() { ++readable_; }
    qsizetype foundCount() const { return found_; }
    qsizetype readableCount() const { return readable_; }
    // Where `p` is to be held in `channel`: the place of the held programme
    // with its start, which it replaces (repeats collapse as finishing
    // collapses them), or the end of the list; none when it is not held (it
    // cannot reach the window, and is noted as a stand-in where it is one,
    // or it is empty and a programme with its start is held). Throws
    // XmltvTooLarge when a new place would pass the limit of programmes.
    std::optional<size_t> hold(PendingChannel &channel, const PendingProgramme &p);
    // Puts `p`, whose texts were just stored, at that place; throws
    // XmltvTooLarge when the texts held pass their limit.
    void keep(PendingChannel &channel, size_t place, const PendingProgramme &p);
    // Programmes held now.
    qsizetype pendingCount() const { return held_; }
    // The channels in order of first use; finishing takes them.
    std::deque<PendingChannel> &channels() { return channels_; }

private:
    XmltvProgrammeFilter filter_;
    QSet<QString> allowed_;
    std::deque<PendingChannel> channels_; // stable addresses
    QHash<QString, PendingChannel *> byId_;
    // Programmes come grouped by channel: the last attribute as written.
    QString lastWritten_;
    PendingChannel *last_ = nullptr;
    qint32 seq_ = 0;
    qsizetype held_ = 0;
    qsizetype found_ = 0;
    qsizetype readable_ = 0;
    qint64 textBytes_ = 0;
    qsizetype limit_;
    qint64 textLimit_;
    XmltvKeptWindow window_;
};

void readChannelElement(ChannelCollector &collector, const XmlEvents &events);
void readProgrammeElement(ProgrammeCollector &collector, const XmlEvents &events);
// Reads the collector once; it is left empty.
XmltvProgrammeResult finishProgrammes(ProgrammeCollector &collector, bool complete);

} // namespace torvel
