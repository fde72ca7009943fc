#pragma once
// The user's order and hidden flags of a section's categories. They live in
// the categories rows, which every refresh carries on, so they survive
// refreshes. The operations run one after another, each seeing the result of
// the one before; a failed one (its error goes to its caller) never holds up
// the next.

#include "data/catalog_database.h"
#include "data/catalog_values.h"
#include "frame/async/serial_gate.h"

#include <QCoroTask>

namespace torvel {

class SettingsStore;

enum class CategoryMove { up, down, top, bottom };

// The ids with `id` moved (a new list; duplicates keep their first place,
// dropped in one pass). An unknown id, or a move past either end, gives the
// list without duplicates and otherwise unchanged.
QList<qint64> applyCategoryMove(const QList<qint64> &ids, qint64 id, CategoryMove move);

class CategoryPreferences {
public:
    CategoryPreferences(CatalogDatabase &db, SettingsStore &settings) : db_(db), settings_(settings) {}
    // True when the order changed.
    QCoro::Task<bool> moveCategory(qint64 playlistId, Section section, qint64 categoryId, CategoryMove move);
    // Showing a live category again marks the guide stale.
    QCoro::Task<void> setHidden(Category category, bool hidden);
    // Back to the provider's order (ties by id); hidden flags and locks stay.
    QCoro::Task<void> resetToProviderOrder(qint64 playlistId, Section section);
    // Writes a whole order the screen already shows (a move made with the
    // keys, placed once): these ids first, then every other row as before.
    QCoro::Task<void> saveOrder(qint64 playlistId, Section section, QList<qint64> ids);

private:
    CatalogDatabase &db_;
    SettingsStore &settings_;
    SerialGate gate_;
};

} // namespace torvel
