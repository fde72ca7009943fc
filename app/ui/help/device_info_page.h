#pragma once
// The device information page ("/help/device"): how this installation keeps
// playlist passwords, then eight facts of the device, the system and the
// app. It only reads: the device profile and form factor, the credential
// store's "fallback in use" (once per page) and the app's version label,
// which may arrive after the first frame.

#include "frame/device_profile.h"
#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n_bridge.h" // screen_page.h needs L10nTexts complete
#include "ui/kit/screen_page.h"
#include "ui/kit/theme.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace torvel {

class AppVersionLabel;
class L10nTexts;

// The page's fixed texts, one value per language.
class DeviceInfoTexts {
    Q_GADGET
    QML_VALUE_TYPE(deviceInfoTexts)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString cardCaption MEMBER cardCaption CONSTANT)
public:
    QString title;
    QString subtitle;
    QString cardCaption;
    bool operator==(const DeviceInfoTexts &) const = default;
    static DeviceInfoTexts make(const AppLocalizations &l10n);
    static const DeviceInfoTexts &of(const L10nTexts *texts);
};

// The login storage card as QML draws it.
class DeviceLoginCard {
    Q_GADGET
    QML_VALUE_TYPE(deviceLoginCard)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(QString explanation MEMBER explanation CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString iconColor MEMBER iconColor CONSTANT)
    Q_PROPERTY(QString gradientFrom MEMBER gradientFrom CONSTANT)
    Q_PROPERTY(QString gradientTo MEMBER gradientTo CONSTANT)
    // Empty: no pill.
    Q_PROPERTY(QString pill MEMBER pill CONSTANT)
public:
    QString status;
    QString explanation;
    QString icon;
    QString iconColor;
    QString gradientFrom;
    QString gradientTo;
    QString pill;
    bool operator==(const DeviceLoginCard &) const = default;
};

// One tile of the facts' grid.
class DeviceInfoTile {
    Q_GADGET
    QML_VALUE_TYPE(deviceInfoTile)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString value MEMBER value CONSTANT)
    // Empty: no badge.
    Q_PROPERTY(QString badge MEMBER badge CONSTANT)
    // The value keeps its order left to right in every language.
    Q_PROPERTY(bool ltr MEMBER ltr CONSTANT)
public:
    QString key;
    QString icon;
    QString label;
    QString value;
    QString badge;
    bool ltr = false;
    bool operator==(const DeviceInfoTile &) const = default;
};

class DeviceInfoPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::DeviceInfoTexts labels READ labels NOTIFY textsChanged)
    Q_PROPERTY(bool tv READ tv NOTIFY changed)
    Q_PROPERTY(torvel::DeviceLoginCard card READ card NOTIFY changed)
    // DeviceInfoTile values, in order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit DeviceInfoPage(QObject *parent = nullptr);
    ~DeviceInfoPage() override;

    DeviceInfoTexts labels() const { return DeviceInfoTexts::of(texts()); }
    bool tv() const { return tv_; }
    DeviceLoginCard card() const;
    QVariantList rows() const;

    // The card's background: the two accents over `surface` at 18 % and
    // 12 %, from the top-left corner to the bottom-right one.
    Q_INVOKABLE static torvel::ThemeGradient cardGradient(const QColor &surface, const QColor &from, const QColor &to);
    // A tile's width in a grid of that width.
    Q_INVOKABLE static qreal tileWidth(qreal gridWidth);

signals:
    void changed();

protected:
    void start() override;
    void languageChanged() override { emit changed(); }

private:
    std::unique_ptr<DeviceProfile> profile_;
    FormFactor formFactor_ = FormFactor::desktop;
    bool tv_ = false;
    std::optional<bool> fallbackInUse_;
    std::shared_ptr<AppVersionLabel> version_;
};

} // namespace torvel
