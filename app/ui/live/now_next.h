#pragma once
// Now/next of live channels: the placement of the window of rows read
// together, the controller's cache of focused channels, and the loader that
// reads the focused channel once the focus rests. The pick from a channel's
// programmes is the guide's pickNowNext.

#include "data/catalog_values.h"
#include "frame/async/screen_scope.h"
#include "frame/clock.h"
#include "guide/programme_reads.h"
#include "ui/focus/key_timer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

// The window of rows whose now/next is read together.
struct NowNextRows {
    static constexpr int size = 200;
    static constexpr int keepFrom = 50; // the selection may move within
    static constexpr int keepTo = 150;  // rows keepFrom..keepTo-1 of the window
};
// The first row of the window for `count` rows and the selected row
// `selected` (0 when nothing is selected). When `force` is false and a window
// starting at `currentStart` exists, none means "leave it where it is".
std::optional<int> guideWindowStart(int count, int selected, std::optional<int> currentStart, bool force);

// Now/next of recently focused channels, in insertion order, at most 256.
class NowNextCache {
public:
    static constexpr int capacity = 256;
    // False (and nothing changes) when `key` already holds an equal value;
    // else the key moves to the newest place, the oldest leaving first.
    bool put(const QString &key, const NowNext &value);
    const NowNext *find(const QString &key) const;
    int size() const { return int(order_.size()); }
    bool contains(const QString &key) const { return values_.contains(key); }
    // The keys, oldest first.
    const QList<QString> &keys() const { return order_; }

private:
    QList<QString> order_;
    QHash<QString, NowNext> values_;
};

enum class FocusedEpgStatus { idle, loading, ready, unavailable };
enum class EpgOrigin { shortEpg, xmltv };

struct FocusedEpg {
    std::optional<qint64> playlistId;
    std::optional<QString> channelKey;
    FocusedEpgStatus status = FocusedEpgStatus::idle;
    std::optional<NowNext> nowNext;
    std::optional<EpgOrigin> origin;
    bool operator==(const FocusedEpg &) const = default;
};

// One read of a channel's now/next (the guide, then a provider's short EPG).
struct NowNextResult {
    FocusedEpgStatus status = FocusedEpgStatus::unavailable; // ready or unavailable
    std::optional<NowNext> nowNext;
    std::optional<EpgOrigin> origin;
};

class NowNextSource {
public:
    virtual ~NowNextSource() = default;
    // Never fails: a failed read is `unavailable`.
    virtual QCoro::Task<NowNextResult> read(qint64 playlistId, Channel channel) = 0;
    // Stops a read still running (its result is dropped anyway).
    virtual void cancelRead() {}
};

// Reads the focused channel 300 ms after the focus rests on it; every
// result of a superseded request is dropped by its generation.
class NowNextLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int debounceMs = 300;

    NowNextLoader(std::shared_ptr<NowNextSource> source, KeyTimerFactory timers, QObject *parent = nullptr);
    ~NowNextLoader() override;

    const FocusedEpg &value() const { return value_; }
    void select(qint64 playlistId, const Channel &channel);
    void cancel();
    // Cancels and publishes the idle value (the live screen closed).
    void reset();
    void dispose();

signals:
    void valueChanged();

private:
    QCoro::Task<> load(qint64 playlistId, Channel channel, quint64 generation);
    void publish(FocusedEpg value);

    std::shared_ptr<NowNextSource> source_;
    KeyTimerFactory timers_;
    std::unique_ptr<KeyTimer> debounce_;
    FocusedEpg value_;
    // A superseded read's generation is no longer current; disposing ends them all.
    ScreenScope scope_;
};

} // namespace torvel
