#include "data/search_dao.h"

namespace torvel {

namespace {

// The current generation's items of a section, with the variables: type,
// section, playlist id.
QString insertCurrentItems(Section section)
{
    switch (section) {
    case Section::live:
        return QStringLiteral(
            "INSERT INTO search_items (playlist_id, type, item_id, category_id, name_fold) SELECT c.playlist_id, ?, "
            "c.id, (SELECT MIN(cc.category_id) FROM channel_categories cc WHERE cc.channel_id = c.id AND cc.gen = "
            "c.gen), c.name_norm FROM channels c JOIN playlist_sections ps ON ps.playlist_id = c.playlist_id AND "
            "ps.section = ? WHERE c.playlist_id = ? AND c.gen = ps.cur_gen");
    case Section::movie:
        return QStringLiteral(
            "INSERT INTO search_items (playlist_id, type, item_id, category_id, name_fold) SELECT m.playlist_id, ?, "
            "m.id, m.category_id, m.name_norm FROM movies m JOIN playlist_sections ps ON ps.playlist_id = "
            "m.playlist_id AND ps.section = ? WHERE m.playlist_id = ? AND m.gen = ps.cur_gen");
    case Section::series: break;
    }
    return QStringLiteral(
        "INSERT INTO search_items (playlist_id, type, item_id, category_id, name_fold) SELECT sr.playlist_id, ?, "
        "sr.id, sr.category_id, sr.name_norm FROM series sr JOIN playlist_sections ps ON ps.playlist_id = "
        "sr.playlist_id AND ps.section = ? WHERE sr.playlist_id = ? AND sr.gen = ps.cur_gen");
}

} // namespace

qint64 SearchDao::rebuild(SqlConnection &c, qint64 playlistId, Section section)
{
    const QString type = storedText(section);
    return c.transaction([&](SqlConnection &t) {
        t.executeWrite(QStringLiteral("DELETE FROM search_items WHERE playlist_id = ? AND type = ?"),
                       {playlistId, type});
        t.executeWrite(insertCurrentItems(section), {type, type, playlistId});
        return t
            .scalar(QStringLiteral("SELECT COUNT(*) AS n FROM search_items WHERE playlist_id = ? AND type = ?"),
                    {playlistId, type})
            .toInt();
    });
}

void SearchDao::rebuildFts(SqlConnection &c)
{
    c.executeWrite(QStringLiteral("INSERT INTO search_fts(search_fts) VALUES ('rebuild')"));
}

QCoro::Task<qint64> SearchDao::rebuild(qint64 playlistId, Section section)
{
    auto task = db_.run([=](SqlConnection &c) { return rebuild(c, playlistId, section); });
    co_return co_await std::move(task);
}

QCoro::Task<void> SearchDao::rebuildFts()
{
    auto task = db_.run([](SqlConnection &c) { rebuildFts(c); });
    co_await std::move(task);
}

} // namespace torvel
