#pragma once
// The television text field's keys. On a television the field is read-only
// until it is activated (Select, Enter, a tap): focus passing over it opens
// no on-screen keyboard. Back leaves editing; a hardware keyboard still
// edits while not editing (whole grapheme clusters); the arrows move the
// caret inside the text and the focus at its ends. Elsewhere it is an
// ordinary field whose arrows leave it at the ends of the text.
//
// decideTvTextKey is the rule as a pure function; TvTextKeys applies it to
// the TextField of TvTextField.qml.

#include "ui/focus/focus_geometry.h"
#include "ui/focus/key_vocabulary.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <set>

namespace torvel {

struct TvTextValue {
    QString text;
    int caret = 0;
    bool operator==(const TvTextValue &) const = default;
};

struct TvTextState {
    QString text;
    // A selection with start > end or start < 0 is invalid: it counts as a
    // caret at the end of the text.
    int selectionStart = -1;
    int selectionEnd = -1;
};

struct TvTextContext {
    bool tv = false;
    bool editing = false;
    bool rightToLeft = false;
};

struct TvTextKey {
    KeyInput input;
    // The character text the key produces ("" for none).
    QString text;
};

struct TvTextOutcome {
    bool handled = false;
    bool startEditing = false;
    bool stopEditing = false;
    // Add the key to the held keys (its release is eaten), or remove it.
    bool holdKey = false;
    bool releaseKey = false;
    std::optional<NavDirection> moveFocus;
    std::optional<TvTextValue> apply;
    bool operator==(const TvTextOutcome &) const = default;
};

TvTextOutcome decideTvTextKey(const TvTextContext &context, const std::set<quint64> &heldKeys, const TvTextState &state,
                              const TvTextKey &key);

// The grapheme boundary after or before `offset` in `text`.
int nextGraphemeBoundary(const QString &text, int offset);
int previousGraphemeBoundary(const QString &text, int offset);

// Drives the TextField `field` of a TvTextField.
class TvTextKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *field READ field WRITE setField NOTIFY fieldChanged)
    Q_PROPERTY(bool tv READ tv WRITE setTv NOTIFY tvChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY rightToLeftChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY editingChanged)
    // A password: the platform is asked for no prediction, no capitals and
    // nothing remembered.
    Q_PROPERTY(bool sensitive READ sensitive WRITE setSensitive NOTIFY sensitiveChanged)
    // How often the field asked for the on-screen keyboard.
    Q_PROPERTY(int keyboardRequests READ keyboardRequests NOTIFY keyboardRequestsChanged)

public:
    explicit TvTextKeys(QObject *parent = nullptr) : QObject(parent) {}

    QQuickItem *field() const { return field_; }
    void setField(QQuickItem *field);
    bool tv() const { return tv_; }
    void setTv(bool tv);
    bool rightToLeft() const { return rtl_; }
    void setRightToLeft(bool rightToLeft);
    bool editing() const { return editing_; }
    bool sensitive() const { return sensitive_; }
    void setSensitive(bool sensitive);
    int keyboardRequests() const { return keyboardRequests_; }

    // The field's key events (a QML KeyEvent): true when they are taken.
    Q_INVOKABLE bool pressed(QObject *keyEvent);
    Q_INVOKABLE bool released(QObject *keyEvent);
    // Arrows the field leaves to itself stay with it (never the key layer's).
    Q_INVOKABLE static bool keepsKey(int key) { return isArrowKey(key); }
    Q_INVOKABLE void startEditing();
    Q_INVOKABLE void stopEditing();

signals:
    void fieldChanged();
    void tvChanged();
    void rightToLeftChanged();
    void editingChanged();
    void sensitiveChanged();
    void keyboardRequestsChanged();
    // A value applied by a hardware edit while not editing.
    void edited(const QString &text);

private:
    bool handle(QObject *keyEvent, KeyPhase phase);
    void focusChanged();
    void setEditing(bool editing);
    void applyHints();

    QPointer<QQuickItem> field_;
    QMetaObject::Connection focusConnection_;
    bool tv_ = false;
    bool rtl_ = false;
    bool editing_ = false;
    bool sensitive_ = false;
    int keyboardRequests_ = 0;
    std::set<quint64> held_;
};

} // namespace torvel
