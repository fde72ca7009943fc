#pragma once
// What an artwork shows: the picture of its address through the image
// cache, else its fallback (tried once, when it differs), else the
// placeholder; and how long its fades last. ArtworkImage.qml draws it.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class ArtworkController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY inputsChanged)
    Q_PROPERTY(QString fallbackUrl READ fallbackUrl WRITE setFallbackUrl NOTIFY inputsChanged)
    // QML knows no 64-bit integer type; playlist ids stay far below 2^31.
    Q_PROPERTY(int playlistId READ playlistId WRITE setPlaylistId NOTIFY inputsChanged)
    Q_PROPERTY(bool blurred READ blurred WRITE setBlurred NOTIFY inputsChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // The image source to show; empty while only the placeholder can be shown.
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)
    Q_PROPERTY(bool usingFallback READ usingFallback NOTIFY sourceChanged)
    // Nothing can be shown: the placeholder stays.
    Q_PROPERTY(bool failed READ failed NOTIFY sourceChanged)
    Q_PROPERTY(int fadeDuration READ fadeDuration NOTIFY reduceMotionChanged)
    // A number no other artwork has. The rounded frame's shader takes it
    // among its inputs: this Qt draws shader effects whose inputs are all
    // equal as one batch, with the first one's place in the texture atlas
    // for every picture of the batch.
    Q_PROPERTY(int serial READ serial CONSTANT)
public:
    static constexpr int kFadeMs = 200;

    explicit ArtworkController(QObject *parent = nullptr);

    QString url() const { return url_; }
    void setUrl(const QString &v) { setInput(url_, v); }
    QString fallbackUrl() const { return fallbackUrl_; }
    void setFallbackUrl(const QString &v) { setInput(fallbackUrl_, v); }
    qint64 playlistId() const { return playlistId_; }
    void setPlaylistId(qint64 v) { setInput(playlistId_, v); }
    bool blurred() const { return blurred_; }
    void setBlurred(bool v) { setInput(blurred_, v); }
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool v);

    QString source() const { return source_; }
    bool usingFallback() const { return usingFallback_; }
    bool failed() const { return failed_; }
    int fadeDuration() const { return reduceMotion_ ? 0 : kFadeMs; }
    int serial() const { return serial_; }

    // The image of the current source could not be loaded.
    Q_INVOKABLE void loadFailed();

signals:
    void inputsChanged();
    void reduceMotionChanged();
    void sourceChanged();

private:
    template <typename T>
    void setInput(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        emit inputsChanged();
        rebuild();
    }
    void rebuild();
    // Shows the address; false when it cannot be fetched at all.
    bool show(const QString &address, bool fallback);
    void showFallbackOrPlaceholder();
    void publish();

    const int serial_;
    QString url_;
    QString fallbackUrl_;
    qint64 playlistId_ = 0;
    bool blurred_ = false;
    bool reduceMotion_ = false;
    QString current_; // the address shown or tried
    QString source_;
    bool usingFallback_ = false;
    bool failed_ = true;
};

} // namespace torvel
