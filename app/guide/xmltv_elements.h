#pragma once
// The element level of the guide reader: one parsed channel or programme
// element becomes a record in the pass's collector; at the end of the
// programme pass the collected programmes are sorted, given stops, cleared of
// overlaps and cut to the window.
//
// Pending programmes are held compactly (UTF-8 texts in one buffer per guide
// channel, the channel id once), since a pass holds every wanted programme of
// a source until its end.

#include "frame/enum_table.h"
#include "guide/xmltv_events.h"
#include "guide/xmltv_records.h"

#include <QHash>
#include <QSet>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvel {

inline constexpr qsizetype kXmltvMaxChannels = 200000;
inline constexpr qsizetype kXmltvMaxPendingProgrammes = 4000000;

enum class XmltvTooLargeKind { channels, programmes };
TORVEL_ENUM_TABLE(XmltvTooLargeKind, {channels, u"channels"}, {programmes, u"programmes"});

// A guide file with more guide channels, or more wanted programmes, than one
// pass holds.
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
};

struct XmltvProgrammeResult::Stored {
    qint64 sourceId = 0;
    std::vector<PendingChannel> channels; // finished: kept programmes only
    std::vector<qsizetype> ends;          // running count of programmes per channel
};

// Pending programmes of pass 2 per guide channel.
class ProgrammeCollector {
public:
    explicit ProgrammeCollector(XmltvProgrammeFilter filter, qsizetype limit = kXmltvMaxPendingProgrammes);
    const XmltvProgrammeFilter &filter() const { return filter_; }
    bool allows(const QString &id) const { return allowed_.contains(id); }
    // The list of the channel whose attribute is written `written`, created
    // on first use; none when the id is unusable. Throws XmltvTooLarge when
    // the pass already holds the limit.
    PendingChannel *channelFor(QStringView written);
    qint32 nextSeq() { return seq_++; }
    qsizetype pendingCount() const { return qsizetype(seq_); }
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
    qsizetype limit_;
};

void readChannelElement(ChannelCollector &collector, const XmlEvents &events);
void readProgrammeElement(ProgrammeCollector &collector, const XmlEvents &events);
// Reads the collector once; it is left empty.
XmltvProgrammeResult finishProgrammes(ProgrammeCollector &collector, bool complete);

} // namespace torvel
