#pragma once
// The QML singleton Theme: the one vocabulary screens draw with. Colours,
// colour roles, gradients, text styles, text sizes (sp), motion, the form
// factor with its safe area, and tone colours; the rules live in
// theme_rules.h.

#include "ui/kit/form_factor_kind.h"
#include "ui/kit/theme_rules.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace torvel {

class UiServices;

// A gradient for QML: stops as {position, color} and the line from start to
// end in fractions of the filled box.
class ThemeGradient {
    Q_GADGET
    QML_VALUE_TYPE(themeGradient)
    Q_PROPERTY(QVariantList stops READ stops CONSTANT)
    Q_PROPERTY(QPointF start READ start CONSTANT)
    Q_PROPERTY(QPointF end READ end CONSTANT)

public:
    ThemeGradient() = default;
    explicit ThemeGradient(GradientValue value) : value_(std::move(value)) {}
    QVariantList stops() const;
    QPointF start() const { return value_.start; }
    QPointF end() const { return value_.end; }
    const GradientValue &value() const { return value_; }
    bool operator==(const ThemeGradient &) const = default;

private:
    GradientValue value_;
};

// A text style: the font and the colour of a role.
class TextStyle {
    Q_GADGET
    QML_VALUE_TYPE(textStyle)
    Q_PROPERTY(QFont font MEMBER font CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)

public:
    QFont font;
    QColor color;
    bool operator==(const TextStyle &) const = default;
};

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Brand colours.
    Q_PROPERTY(QColor coral READ coral CONSTANT)
    Q_PROPERTY(QColor pink READ pink CONSTANT)
    Q_PROPERTY(QColor violet READ violet CONSTANT)
    Q_PROPERTY(QColor blue READ blue CONSTANT)
    Q_PROPERTY(QColor ink READ ink CONSTANT)
    Q_PROPERTY(QColor cream READ cream CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    // Colour roles of the light scheme.
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor surfaceContainerLowest READ surfaceContainerLowest CONSTANT)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow CONSTANT)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh CONSTANT)
    Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant CONSTANT)
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor onPrimary READ onPrimary CONSTANT)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer CONSTANT)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer CONSTANT)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer CONSTANT)
    Q_PROPERTY(QColor outline READ outline CONSTANT)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface CONSTANT)
    Q_PROPERTY(QColor onError READ onError CONSTANT)
    Q_PROPERTY(QColor windowBackground READ windowBackground CONSTANT)
    Q_PROPERTY(QColor placeholderInk READ placeholderInk CONSTANT)
    Q_PROPERTY(QColor placeholderMuted READ placeholderMuted CONSTANT)
    // Hairlines and the player overlay.
    Q_PROPERTY(QColor hairline READ hairline CONSTANT)
    Q_PROPERTY(QColor overlayWhite26 READ overlayWhite26 CONSTANT)
    Q_PROPERTY(QColor overlayTextMuted READ overlayTextMuted CONSTANT)
    Q_PROPERTY(QColor overlayAccentTint READ overlayAccentTint CONSTANT)
    Q_PROPERTY(QColor overlayAccentGlowColor READ overlayAccentGlowColor CONSTANT)
    // Focus feedback: the ring's colour, its motion and the opacity of a
    // control without its action.
    Q_PROPERTY(QColor focusRing READ focusRing CONSTANT)
    Q_PROPERTY(int focusMotionMs READ focusMotionMs NOTIFY reduceMotionChanged)
    Q_PROPERTY(qreal disabledOpacity READ disabledOpacity CONSTANT)
    // Gradients.
    Q_PROPERTY(torvel::ThemeGradient brandGradient READ brandGradient CONSTANT)
    Q_PROPERTY(torvel::ThemeGradient brandStripGradient READ brandStripGradient CONSTANT)
    Q_PROPERTY(torvel::ThemeGradient brandTintGradient READ brandTintGradient CONSTANT)
    Q_PROPERTY(torvel::ThemeGradient alertTintGradient READ alertTintGradient CONSTANT)
    // Text styles (sizes through sp()).
    Q_PROPERTY(torvel::TextStyle captionStyle READ captionStyle CONSTANT)
    Q_PROPERTY(torvel::TextStyle bodyStyle READ bodyStyle CONSTANT)
    Q_PROPERTY(torvel::TextStyle mutedBodyStyle READ mutedBodyStyle CONSTANT)
    Q_PROPERTY(torvel::TextStyle labelStyle READ labelStyle CONSTANT)
    Q_PROPERTY(torvel::TextStyle labelBoldStyle READ labelBoldStyle CONSTANT)
    Q_PROPERTY(torvel::TextStyle tagStyle READ tagStyle CONSTANT)
    Q_PROPERTY(torvel::TextStyle titleSmallStyle READ titleSmallStyle CONSTANT)
    Q_PROPERTY(torvel::TextStyle titleStyle READ titleStyle CONSTANT)
    Q_PROPERTY(torvel::TextStyle titleLargeStyle READ titleLargeStyle CONSTANT)
    Q_PROPERTY(torvel::TextStyle headlineStyle READ headlineStyle CONSTANT)
    Q_PROPERTY(torvel::TextStyle sectionTitleStyle READ sectionTitleStyle CONSTANT)
    // Device.
    Q_PROPERTY(torvel::FormFactorKind::Kind formFactor READ formFactorKind CONSTANT)
    Q_PROPERTY(bool tv READ isTv CONSTANT)
    Q_PROPERTY(bool canPickFiles READ canPickFiles CONSTANT)
    Q_PROPERTY(qreal textScale READ textScale CONSTANT)
    Q_PROPERTY(qreal safeLeft READ safeLeft NOTIFY safeAreaChanged)
    Q_PROPERTY(qreal safeTop READ safeTop NOTIFY safeAreaChanged)
    Q_PROPERTY(qreal safeRight READ safeRight NOTIFY safeAreaChanged)
    Q_PROPERTY(qreal safeBottom READ safeBottom NOTIFY safeAreaChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)

