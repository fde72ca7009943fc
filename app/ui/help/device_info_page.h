#pragma once
// The device information page ("/help/device"): how this installation keeps
// playlist passwords, then eight facts of the device, the system and the
// app. It only reads: the device profile and form factor, the credential
// store's "fallback in use" (once per page) and the app's version label,
// which may arrive after the first frame.

#include "frame/async/screen_scope.h"
#include "frame/device_profile.h"
#include "ui/kit/theme.h"

#include <QColor>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace torvel {

class AppVersionLabel;
class L10nTexts;
class ProviderContainer;

class DeviceInfoPage : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The language of the texts; the page follows it.
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY changed)
    Q_PROPERTY(bool tv READ tv NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // The login storage card: "unchecked", "fallback" or "protected".
    Q_PROPERTY(QString cardKind READ cardKind NOTIFY changed)
    Q_PROPERTY(QString cardCaption READ cardCaption NOTIFY changed)
    Q_PROPERTY(QString cardStatus READ cardStatus NOTIFY changed)
    Q_PROPERTY(QString cardExplanation READ cardExplanation NOTIFY changed)
    Q_PROPERTY(QString cardIcon READ cardIcon NOTIFY changed)
    Q_PROPERTY(QString cardIconColor READ cardIconColor NOTIFY changed)
    Q_PROPERTY(QString cardGradientFrom READ cardGradientFrom NOTIFY changed)
    Q_PROPERTY(QString cardGradientTo READ cardGradientTo NOTIFY changed)
    Q_PROPERTY(QString cardPill READ cardPill NOTIFY changed)
    // The facts, each a map of key, icon, label, value and badge.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit DeviceInfoPage(QObject *parent = nullptr);
    ~DeviceInfoPage() override;

    void classBegin() override {}
    void componentComplete() override;

    L10nTexts *texts() const { return texts_; }
    void setTexts(L10nTexts *texts);
    bool tv() const { return tv_; }
    QString title() const;
    QString subtitle() const;
    QString cardKind() const;
    QString cardCaption() const;
    QString cardStatus() const;
    QString cardExplanation() const;
    QString cardIcon() const;
    QString cardIconColor() const;
    QString cardGradientFrom() const;
    QString cardGradientTo() const;
    QString cardPill() const;
    QVariantList rows() const;

    // The card's background: the two accents over `surface` at 18 % and
    // 12 %, from the top-left corner to the bottom-right one.
    Q_INVOKABLE static torvel::ThemeGradient cardGradient(const QColor &surface, const QColor &from, const QColor &to);
    // A tile's width in a grid of that width.
    Q_INVOKABLE static qreal tileWidth(qreal gridWidth);

signals:
    void changed();

private:
    ProviderContainer *container_ = nullptr;
    L10nTexts *texts_ = nullptr;
    std::unique_ptr<DeviceProfile> profile_;
    FormFactor formFactor_ = FormFactor::desktop;
    bool tv_ = false;
    std::optional<bool> fallbackInUse_;
    std::shared_ptr<AppVersionLabel> version_;
    ScreenScope scope_;
};

} // namespace torvel
