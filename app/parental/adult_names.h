#pragma once
// Whether a category name looks like adult content: whole words and
// two-word phrases of fixed lists in several languages, compared after name
// folding (case, accents and Arabic letter variants ignored). "adult"
// directly followed by "swim" does not count.

#include <QStringView>

namespace torvel {

bool isAdultCategoryName(QStringView name);

} // namespace torvel
