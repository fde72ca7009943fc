/*
 * Decides what a key does to a text field and carries the decision out. TvTextKeys passes each key
 * event to handle, which reads the field's text, selection and caret, asks decideTvTextKey for an
 * outcome and applies it. On television a focused field starts outside editing, where typing and
 * caret moves are done here; an activation key starts editing, and Back ends it. held_ remembers
 * keys whose press was used here so that their release is consumed too. Losing focus clears held_
 * and ends editing.
 */
#include "ui/kit/tv_text_field.h"

#include "frame/l10n/l10n.h"
#include "ui/focus/key_dispatcher.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace torvel {

namespace {

// Covers the C0 range, DEL and the C1 range, so text such as a tab or carriage return does not
// count as typing.
bool isControlCharacter(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// A key that types: its text is not empty and holds no control character.
bool typesText(const QString &text)
{
    if (text.isEmpty())
        return false;
    bool control = false;
    // control is overwritten for each code point, so the walk has to end once the callback returns
    // false; otherwise a later ordinary character would hide an earlier control one.
    forEachCodePoint(text, [&](char32_t c) {
        control = isControlCharacter(c);
        return !control;
    });
    return !control;
}

} // namespace

int nextGraphemeBoundary(const QString &text, int offset)
{
    if (offset >= text.size())
        return int(text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(offset);
    // Offsets count UTF-16 units, so a step can exceed one: from 0, a letter followed by a
    // combining accent ends at 2. The finder gives −1 when no boundary follows, which becomes the
    // end of the text.
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? int(text.size()) : int(next);
}

int previousGraphemeBoundary(const QString &text, int offset)
{
    if (offset <= 0)
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(offset);
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : int(previous);
}

namespace {

// The hardware edit of a key, none when it does not apply.
std::optional<TvTextValue> hardwareEdit(const TvTextState &state, int s, int e, const TvTextKey &key)
{
    const KeyInput &in = key.input;
    // Releases never edit, and Ctrl or Meta combinations are not taken as typing.
    if (in.phase == KeyPhase::up || (in.modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        return std::nullopt;
    const QString &text = state.text;
    const int n = int(text.size());
    const bool shift = in.modifiers & Qt::ShiftModifier;
    switch (in.key) {
    case Qt::Key_Home:
        // Shift+Home and Shift+End are declined, so the key stays unhandled and the selection is
        // not replaced by a bare caret.
        if (shift)
            return std::nullopt;
        return TvTextValue{text, 0};
    case Qt::Key_End:
        if (shift)
            return std::nullopt;
        return TvTextValue{text, n};
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        // A selection is removed whole by either key: "abcd" with 1..3 selected becomes "ad" with
        // the caret at 1.
        if (s < e)
            return TvTextValue{text.left(s) + text.mid(e), s};
        if (in.key == Qt::Key_Backspace && s > 0) {
            const int start = previousGraphemeBoundary(text, s);
            return TvTextValue{text.left(start) + text.mid(s), start};
        }
        if (in.key == Qt::Key_Delete && s < n) {
            const int end = nextGraphemeBoundary(text, s);
            return TvTextValue{text.left(s) + text.mid(end), s};
        }
        // At the edge of the text there is nothing to delete, yet returning the unchanged value
        // still marks the key as handled.
        return TvTextValue{text, s};
    }
    default: break;
    }
    if (!typesText(key.text))
        return std::nullopt;
    // Typing replaces the selection and puts the caret after the new text: "x" over 1..3 of "abcd"
    // gives "axd" with the caret at 2.
    return TvTextValue{text.left(s) + key.text + text.mid(e), s + int(key.text.size())};
}

} // namespace

// Changes nothing itself; the caller applies the outcome. The television cases return early, so
// their order decides which rule a key meets first, and a key that none claims comes back
// unhandled.
TvTextOutcome decideTvTextKey(const TvTextContext &context, const std::set<quint64> &heldKeys, const TvTextState &state,
                              const TvTextKey &key)
{
    const KeyInput &in = key.input;
    const bool down = in.phase == KeyPhase::down;
    const int n = int(state.text.size());
    // A negative or reversed selection is treated as a caret at the end of the text; a valid one
    // is still limited to the text's length.
    const bool valid = state.selectionStart >= 0 && state.selectionEnd >= state.selectionStart;
    const int s = valid ? std::clamp(state.selectionStart, 0, n) : n;
    const int e = valid ? std::clamp(state.selectionEnd, 0, n) : n;
    TvTextOutcome out;

    if (context.tv) {
        // Checked before the editing state, so a press used here has its release consumed even if
        // editing began in between.
        if (in.phase == KeyPhase::up && heldKeys.count(in.physical)) {
            out.releaseKey = true;
            out.handled = true;
            return out;
        }
        if (!context.editing && isActivationKey(in.key)) {
            // Only the first press starts editing; a repeat or release arriving while not editing
            // is consumed without effect.
            out.startEditing = down;
            out.handled = true;
            return out;
        }
        if (context.editing && isBackKey(in.key)) {
            out.stopEditing = down;
            out.handled = true;
            return out;
        }
        if (!context.editing && !isActivationKey(in.key) && !isBackKey(in.key) && !isArrowKey(in.key)) {
            if (auto value = hardwareEdit(state, s, e, key)) {
                // A repeat applies the edit again but needs no new hold, as the first press
                // recorded the key.
                out.holdKey = down;
                out.apply = std::move(value);
                out.handled = true;
                return out;
            }
        }
    }

    const std::optional<NavDirection> direction = arrowDirection(in.key);
    if (!direction || in.phase == KeyPhase::up)
        return out;
    const bool horizontal = *direction == NavDirection::left || *direction == NavDirection::right;
    const bool caretMode = context.tv && !context.editing && !(in.modifiers & Qt::ShiftModifier);
    // Forward is towards the end of the text.
    const bool forward = (*direction == NavDirection::right) != context.rightToLeft;

    if (s != e) {
        if (horizontal && caretMode) {
            // The caret goes to the selection's edge without a further step: with 1..3 selected,
            // forward gives 3 and backward 1.
            out.apply = TvTextValue{state.text, forward ? e : s};
            out.holdKey = down;
            out.handled = true;
        }
        return out;
    }
    // The caret still has room to move this way. Outside caret mode the arrow is left unhandled.
    if (horizontal && (forward ? s < n : s > 0)) {
        if (caretMode) {
            out.apply = TvTextValue{state.text, forward ? nextGraphemeBoundary(state.text, s)
                                                        : previousGraphemeBoundary(state.text, s)};
            out.holdKey = down;
            out.handled = true;
        }
        return out;
    }
    // Reached without a selection by vertical arrows and by horizontal ones at the text's edge, so
    // in an empty field every arrow moves focus.
    out.moveFocus = direction;
    out.handled = true;
    return out;
}

void TvTextKeys::setField(QQuickItem *field)
{
    if (field_ == field)
        return;
    // Cut before the swap, so the old field's focus changes no longer reach focusChanged.
    disconnect(focusConnection_);
    field_ = field;
    if (field_)
        focusConnection_ = connect(field_, &QQuickItem::activeFocusChanged, this, &TvTextKeys::focusChanged);
    applyHints();
    emit fieldChanged();
}

void TvTextKeys::setSensitive(bool sensitive)
{
    if (sensitive_ == sensitive)
        return;
    sensitive_ = sensitive;
    applyHints();
    emit sensitiveChanged();
}

// Run when either the field or the sensitive flag changes, so the two can be set in any order. The
// field's hints are replaced as a whole, not added to.
void TvTextKeys::applyHints()
{
    if (!field_)
        return;
    const Qt::InputMethodHints hints =
        sensitive_ ? Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin
                   : Qt::ImhNone;
    field_->setProperty("inputMethodHints", int(hints));
}

void TvTextKeys::setTv(bool tv)
{
    if (tv_ == tv)
        return;
    tv_ = tv;
    emit tvChanged();
}

void TvTextKeys::setRightToLeft(bool rightToLeft)
{
    if (rtl_ == rightToLeft)
        return;
    rtl_ = rightToLeft;
    emit rightToLeftChanged();
}

bool TvTextKeys::pressed(QObject *keyEvent)
{
    const bool repeat = keyEvent && keyEvent->property("isAutoRepeat").toBool();
    return handle(keyEvent, repeat ? KeyPhase::repeat : KeyPhase::down);
}

bool TvTextKeys::released(QObject *keyEvent)
{
    // Auto-repeat can send releases while the key is still down; treating one as real would drop
    // the key from held_ too early.
    if (keyEvent && keyEvent->property("isAutoRepeat").toBool())
        return false;
    return handle(keyEvent, KeyPhase::up);
}

bool TvTextKeys::handle(QObject *keyEvent, KeyPhase phase)
{
    if (!keyEvent || !field_)
        return false;
    TvTextKey key;
    key.input.key = keyEvent->property("key").toInt();
    key.input.physical = physicalKeyOf(key.input.key, keyEvent->property("nativeScanCode").toUInt());
    key.input.phase = phase;
    key.input.modifiers = Qt::KeyboardModifiers(keyEvent->property("modifiers").toInt());
    key.text = keyEvent->property("text").toString();
    TvTextState state{field_->property("text").toString(), field_->property("selectionStart").toInt(),
                      field_->property("selectionEnd").toInt()};
    // Without a selection the caret is the selection.
    if (state.selectionStart == state.selectionEnd)
        state.selectionStart = state.selectionEnd = field_->property("cursorPosition").toInt();
    const TvTextOutcome out = decideTvTextKey({tv_, editing_, rtl_}, held_, state, key);
    if (out.releaseKey)
        held_.erase(key.input.physical);
    if (out.holdKey)
        held_.insert(key.input.physical);
    if (out.apply) {
        // Caret moves and deletions with nothing to delete leave the text equal, so edited is not
        // emitted for them.
        const bool changed = out.apply->text != state.text;
        if (changed)
            field_->setProperty("text", out.apply->text);
        // Set after the text, because the new caret may lie beyond the end of the old text, and
        // before edited, so listeners find both in place.
        field_->setProperty("cursorPosition", out.apply->caret);
        if (changed)
            emit edited(out.apply->text);
    }
    if (out.startEditing)
        startEditing();
    if (out.stopEditing)
        stopEditing();
    if (out.moveFocus) {
        if (KeyDispatcher *keys = KeyDispatcher::of(field_->window()))
            keys->navigator()->move(*out.moveFocus);
    }
    return out.handled;
}

void TvTextKeys::startEditing()
{
    if (!field_)
        return;
    // A call while already editing skips this part but still asks for the keyboard and raises the
    // request count.
    if (!editing_) {
        setEditing(true);
        if (!field_->hasActiveFocus())
            field_->forceActiveFocus();
    }
    // The field is editable now, so the platform's keyboard may show (again).
    QGuiApplication::inputMethod()->show();
    ++keyboardRequests_;
    emit keyboardRequestsChanged();
}

void TvTextKeys::stopEditing()
{
    if (editing_)
        setEditing(false);
}

// Emits without comparing, so callers check editing_ first.
void TvTextKeys::setEditing(bool editing)
{
    editing_ = editing;
    emit editingChanged();
}

void TvTextKeys::focusChanged()
{
    // Gaining focus needs no work. On loss the held keys must be forgotten, since their releases
    // may go to another item and a stale entry would consume a later release here.
    if (field_ && field_->hasActiveFocus())
        return;
    // Leaving the field always ends editing.
    held_.clear();
    stopEditing();
}

} // namespace torvel
