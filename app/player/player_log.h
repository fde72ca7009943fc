#pragma once
// Log output of the playback engine. Every line and every failure text is
// redacted first: stream addresses carry credentials. Besides the pattern
// rules, the user name and password of the playlist whose media plays are
// masked wherever they occur (an mpv error that quotes the address, a path
// segment the patterns do not know, a hook's failure).

#include <QString>
#include <QStringList>

#include <memory>

namespace torvel {

// The pattern rules, then every secret of every living scope.
QString redactPlayerText(const QString &text);
// Writes the line, redacted as above, to the application's log.
void writePlayerLog(const QString &line);

// The secrets of one playlist's playback. While a scope lives, every text of
// redactPlayerText and writePlayerLog is masked with its secrets, as given
// and percent-encoded (as path segments and as form values); scopes may
// overlap, and a text is masked with the secrets of them all. Safe to make,
// use and drop on any thread.
class PlaybackSecretScope {
public:
    explicit PlaybackSecretScope(QStringList secrets);
    ~PlaybackSecretScope();
    PlaybackSecretScope(const PlaybackSecretScope &) = delete;
    PlaybackSecretScope &operator=(const PlaybackSecretScope &) = delete;

    const QStringList &secrets() const { return secrets_; }

private:
    QStringList secrets_;
};

} // namespace torvel
