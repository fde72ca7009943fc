/*
 * Builds the Theme singleton for one QML engine and answers its queries from a colour scheme, a
 * text scaler and the shared UiServices. create() gathers what depends on the engine and its
 * container, and the constructor fixes form factor, text scale and file picking for the theme's
 * life. Reduced motion and the safe area are read from the services at each call, and their change
 * signals are passed on so that bindings follow. Text styles all go through style(), which applies
 * the scale.
 */
#include "ui/kit/theme.h"

#include "frame/platform_environment.h"
#include "frame/provider_container.h"
#include "ui/kit/shadow_images.h"
#include "ui/kit/ui_services.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QVariantMap>

namespace torvel {

namespace {

// Tones arrive from QML as plain integers. One outside the range, such as -1, becomes neutral; the
// upper bound holds only while neutral is the last tone.
Tone toneAt(int position) { return position >= 0 && position <= int(Tone::neutral) ? Tone(position) : Tone::neutral; }

// The text theme's sizes and weights by role.
struct Role {
    int size;
    int weight;
};
constexpr Role kBodySmall{12, 400};
constexpr Role kBodyMedium{14, 400};
constexpr Role kLabelLarge{14, 500};
constexpr Role kLabelMedium{12, 500};
constexpr Role kLabelSmall{11, 500};
constexpr Role kTitleSmall{14, 500};
constexpr Role kTitleMedium{16, 500};
constexpr Role kTitleLarge{22, 400};
constexpr Role kHeadlineSmall{24, 400};
constexpr Role kHeadlineMedium{28, 400};
constexpr Role kDisplaySmall{36, 400};

} // namespace

QVariantList ThemeGradient::stops() const
{
    QVariantList list;
    for (const GradientStopValue &stop : value_.stops)
        list.append(QVariantMap{{QStringLiteral("position"), stop.position}, {QStringLiteral("color"), stop.color}});
    return list;
}

Theme *Theme::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    // The URLs from shadowSource() load only in an engine that has this image provider, so it is
    // added before any screen can ask the theme for one.
    installShadowImages(*qmlEngine);
    auto *services = qmlEngine->singletonInstance<UiServices *>(qmlTypeId("Torvel", 1, 0, "UiServices"));
    // The container is found through an object of the engine's context.
    QObject probe;
    // A bare QObject belongs to no QML context, so the root context is attached by hand for the
    // lookup. The probe is needed only until create() returns.
    QQmlEngine::setContextForObject(&probe, qmlEngine->rootContext());
    ProviderContainer *container = UiServices::containerOf(&probe);
    // Without a container or services the theme still works, as a desktop with file picking and a
    // platform text scale of 1.
    const bool canPick = container ? *container->read(filePickerAvailableProvider()) : true;
    const FormFactor formFactor = services ? services->formFactor() : FormFactor::desktop;
    const qreal platformText = container ? container->read(platformEnvironmentProvider())->textScaleFactor() : 1.0;
    return new Theme(formFactor, platformText, canPick, services);
}

Theme::Theme(FormFactor formFactor, qreal platformTextScale, bool canPickFiles, UiServices *services, QObject *parent)
    : QObject(parent), scheme_(lightScheme()), formFactor_(formFactor),
      scaler_(screenTextScaler(formFactor, platformTextScale)), canPickFiles_(canPickFiles), services_(services)
{
    // The getters keep no copy of these values, so forwarding the signals is enough.
    // reduceMotionChanged also refreshes focusMotionMs, which becomes 0 under reduced motion.
    if (services) {
        connect(services, &UiServices::reduceMotionChanged, this, &Theme::reduceMotionChanged);
        connect(services, &UiServices::safeAreaChanged, this, &Theme::safeAreaChanged);
    }
}

ThemeGradient Theme::tintedSurfaceGradient(const QColor &first, const QColor &second) const
{
    // The qualified name reaches the free function, which the member of the same name hides here.
    return ThemeGradient(torvel::tintedSurfaceGradient(scheme_, first, second));
}

