#pragma once
// The M3U line parser: playlist bytes in, one M3uEntry per address line out,
// plus the playlist's header and a summary of counts. Two forms over one
// core: chunk-fed (feed/finish) and an asynchronous stream (entries()).

#include "data/item_key.h"
#include "frame/async/ready_step.h"
#include "sources/m3u_classify.h"
#include "sources/m3u_line_texts.h"
#include "sources/m3u_text.h"
#include "sources/m3u_util.h"

#include <QCoroAsyncGenerator>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

namespace torvel {

using M3uTextMap = m3u::TextMap;

// unsupportedScheme: a playlist read from a link may only name network
// streams the player opens (playableNetworkSchemes), never a local file or a
// player-internal protocol. controlCharacter: the address holds a control
// character (C0, DEL or C1), which the player would take for its end or a
// command.
enum class M3uInvalidReason {
    relativeUrlInLocalFile,
    relativeUrlWithoutBase,
    unresolvableUrl,
    unsupportedScheme,
    controlCharacter
};
TORVEL_ENUM_TABLE(M3uInvalidReason, {relativeUrlInLocalFile, u"relativeUrlInLocalFile"},
                  {relativeUrlWithoutBase, u"relativeUrlWithoutBase"}, {unresolvableUrl, u"unresolvableUrl"},
                  {unsupportedScheme, u"unsupportedScheme"}, {controlCharacter, u"controlCharacter"});
inline QString m3uInvalidReasonName(M3uInvalidReason reason) { return enumText(reason); }
// "M3uInvalidReason.unresolvableUrl"
inline QString toString(M3uInvalidReason reason) { return qualifiedEnumText(reason); }

enum class M3uRejectReason { notPlaylist, zip, nestedGzip, hlsMediaPlaylist };
TORVEL_ENUM_TABLE(M3uRejectReason, {notPlaylist, u"notPlaylist"}, {zip, u"zip"}, {nestedGzip, u"nestedGzip"},
                  {hlsMediaPlaylist, u"hlsMediaPlaylist"});
inline QString m3uRejectReasonName(M3uRejectReason reason) { return enumText(reason); }
// "M3uRejectReason.notPlaylist"
inline QString toString(M3uRejectReason reason) { return qualifiedEnumText(reason); }

// The document is not a playlist this reader accepts; ends the parse.
class M3uRejected : public std::runtime_error {
public:
    explicit M3uRejected(M3uRejectReason reason);
    M3uRejectReason reason() const { return reason_; }
    QString toString() const; // "M3uRejected(notPlaylist)"

private:
    M3uRejectReason reason_;
};

struct M3uParseOptions {
    std::optional<QString> baseUrl; // the playlist link; relative addresses resolve against it
    bool isLocalFile = false;       // a stored file: relative addresses are invalid
    std::optional<QString> userAgent;
    std::optional<TextEncoding> forcedEncoding; // none: detect
};

// The key of an entry under construction.
const ItemKey &placeholderKey();

struct M3uEntry {
    // Provided, so that a new entry is not zeroed whole before its members
    // are set.
    M3uEntry() {}

    qint64 index = 0;
    ItemKey key = placeholderKey();
    MediaKind kind = MediaKind::live;
    QString name;
    QString url;
    std::optional<QString> tvgId;
    std::optional<QString> tvgName;
    std::optional<QString> logo;
    std::optional<int> number;
    QStringList groups;
    M3uTextMap headers;
    M3uTextMap kodiProps;
    M3uTextMap attributes;
    bool drm = false;
    bool radio = false;
    std::optional<int> tvgShiftMinutes;
    std::optional<M3uEpisodeInfo> episode;
    bool repeat = false;
    std::optional<M3uInvalidReason> invalid;

