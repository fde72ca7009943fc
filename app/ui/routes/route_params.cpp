/*
 * Translates enumerations used as route parameters to their names and back. Each enumFromName
 * specialisation hands its list of values to firstNamed, which compares the text with the
 * valueName of one after another, so both directions share one spelling.
 */
#include "ui/routes/route_params.h"

#include <initializer_list>

namespace torvel {

QString valueName(PinPurpose v)
{
    switch (v) {
    case PinPurpose::openCategory: return QStringLiteral("openCategory");
    case PinPurpose::parentalSettings: return QStringLiteral("parentalSettings");
    case PinPurpose::changeLocks: return QStringLiteral("changeLocks");
    case PinPurpose::restoreBackup: return QStringLiteral("restoreBackup");
    case PinPurpose::disableParental: return QStringLiteral("disableParental");
    }
    // Reached by a value that has no case above.
    return {};
}

QString valueName(LanMode v)
{
    // Anything but addPlaylist is named "backup", so a third value would need its own case; the
    // two functions below work alike.
    return v == LanMode::addPlaylist ? QStringLiteral("addPlaylist") : QStringLiteral("backup");
}

QString valueName(LanBackupDirection v)
{
    return v == LanBackupDirection::export_ ? QStringLiteral("export") : QStringLiteral("import");
}

QString valueName(LegalDoc v) { return v == LegalDoc::privacy ? QStringLiteral("privacy") : QStringLiteral("terms"); }

namespace {
// The match is exact: "terms" gives LegalDoc::terms, "Terms" gives none. A value left out of the
// list cannot be read back.
template <typename E>
std::optional<E> firstNamed(const QString &text, std::initializer_list<E> values)
{
    for (E v : values)
        if (valueName(v) == text)
            return v;
    return std::nullopt;
}
} // namespace

template <>
std::optional<M3uSource> enumFromName(const QString &t)
{
    return firstNamed(t, {M3uSource::url, M3uSource::file});
}
template <>
std::optional<PinPurpose> enumFromName(const QString &t)
{
    return firstNamed(t, {PinPurpose::openCategory, PinPurpose::parentalSettings, PinPurpose::changeLocks,
                          PinPurpose::restoreBackup, PinPurpose::disableParental});
}
template <>
std::optional<LanMode> enumFromName(const QString &t)
{
    return firstNamed(t, {LanMode::addPlaylist, LanMode::backup});
}
template <>
std::optional<LanBackupDirection> enumFromName(const QString &t)
{
    return firstNamed(t, {LanBackupDirection::export_, LanBackupDirection::import});
}
template <>
std::optional<LegalDoc> enumFromName(const QString &t)
{
    return firstNamed(t, {LegalDoc::privacy, LegalDoc::terms});
}

} // namespace torvel
