#include "data/item_key.h"

#include <algorithm>

namespace torvel {

ItemKeyFormatError::ItemKeyFormatError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

ItemKey ItemKey::make(char prefix, QStringView identity)
{
    QString text(identity.size() + 2, Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(text.data());
    d[0] = char16_t(uchar(prefix));
    d[1] = u':';
    std::copy(identity.utf16(), identity.utf16() + identity.size(), d + 2);
    return ItemKey(std::move(text));
}

ItemKey parseItemKey(const QString &text)
{
    if (text.size() < 3 || text.at(1) != QLatin1Char(':'))
        throw ItemKeyFormatError(QStringLiteral("Invalid ItemKey: ") + text);
    const QStringView head = QStringView(text).left(2);
    for (const char *prefix : {"x:", "t:", "u:", "g:"}) {
        if (head == QLatin1String(prefix))
            return ItemKey(text);
    }
    throw ItemKeyFormatError(QStringLiteral("Invalid ItemKey prefix: ") + text);
}

std::optional<ItemKey> tryParseItemKey(const QString &text)
{
    try {
        return parseItemKey(text);
    } catch (const ItemKeyFormatError &) {
        return std::nullopt;
    }
}

} // namespace torvel
