/*
 * Picks the start of playback by fixed precedence: a forced start from the beginning, then the
 * caller's position, then the saved one as the resume mode allows, else the beginning.
 */
#include "player/resume_decision.h"

#include "data/value_support.h"

namespace torvel {

QString ResumeStartAt::toString() const
{
    return QStringLiteral("ResumeStartAt(") + durationText(position) + QLatin1Char(')');
}

QString ResumeAsk::toString() const { return QStringLiteral("ResumeAsk(") + durationText(position) + QLatin1Char(')'); }

ResumeDecision decideResume(bool fromStart, ResumeMode mode, std::optional<Duration> start,
                            std::optional<Duration> saved, std::optional<Duration> duration)
{
    if (fromStart)
        return ResumeStartAt{};
    // Wins over the saved position and the mode; a negative position becomes 0.
    if (start)
        return ResumeStartAt{start->count() >= 0 ? *start : Duration(0)};
    if (saved && *saved > kResumeMinimum) {
        // Without a known duration the finished test is skipped. With 100 minutes, a saved 95
        // starts over (9500 >= 9500), while 94 goes on to the mode.
        if (duration && duration->count() > 0) {
            // 95 % without rounding: saved * 100 >= duration * 95.
            if (*saved >= *duration || saved->count() * 100 >= duration->count() * 95)
                return ResumeStartAt{};
        }
        switch (mode) {
        case ResumeMode::ask: return ResumeAsk{*saved};
        case ResumeMode::always: return ResumeStartAt{*saved};
        case ResumeMode::never: break;
        }
    }
    return ResumeStartAt{};
}

} // namespace torvel