public:
    enum ToneValue { Brand, Success, Info, Accent, Danger, Badge, Neutral };
    Q_ENUM(ToneValue)
    enum HintModeValue { Remote, Touch, Mouse };
    Q_ENUM(HintModeValue)

    static Theme *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);
    // A theme for `formFactor`; `services` (optional) supplies motion and
    // the safe area.
    Theme(FormFactor formFactor, qreal platformTextScale, bool canPickFiles, UiServices *services,
          QObject *parent = nullptr);

    static QColor coral() { return brand::coral; }
    static QColor pink() { return brand::pink; }
    static QColor violet() { return brand::violet; }
    static QColor blue() { return brand::blue; }
    static QColor ink() { return brand::ink; }
    static QColor cream() { return brand::cream; }
    static QColor green() { return brand::green; }
    static QColor accent() { return brand::accent; }
    QColor surface() const { return scheme_.surface; }
    QColor surfaceContainerLowest() const { return scheme_.surfaceContainerLowest; }
    QColor surfaceContainerLow() const { return scheme_.surfaceContainerLow; }
    QColor surfaceContainerHigh() const { return scheme_.surfaceContainerHigh; }
    QColor onSurface() const { return scheme_.onSurface; }
    QColor onSurfaceVariant() const { return scheme_.onSurfaceVariant; }
    QColor primary() const { return scheme_.primary; }
    QColor onPrimary() const { return scheme_.onPrimary; }
    QColor primaryContainer() const { return scheme_.primaryContainer; }
    QColor secondary() const { return scheme_.secondary; }
    QColor secondaryContainer() const { return scheme_.secondaryContainer; }
    QColor onSecondaryContainer() const { return scheme_.onSecondaryContainer; }
    QColor outline() const { return scheme_.outline; }
    QColor outlineVariant() const { return scheme_.outlineVariant; }
    QColor error() const { return scheme_.error; }
    QColor inverseSurface() const { return scheme_.inverseSurface; }
    static QColor hairline() { return withAlpha(brand::ink, 0.06); }
    static QColor overlayWhite26() { return withAlpha(Qt::white, 0.26); }
    static QColor overlayTextMuted() { return withAlpha(Qt::white, 0.74); }
    static QColor overlayAccentTint() { return withAlpha(brand::accent, 0.16); }
    static QColor overlayAccentGlowColor() { return withAlpha(brand::accent, 0.45); }

    static QColor amber() { return brand::amber; }
    static QColor onError() { return Qt::white; }
    // The window behind every page, and the placeholder screen's ink.
    static QColor windowBackground() { return {0xF4, 0xF6, 0xF9}; }
    static QColor placeholderInk() { return {0x1B, 0x24, 0x30}; }
    static QColor placeholderMuted() { return {0x56, 0x60, 0x6E}; }

    static QColor focusRing() { return brand::blue; }
    int focusMotionMs() const { return motion(kFocusMotionMs); }
    static qreal disabledOpacity() { return kDisabledOpacity; }
    // The scale, ring width and ring opacity of a focusable surface.
    Q_INVOKABLE qreal focusScale(bool focused, bool hovered) const
    {
        return focusFeedback(focused, hovered, reduceMotion()).scale;
    }
    Q_INVOKABLE static qreal focusRingWidth(bool focused, bool hovered)
    {
        return focusFeedback(focused, hovered, false).ringWidth;
    }
    Q_INVOKABLE static qreal focusRingOpacity(bool focused, bool hovered)
    {
        return focusFeedback(focused, hovered, false).ringOpacity;
    }
    // How far a row of a list `listWidth` wide stands in from the list's
    // side margin `margin`, so that focused it stays inside the list.
    Q_INVOKABLE qreal focusedRowInset(qreal listWidth, qreal margin) const
    {
        const FocusFeedback focused = focusFeedback(true, false, reduceMotion());
        return qMax(0.0, focusedRowPadding(listWidth, focused.scale, focused.ringWidth) - margin);
    }

    static ThemeGradient brandGradient() { return ThemeGradient(torvel::brandGradient()); }
    // Coral to pink from the left edge (drawn by a mirrored GradientFill from
    // the start edge).
    static ThemeGradient brandStripGradient() { return ThemeGradient(torvel::brandStripGradient()); }
    ThemeGradient brandTintGradient() const { return ThemeGradient(torvel::brandTintGradient(scheme_)); }
    ThemeGradient alertTintGradient() const { return ThemeGradient(torvel::alertTintGradient(scheme_)); }
    Q_INVOKABLE torvel::ThemeGradient tintedSurfaceGradient(const QColor &first, const QColor &second) const;

    // Any style recoloured to on-surface.
    Q_INVOKABLE torvel::TextStyle onSurfaceStyle(const QFont &font) const;
    TextStyle captionStyle() const;
    TextStyle bodyStyle() const;
    TextStyle mutedBodyStyle() const;
    TextStyle labelStyle() const;
    TextStyle labelBoldStyle() const;
    TextStyle tagStyle() const;
    TextStyle titleSmallStyle() const;
    TextStyle titleStyle() const;
    TextStyle titleLargeStyle() const;
    TextStyle headlineStyle() const;
    TextStyle sectionTitleStyle() const;
    Q_INVOKABLE torvel::TextStyle pageTitleStyle(bool wide) const;

    // A font size in logical pixels as drawn on this device.
    Q_INVOKABLE qreal sp(qreal size) const { return scaler_.scale(size); }
    // The text scale of a page that keeps its text within the bounds.
    Q_INVOKABLE qreal clampedScale(qreal minimum, qreal maximum) const;
    // `ms` milliseconds, or 0 when motion is reduced.
    Q_INVOKABLE int motion(int ms) const { return reduceMotion() ? 0 : ms; }
    bool reduceMotion() const;

    FormFactor formFactor() const { return formFactor_; }
    QString formFactorName() const { return enumText(formFactor_); }
    FormFactorKind::Kind formFactorKind() const { return FormFactorKind::of(formFactor_); }
    bool isTv() const { return formFactor_ == FormFactor::tv; }
    bool canPickFiles() const { return canPickFiles_; }
    qreal textScale() const { return scaler_.factor(); }
    qreal safeLeft() const;
    qreal safeTop() const;
    qreal safeRight() const;
    qreal safeBottom() const;

    // `color` with its alpha set to `alpha` (0..1).
    Q_INVOKABLE static QColor withAlpha(const QColor &color, qreal alpha) { return torvel::withAlpha(color, alpha); }
    Q_INVOKABLE QColor toneColor(int tone) const;
    Q_INVOKABLE QColor toneInk(int tone) const;
    Q_INVOKABLE QColor toneFill(int tone) const;
    // `keysLead`: the window's last input was a key (UiServices.keys.keysLead).
    Q_INVOKABLE int effectiveHintMode(int mode, bool keysLead = false) const;

    // The nine-patch image of a shadow token around a rounded square of
    // `radius`, and the pixels it reaches past the shape on every side.
    Q_INVOKABLE static QUrl shadowSource(const QString &token, int radius);
    Q_INVOKABLE static int shadowPadding(const QString &token);
    // The reach of the image shadowSource serves (its transparent rim cut
    // off) on each side: { left, top, right, bottom }.
    Q_INVOKABLE static QVariantMap shadowReach(const QString &token, int radius);

    // player overlay: the page's dark palette over the picture.
    Q_PROPERTY(QColor playerOnOverlay READ playerOnOverlay CONSTANT)
    Q_PROPERTY(QColor playerVideoBackground READ playerVideoBackground CONSTANT)
    Q_PROPERTY(QColor playerKnobBorder READ playerKnobBorder CONSTANT)
    Q_PROPERTY(QColor playerArtTile READ playerArtTile CONSTANT)
    Q_PROPERTY(QColor playerToastFill READ playerToastFill CONSTANT)
    Q_PROPERTY(QColor playerBarScrim READ playerBarScrim CONSTANT)
    Q_PROPERTY(QColor playerPanelFill READ playerPanelFill CONSTANT)
    Q_PROPERTY(QColor playerPanelScrim READ playerPanelScrim CONSTANT)
    Q_PROPERTY(QColor playerCardFill READ playerCardFill CONSTANT)
    Q_PROPERTY(QColor playerCardBorder READ playerCardBorder CONSTANT)
    Q_PROPERTY(QColor playerArtBorder READ playerArtBorder CONSTANT)
    Q_PROPERTY(QColor playerPillFill READ playerPillFill CONSTANT)
    Q_PROPERTY(QColor playerReplayButtonFill READ playerReplayButtonFill CONSTANT)
    Q_PROPERTY(QColor playerInfoRowFill READ playerInfoRowFill CONSTANT)
    Q_PROPERTY(QColor playerAccentBorder READ playerAccentBorder CONSTANT)
    Q_PROPERTY(QColor playerVioletTint READ playerVioletTint CONSTANT)
    Q_PROPERTY(QColor playerInkMuted READ playerInkMuted CONSTANT)
    Q_PROPERTY(QColor playerGlowViolet READ playerGlowViolet CONSTANT)
    Q_PROPERTY(QColor playerGlowCoral READ playerGlowCoral CONSTANT)
