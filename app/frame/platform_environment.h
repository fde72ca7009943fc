#pragma once
// What the platform tells the screens besides the device profile: its
// language, the padding it reserves around the window and whether it asks
// for no animations. Tests override it in the container.

#include "frame/device_profile.h"
#include "frame/provider_container.h"

#include <QMarginsF>
#include <QString>

#include <functional>
#include <optional>

namespace torvel {

class PlatformEnvironment {
public:
    virtual ~PlatformEnvironment() = default;
    // The platform's locale tag ("fr_CA.UTF-8"), read afresh at each call
    // from LC_ALL, LC_MESSAGES and LANG in that order; "C" when none is set.
    virtual QString systemLocaleTag() const;
    // The padding the platform reports around the window, in logical pixels
    // (none on a desktop).
    virtual QMarginsF viewPadding() const { return {}; }
    // The platform's text scale: the primary screen's logical dots per inch
    // over 96; 1 without a screen. Qt 6 hands the desktop's font resolution
    // (Xft.dpi, QT_FONT_DPI) and QT_SCALE_FACTOR to the window as its device
    // pixel ratio, which scales everything drawn, text included, so on xcb
    // this factor stays 1 and the larger text of a television multiplies
    // the desktop's own scale.
    virtual qreal textScaleFactor() const;
    // The platform asks to disable animations.
    virtual bool disableAnimations() const { return false; }

    // `changed` runs whenever the padding may have changed; one listener,
    // replaced by the next (an empty one removes it).
    void setChangeListener(std::function<void()> changed) { changed_ = std::move(changed); }

protected:
    void notifyChanged() const
    {
        if (changed_)
            changed_();
    }

private:
    std::function<void()> changed_;
};

const Provider<PlatformEnvironment> &platformEnvironmentProvider();

// The form factor named by TORVEL_FORM_FACTOR ("tv", "desktop", "phone"),
// none when it is unset or names none of them.
std::optional<FormFactor> formFactorFromEnvironment();

} // namespace torvel
