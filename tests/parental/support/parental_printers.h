#pragma once
// Readable GoogleTest output for the parental values.

#include "parental/pin_lockout.h"

#include <ostream>

namespace torvel {

inline void PrintTo(const PinCheckResult &r, std::ostream *os) { *os << toString(r).toStdString(); }
inline void PrintTo(const LockoutState &s, std::ostream *os) { *os << toString(s).toStdString(); }

} // namespace torvel
