#pragma once
// Where playback of an item starts: at the beginning, at a position the
// caller asked for, at the saved position of an earlier viewing, or after
// the user has answered whether to resume.

#include "player/player_types.h"

#include <optional>
#include <variant>

namespace torvel {

struct ResumeStartAt {
    Duration position{0};
    bool operator==(const ResumeStartAt &) const = default;
    QString toString() const; // "ResumeStartAt(0:00:31.000000)"
};
inline size_t qHash(const ResumeStartAt &v, size_t seed = 0) { return value::hashFields(seed, v.position); }

// The saved position offered to the user.
struct ResumeAsk {
    Duration position{0};
    bool operator==(const ResumeAsk &) const = default;
    QString toString() const;
};
inline size_t qHash(const ResumeAsk &v, size_t seed = 0) { return value::hashFields(seed, v.position); }

using ResumeDecision = std::variant<ResumeStartAt, ResumeAsk>;

// A saved position counts only beyond 30 s, and not from 95 % of the
// duration on (the item counts as finished there).
inline constexpr Duration kResumeMinimum = std::chrono::seconds(30);

ResumeDecision decideResume(bool fromStart, ResumeMode mode, std::optional<Duration> start,
                            std::optional<Duration> saved, std::optional<Duration> duration);

} // namespace torvel