    // M3uEntry(#3 live x:12 "News" repeat invalid:unresolvableUrl)
    QString toString() const;
    friend bool operator==(const M3uEntry &, const M3uEntry &) = default;
};

struct M3uHeader {
    QStringList epgUrls;
    std::optional<int> tvgShiftMinutes;
    M3uTextMap attributes;
    bool isVod = false;
    friend bool operator==(const M3uHeader &, const M3uHeader &) = default;
};

struct M3uParseSummary {
    bool complete = false;
    qint64 entries = 0;
    qint64 live = 0;
    qint64 movies = 0;
    qint64 episodes = 0;
    friend bool operator==(const M3uParseSummary &, const M3uParseSummary &) = default;
};

struct M3uExtInf {
    M3uTextMap attributes;
    QString title;
    // Where in `attributes` the scan put the names an entry reads, by their
    // place among the common names: one past the item's place, 0 where absent.
    std::array<int, m3u::commonName::kEntryRead> entryNamePlaces{};
};

// `recent`, when given, lets values repeated from the entry before share its copies.
M3uExtInf parseExtInf(QStringView rest, m3u::RecentAttributeValues *recent = nullptr);
// Hours ("+1,5", "-2") to minutes; none when not a number or beyond 24 h.
std::optional<int> parseTvgShift(std::optional<QStringView> text);
// A display name from an address: its last path part without extension.
QString entryNameFromUrl(QStringView address);

// The #EXTINF attributes an entry reads, found in one pass; null where absent.
struct M3uEntryAttributes {
    const QString *tvgId = nullptr;
    const QString *tvgName = nullptr;
    const QString *group = nullptr; // group-title
    const QString *logo = nullptr;
    const QString *chno = nullptr;
    const QString *shift = nullptr;
    const QString *radio = nullptr;
    const QString *realtime = nullptr;
};
M3uEntryAttributes findEntryAttributes(const M3uTextMap &attributes);
// The same from the places the scan of an #EXTINF line noted.
inline M3uEntryAttributes entryAttributesOf(const M3uExtInf &ext)
{
    const auto at = [&ext](int common) -> const QString * {
        const int place = ext.entryNamePlaces[size_t(common)];
        return place == 0 ? nullptr : &ext.attributes.items()[size_t(place - 1)].second;
    };
    namespace name = m3u::commonName;
    return {at(name::tvgId),   at(name::tvgName),  at(name::groupTitle), at(name::tvgLogo),
            at(name::tvgChno), at(name::tvgShift), at(name::radio),      at(name::realtime)};
}

// unsupportedScheme for an address that names no network stream, in a
// playlist read from a link; a stored file may name any.
std::optional<M3uInvalidReason> checkEntryScheme(QStringView address, bool isLocalFile);

// The kind of an entry from its address, name, radio mark and VOD hint. An
// address that is a movie only by its file type is an episode when the name
// has episode numbers.
struct M3uEntryClass {
    MediaKind kind = MediaKind::live;
    std::optional<M3uEpisodeName> episodeName; // episodes only; none when the name has no numbers
};
M3uEntryClass classifyEntry(QStringView address, QStringView name, bool radio, bool vodHint);
// The same with the address read already (readPlainAddress of `address`).
M3uEntryClass classifyEntry(QStringView address, const std::optional<M3uPlainAddress> &plain, QStringView name,
                            bool radio, bool vodHint);

// An episode's series and numbers. The series name is the one read from the
// entry's name, else the tvg-name, else the name itself; its key is split by
// the group text. `keys`, when given, reuses the name keys of texts met before.
M3uEpisodeInfo episodeInfoFor(const std::optional<M3uEpisodeName> &parsed, const std::optional<QString> &tvgName,
                              const QString &name, QStringView groupText, M3uNameKeyCache *keys = nullptr);

class M3uParser : private M3uTextSink {
public:
    explicit M3uParser(M3uParseOptions options = {});
    // The asynchronous form reads this byte source when entries() is iterated.
    explicit M3uParser(QCoro::AsyncGenerator<QByteArray> bytes, M3uParseOptions options = {});
    ~M3uParser() override;
    M3uParser(const M3uParser &) = delete;
    M3uParser &operator=(const M3uParser &) = delete;

    // Entry by entry: push() hands over a chunk (valid until nextEntry()
    // gives null), close() says the bytes have ended; each nextEntry() builds
    // the next entry and hands it over, valid (and free to move from) until
    // the next call; null once the bytes pushed so far are used up, and after
    // close() once the parse has ended. An entry is made only when the one
    // before it is done with, so that a parse holds one entry at a time.
    // Throws M3uRejected, EncodingRestart, M3uGzipError, once the entries
    // made before the error have been handed over; the parse has ended then.
    void push(QByteArrayView bytes);
    void close();
    M3uEntry *nextEntry();

    // A chunk at a time: all entries of the chunk (push, then every
    // nextEntry), and at the end those that remain (close, then every
    // nextEntry). On an error `out` keeps those made before it.
    void feed(QByteArrayView bytes, std::vector<M3uEntry> &out);
    void finish(std::vector<M3uEntry> &out);

    // Asynchronous form (call once). Destroying the stream early ends the
    // parse as cancelled. Errors of the byte source pass through unchanged.
    // Entries that are ready at once are handed over in a loop: the stack
    // stays as deep for the last entry as for the first in every build.
    ReadyGenerator<M3uEntry> entries();