public:
    // Text and icons on the overlay; the picture's and the seek knob's edge.
    static QColor playerOnOverlay() { return Qt::white; }
    static QColor playerVideoBackground() { return Qt::black; }
    static QColor playerKnobBorder() { return Qt::black; }
    // The audio-only screen's artwork tile and the toasts' box.
    static QColor playerArtTile() { return {0x2A, 0x21, 0x40}; }
    static QColor playerToastFill() { return {0x24, 0x1C, 0x38}; }
    // The bars' gradient, the side panel over its scrim, the cards.
    static QColor playerBarScrim() { return QColor::fromRgbF(0.055f, 0.039f, 0.094f, 0.72f); }
    static QColor playerPanelFill() { return QColor::fromRgbF(0.102f, 0.082f, 0.157f, 0.94f); }
    static QColor playerPanelScrim() { return QColor::fromRgbF(0, 0, 0, 0.36f); }
    static QColor playerCardFill() { return QColor::fromRgbF(0.086f, 0.063f, 0.137f, 0.94f); }
    static QColor playerCardBorder() { return QColor::fromRgbF(1, 1, 1, 0.18f); }
    static QColor playerArtBorder() { return QColor::fromRgbF(1, 1, 1, 0.22f); }
    // Unfocused pills and rows, the replay list button, the stream information rows.
    static QColor playerPillFill() { return QColor::fromRgbF(1, 1, 1, 0.14f); }
    static QColor playerReplayButtonFill() { return QColor::fromRgbF(1, 1, 1, 0.12f); }
    static QColor playerInfoRowFill() { return QColor::fromRgbF(1, 1, 1, 0.08f); }
    // A selected row's edge; a focused row's icon circle and value.
    static QColor playerAccentBorder() { return QColor::fromRgbF(0.549f, 1, 0.757f, 0.5f); }
    static QColor playerVioletTint() { return QColor::fromRgbF(0.545f, 0.361f, 1, 0.14f); }
    static QColor playerInkMuted() { return QColor::fromRgbF(0.118f, 0.086f, 0.188f, 0.68f); }
    // The audio-only screen's glow, violet in the middle fading to coral.
    static QColor playerGlowViolet() { return QColor::fromRgbF(0.545f, 0.361f, 1, 0.05f); }
    static QColor playerGlowCoral() { return QColor::fromRgbF(1, 0.353f, 0.373f, 0.02f); }