TextStyle Theme::style(int pixelSize, int weight, bool muted) const
{
    QFont font = QGuiApplication::font();
    // QFont takes whole pixel sizes above 0. A scaled size of 17.5 becomes 18, and one of 0.3
    // rounds to 0 and is raised to 1.
    font.setPixelSize(qMax(1, qRound(sp(pixelSize))));
    font.setWeight(QFont::Weight(weight));
    return {font, muted ? scheme_.onSurfaceVariant : scheme_.onSurface};
}

TextStyle Theme::onSurfaceStyle(const QFont &font) const { return {font, scheme_.onSurface}; }
TextStyle Theme::captionStyle() const { return style(kBodySmall.size, kBodySmall.weight, true); }
TextStyle Theme::bodyStyle() const { return style(14, kBodyMedium.weight, false); }
TextStyle Theme::mutedBodyStyle() const { return style(14, kBodyMedium.weight, true); }
// From here on most styles take only the size from their role and set a heavier weight: this one
// is 14 pixels at 600, not the role's 500.
TextStyle Theme::labelStyle() const { return style(kLabelLarge.size, 600, false); }
TextStyle Theme::labelBoldStyle() const { return style(kLabelMedium.size, 700, false); }
TextStyle Theme::tagStyle() const { return style(kLabelSmall.size, 700, false); }
TextStyle Theme::titleSmallStyle() const { return style(kTitleSmall.size, 600, false); }
TextStyle Theme::titleStyle() const { return style(kTitleMedium.size, 700, false); }
TextStyle Theme::titleLargeStyle() const { return style(kTitleLarge.size, 700, false); }
TextStyle Theme::headlineStyle() const { return style(kHeadlineSmall.size, 700, false); }
TextStyle Theme::sectionTitleStyle() const { return style(kDisplaySmall.size, 700, false); }

TextStyle Theme::pageTitleStyle(bool wide) const
{
    // Before scaling, a wide page gets 28 pixels at weight 800 and a narrow one 24 at 700.
    return wide ? style(kHeadlineMedium.size, 800, false) : headlineStyle();
}

qreal Theme::clampedScale(qreal minimum, qreal maximum) const { return scaler_.clamped(minimum, maximum).factor(); }

// services_ is a QPointer, so it turns null if the services are destroyed first; motion is then
// not reduced, and the safe area getters below return 0.
bool Theme::reduceMotion() const { return services_ && services_->reduceMotion(); }

qreal Theme::safeLeft() const { return services_ ? services_->safeLeft() : 0; }
qreal Theme::safeTop() const { return services_ ? services_->safeTop() : 0; }
qreal Theme::safeRight() const { return services_ ? services_->safeRight() : 0; }
qreal Theme::safeBottom() const { return services_ ? services_->safeBottom() : 0; }

QColor Theme::toneColor(int tone) const { return torvel::toneColor(toneAt(tone), scheme_); }
QColor Theme::toneInk(int tone) const { return torvel::toneInk(toneAt(tone), scheme_); }
QColor Theme::toneFill(int tone) const { return torvel::toneFill(toneAt(tone), scheme_); }

QUrl Theme::shadowSource(const QString &token, int radius) { return shadowImageUrl(token, radius); }

int Theme::shadowPadding(const QString &token)
{
    // An unknown token gives 0, so a misspelt name in QML yields no padding and no error.
    const ShadowToken *known = shadowToken(token);
    return known ? torvel::shadowPadding(*known) : 0;
}

QVariantMap Theme::shadowReach(const QString &token, int radius)
{
    // Token and radius must be the pair given to shadowSource(), as the reach belongs to that one
    // image and the borders are worked out from it.
    const ShadowReach reach = trimmedShadow(token, radius).reach;
    return {{QStringLiteral("left"), reach.left},
            {QStringLiteral("top"), reach.top},
            {QStringLiteral("right"), reach.right},
            {QStringLiteral("bottom"), reach.bottom}};
}

int Theme::effectiveHintMode(int mode, bool keysLead) const
{
    // A number that is no HintMode is handed back as it came, so -1 stays -1 and is never cast to
    // the enum.
    if (mode < 0 || mode > int(HintMode::mouse))
        return mode;
    return int(torvel::effectiveHintMode(HintMode(mode), formFactor_, keysLead));
}

} // namespace torvel
