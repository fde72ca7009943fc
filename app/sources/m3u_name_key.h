#pragma once
// Name folding and the name key used inside the M3U reader's "t:" and "g:"
// item keys (folded, decorations removed, letters and digits only).

#include <QString>
#include <QStringView>

namespace torvel::m3u {

// Lower case, combining marks and Arabic marks dropped, accented Latin letters
// and Arabic letter and digit variants mapped.
QString foldName(QStringView text);

// foldName, then bracketed and parenthesised groups, a short leading code
// ("fr: ", "uk | ", "ar - "), quality words (hd, fhd, 4k, hevc, ...) and every
// character that is not a letter or a digit removed.
QString nameKey(QStringView text);

} // namespace torvel::m3u