public:
    // live
    // Over the video: the dark fill behind notices, numbers and buttons
    // (#0E0A18 at 72 %), its inks, the accent border of the typed number,
    // the round buttons' border (dim without an action) and the divider.
    Q_PROPERTY(QColor liveOverlayFill READ liveOverlayFill CONSTANT)
    Q_PROPERTY(QColor liveOverlayInk READ liveOverlayInk CONSTANT)
    Q_PROPERTY(QColor liveOverlayMutedInk READ liveOverlayMutedInk CONSTANT)
    Q_PROPERTY(QColor liveOverlayAccentBorder READ liveOverlayAccentBorder CONSTANT)
    Q_PROPERTY(QColor liveOverlayButtonBorder READ liveOverlayButtonBorder CONSTANT)
    Q_PROPERTY(QColor liveOverlayButtonBorderDim READ liveOverlayButtonBorderDim CONSTANT)
    Q_PROPERTY(QColor liveOverlayDivider READ liveOverlayDivider CONSTANT)
    // The compact channel row over the video: its focused fill and the
    // number's box; the phone strip's scrim over the picture.
    Q_PROPERTY(QColor liveCompactFocusFill READ liveCompactFocusFill CONSTANT)
    Q_PROPERTY(QColor liveCompactNumberFill READ liveCompactNumberFill CONSTANT)
    Q_PROPERTY(QColor livePreviewScrim READ livePreviewScrim CONSTANT)
    static QColor liveOverlayFill() { return QColor::fromRgbF(0.055f, 0.039f, 0.094f, 0.72f); }
    static QColor liveOverlayInk() { return Qt::white; }
    static QColor liveOverlayMutedInk() { return withAlpha(Qt::white, 0.72); }
    static QColor liveOverlayAccentBorder() { return QColor::fromRgbF(0.549f, 1.0f, 0.757f, 0.6f); }
    static QColor liveOverlayButtonBorder() { return withAlpha(Qt::white, 0.4); }
    static QColor liveOverlayButtonBorderDim() { return withAlpha(Qt::white, 0.15); }
    static QColor liveOverlayDivider() { return withAlpha(Qt::white, 0.18); }
    static QColor liveCompactFocusFill() { return withAlpha(Qt::white, 0.14); }
    static QColor liveCompactNumberFill() { return withAlpha(Qt::white, 0.12); }
    static QColor livePreviewScrim() { return withAlpha(Qt::black, 0.4); }

signals:
    void reduceMotionChanged();
    void safeAreaChanged();

private:
    TextStyle style(int pixelSize, int weight, bool muted) const;

    const ColorScheme &scheme_;
    FormFactor formFactor_;
    TextScaler scaler_;
    bool canPickFiles_;
    QPointer<UiServices> services_;
};

} // namespace torvel
