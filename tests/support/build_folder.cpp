/*
 * Hands out the build path that TORVEL_BINARY_DIR fixes at compile time.
 */
#include "support/build_folder.h"

namespace torvel::test {

QString buildFolder() { return QStringLiteral(TORVEL_BINARY_DIR); }

} // namespace torvel::test