    // Set at the first #EXTINF or address line, or at the end of the parse.
    const std::optional<M3uHeader> &header() const { return header_; }
    // Set once when the parse ends; complete only after a normal end.
    const std::optional<M3uParseSummary> &summary() const { return summary_; }
    bool ended() const { return ended_; }

    // Line level: one line as the splitter delivers it.
    std::optional<M3uEntry> addLine(QStringView line);

private:
    void text(QStringView chunk) override;
    void overwriting() override;
    void takeAll(std::vector<M3uEntry> &out);
    QCoro::AsyncGenerator<M3uEntry> generateEntries();
    void handleDirective(QStringView line);
    bool addLineInto(QStringView line, std::vector<M3uEntry> &out);
    bool addUrlLineInto(QStringView line, std::vector<M3uEntry> &out);
    // The steps of an address line, in the order of their rules.
    std::optional<M3uInvalidReason> resolveAddress(QString &address);
    static void setNames(M3uEntry &e, QString &&title, const M3uEntryAttributes &a);
    QStringView setGroups(M3uEntry &e, const QString *groupTitleAttribute, QString &trimmedStore);
    void groupsOf(const QString &text, QStringList &groups);
    void setHeaders(M3uEntry &e, const M3uTextMap &vlcHeaders, const M3uTextMap &pipeHeaders) const;
    // addressKind: the kind the address's form gives (M3uStreamAddress::kind).
    M3uEntryClass classify(M3uEntry &e, const std::optional<M3uPlainAddress> &plain,
                           std::optional<MediaKind> addressKind, const M3uEntryAttributes &a, bool tagVod) const;
    // streamAddress: read from the address of a valid entry, null for an invalid one.
    // `texts` takes the key's text when it has room.
    void assignKey(M3uEntry &e, const QString &title, const M3uStreamAddress *streamAddress, m3u::LineTexts &texts);
    void count(M3uEntry &e);
    void setDetails(M3uEntry &e, const M3uEntryAttributes &a, M3uTextMap &&kodiProps);
    void buildHeader();
    const std::optional<QUrl> &baseUri();
    std::optional<QString> resolveEntryUrl(QStringView reference);
    void endParse(bool complete);
    // Runs a step of the decoder; an error ends the parse.
    template <typename Fn>
    void guardParse(Fn &&fn);
    void handleSplitLine(QStringView line, std::vector<M3uEntry> &out);

    struct PendingTags {
        std::optional<M3uExtInf> extInf;
        // The copies of the #EXTINF line's texts, with room after them for
        // the address and the key of its entry.
        m3u::LineTexts texts;
        M3uTextMap vlcHeaders;
        M3uTextMap kodiProps;
        bool isVod = false;
        void clear()
        {
            extInf.reset();
            texts.reset(0);
            vlcHeaders.clear();
            kodiProps.clear();
            isVod = false;
        }
    };

    M3uParseOptions options_;
    QString userAgent_; // cleaned
    std::optional<QCoro::AsyncGenerator<QByteArray>> source_;
    M3uTextDecoder decoder_;
    M3uLineSplitter splitter_;
    // Entries made ahead: those of a piece of text whose buffer the decoder
    // reused within one step, or made before an error.
    std::vector<M3uEntry> queued_;
    size_t queuedTaken_ = 0;
    std::vector<M3uEntry> current_; // the entry nextEntry() handed over
    // The attribute list of the entry handed over before, emptied, for the
    // next #EXTINF line to fill: its memory is taken again.
    M3uTextMap spareAttributes_;
    // The units an #EXTINF line's block keeps for the address and the key
    // after its texts: those of the entry before, with some slack.
    qsizetype tailRoom_ = 0;
    std::exception_ptr failure_; // thrown once queued_ is handed over
    bool closing_ = false;
    bool decoderFinished_ = false;

    M3uTextMap headerAttributes_;
    bool headerVod_ = false;
    std::optional<M3uHeader> header_;
    bool seenNonEmpty_ = false;
    bool tagSeen_ = false;
    PendingTags pending_;
    std::optional<QString> group_;
    m3u::RecentAttributeValues recentValues_;
    m3u::RecentTexts recentGroupTexts_;
    QStringList recentGroups_[m3u::RecentTexts::kKept]; // the groups of each kept text
    // One per section, each at the index of the kind that belongs to it
    // (episode → series): entries are placed by their kind.
    M3uKeyRegistry registries_[3];
    M3uNameKeyCache nameKeys_;
    bool baseComputed_ = false;
    std::optional<QUrl> base_;
    M3uParseSummary counts_;
    std::optional<M3uParseSummary> summary_;
    bool ended_ = false;
};

} // namespace torvel
