#pragma once
// The stable key of one catalog item: a one-letter prefix (x, t, u or g), a
// colon and the item's identity. Stored, sent and compared as its text.

#include <QHashFunctions>
#include <QString>

#include <optional>
#include <stdexcept>

namespace torvel {

// A text that is not a valid item key.
class ItemKeyFormatError : public std::runtime_error {
public:
    explicit ItemKeyFormatError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

class ItemKey {
public:
    // Builder of the playlist sources: prefix letter x, t, u or g and the
    // identity text. The caller guarantees a non-empty identity.
    static ItemKey make(char prefix, QStringView identity);

    const QString &text() const { return m_text; }
    QString toString() const { return m_text; }

    friend bool operator==(const ItemKey &a, const ItemKey &b) { return a.m_text == b.m_text; }
    friend bool operator!=(const ItemKey &a, const ItemKey &b) { return a.m_text != b.m_text; }

private:
    friend ItemKey parseItemKey(const QString &text);
    explicit ItemKey(QString text) : m_text(std::move(text)) {}
    QString m_text;
};

inline size_t qHash(const ItemKey &key, size_t seed = 0) noexcept { return qHash(key.text(), seed); }

// Fails with ItemKeyFormatError ("Invalid ItemKey: " or "Invalid ItemKey prefix: "
// followed by the text).
ItemKey parseItemKey(const QString &text);
// The same; a format error gives none.
std::optional<ItemKey> tryParseItemKey(const QString &text);

} // namespace torvel
