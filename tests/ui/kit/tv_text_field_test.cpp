// The television text field's key rule: editing by activation and Back, the
// hardware edit while not editing (whole grapheme clusters), caret moves
// inside the text, focus moves at its ends, and the desktop form.

#include "ui/kit/tv_text_field.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

// Caret positions in these tests count UTF-16 code units, so the text "a" followed by kThumb ends
// at caret 5, and one Backspace there has to take four units at once to land on 1.
const QString kThumb = QStringLiteral("\U0001F44D\U0001F3FD"); // thumbs up, medium skin tone: 4 code units

// The physical id is simply the key code, so a test can name a held key as quint64(Qt::Key_X) and
// have it match. The text defaults to empty, which stands for a key that types nothing, such as F5
// or an arrow.
TvTextKey press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QString text = {})
{
    return {{.key = key, .physical = quint64(key), .phase = KeyPhase::down, .modifiers = modifiers}, std::move(text)};
}

// Carries the same physical id that press() gives for the key, because a release is matched
// against the set of held keys by that id.
TvTextKey release(int key) { return {{.key = key, .physical = quint64(key), .phase = KeyPhase::up}, {}}; }

// A state holds the text and the two ends of the selection; equal ends are a plain caret. The
// cases write a range out by hand, as in {text, 1, 4}, and -1, -1 for a field that reports no
// selection.
TvTextState caret(const QString &text, int at) { return {text, at, at}; }

// Activation and Back mean something different in each context, so the same keys run through an
// idle television field, an editing one and a desktop one. An expected outcome of {} means that
// the key is left alone and travels on to the field or the page.
TEST(TvTextField, EditingStartsOnActivationAndEndsOnBack)
{
    const TvTextContext idle{.tv = true};
    const TvTextContext editing{.tv = true, .editing = true};
    const TvTextState state = caret(QStringLiteral("abc"), 3);
    const struct {
        const char *name;
        TvTextContext context;
        TvTextKey key;
        // Compared as a whole, so a flag that a case does not name must keep its default. A start
        // of editing that also held the key or moved the focus would fail here.
        TvTextOutcome expected;
    } cases[] = {
        {"Select starts editing", idle, press(Qt::Key_Select), {.handled = true, .startEditing = true}},
        {"Return starts editing", idle, press(Qt::Key_Return), {.handled = true, .startEditing = true}},
        {"Enter starts editing", idle, press(Qt::Key_Enter), {.handled = true, .startEditing = true}},
        {"its release is taken too", idle, release(Qt::Key_Select), {.handled = true}},
        {"Back ends editing", editing, press(Qt::Key_Escape), {.handled = true, .stopEditing = true}},
        {"Go Back ends editing", editing, press(Qt::Key_Back), {.handled = true, .stopEditing = true}},
        {"not editing, Back reaches the page", idle, press(Qt::Key_Escape), {}},
        {"editing, Return goes to the field", editing, press(Qt::Key_Return), {}},
        {"editing, a letter goes to the field", editing, press(Qt::Key_A, {}, QStringLiteral("a")), {}},
        {"desktop, Select is the field's", {}, press(Qt::Key_Select), {}},
    };
    // The set of held keys is empty for every case. The release of Select is therefore taken on
    // the strength of the key and the idle television context, unlike the release of a letter,
    // which the next test shows is taken only when its press was held.
    for (const auto &c : cases)
        EXPECT_EQ(decideTvTextKey(c.context, {}, state, c.key), c.expected) << c.name;
}

// While the television field is not editing, the key rule does the edit itself and returns the
// complete new text and caret. Typing over the range 1 to 3 of "abcd" keeps "a" and "d" around the
// new "x" and puts the caret at 1 + 1 = 2. A selection of -1, -1 counts as a caret at the end.
// Ctrl and Meta rule out typing even when the event carries a printable letter, while Shift does
// not.
TEST(TvTextField, HardwareKeysEditWhileNotEditing)
{
    const TvTextContext idle{.tv = true};
    const struct {
        const char *name;
        TvTextState state;
        TvTextKey key;
        // An edit that changes nothing still has a value: Backspace at 0 gives the same text and
        // caret back. That keeps "taken without effect" apart from "not taken".
        std::optional<TvTextValue> value; // none: not taken
    } cases[] = {
        {"a letter at the caret", caret(QStringLiteral("abc"), 1), press(Qt::Key_X, {}, QStringLiteral("x")),
         TvTextValue{QStringLiteral("axbc"), 2}},
        {"a letter over a range",
         {QStringLiteral("abcd"), 1, 3},
         press(Qt::Key_X, {}, QStringLiteral("x")),
         TvTextValue{QStringLiteral("axd"), 2}},
        {"a shifted letter", caret(QStringLiteral(""), 0), press(Qt::Key_X, Qt::ShiftModifier, QStringLiteral("X")),
         TvTextValue{QStringLiteral("X"), 1}},
        {"no selection types at the end",
         {QStringLiteral("ab"), -1, -1},
         press(Qt::Key_C, {}, QStringLiteral("c")),
         TvTextValue{QStringLiteral("abc"), 3}},
        {"Backspace removes a whole emoji", caret(QStringLiteral("a") + kThumb, 5), press(Qt::Key_Backspace),
         TvTextValue{QStringLiteral("a"), 1}},
        {"Delete removes a whole emoji", caret(kThumb + QStringLiteral("b"), 0), press(Qt::Key_Delete),
         TvTextValue{QStringLiteral("b"), 0}},
        {"Backspace over a range",
         {QStringLiteral("abcd"), 1, 3},
         press(Qt::Key_Backspace),
         TvTextValue{QStringLiteral("ad"), 1}},
        {"Backspace at 0 keeps the text", caret(QStringLiteral("ab"), 0), press(Qt::Key_Backspace),
         TvTextValue{QStringLiteral("ab"), 0}},
        {"Delete at the end keeps the text", caret(QStringLiteral("ab"), 2), press(Qt::Key_Delete),
         TvTextValue{QStringLiteral("ab"), 2}},
        {"Home", caret(QStringLiteral("abc"), 2), press(Qt::Key_Home), TvTextValue{QStringLiteral("abc"), 0}},
        {"End", caret(QStringLiteral("abc"), 1), press(Qt::Key_End), TvTextValue{QStringLiteral("abc"), 3}},
        {"Shift+Home is the field's", caret(QStringLiteral("abc"), 2), press(Qt::Key_Home, Qt::ShiftModifier),
         std::nullopt},
        {"Ctrl+A is not taken", caret(QStringLiteral("abc"), 2),
         press(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01")), std::nullopt},
        {"Ctrl with a printable text is not taken", caret(QStringLiteral("abc"), 2),
         press(Qt::Key_A, Qt::ControlModifier, QStringLiteral("a")), std::nullopt},
        {"Meta is not taken", caret(QStringLiteral("abc"), 2), press(Qt::Key_A, Qt::MetaModifier, QStringLiteral("a")),
         std::nullopt},
        {"a control character is not typed", caret(QStringLiteral("abc"), 2),
         press(Qt::Key_Tab, {}, QStringLiteral("\t")), std::nullopt},
        {"a key without text is not typed", caret(QStringLiteral("abc"), 2), press(Qt::Key_F5), std::nullopt},
    };
    for (const auto &c : cases) {
        const TvTextOutcome out = decideTvTextKey(idle, {}, c.state, c.key);
        EXPECT_EQ(out.apply, c.value) << c.name;
        // Taken and applied go together here. Backspace at 0 is therefore handled too, and does
        // not go on to the page, where it could be understood as something else.
        EXPECT_EQ(out.handled, c.value.has_value()) << c.name;
        EXPECT_EQ(out.holdKey, c.value.has_value()) << c.name << ": a taken key's release is eaten";
    }
    // Repeats edit too, without holding again; the held key's release is
    // taken once.
    TvTextKey repeat = press(Qt::Key_X, {}, QStringLiteral("x"));
    // Only the phase differs from an ordinary press of the same letter, so any difference in the
    // outcome comes from the repeat.
    repeat.input.phase = KeyPhase::repeat;
    const TvTextOutcome again = decideTvTextKey(idle, {}, caret(QStringLiteral("x"), 1), repeat);
    EXPECT_EQ(again.apply, (TvTextValue{QStringLiteral("xx"), 2}));
    // The set passed in is empty, so it is the repeat phase and not an existing entry that keeps
    // the key from being held again.
    EXPECT_FALSE(again.holdKey);
    // Stands for the state after an earlier press whose outcome asked to hold the key. The rule is
    // given this set by its caller and reports changes through holdKey and releaseKey.
    const std::set<quint64> held{quint64(Qt::Key_X)};
    EXPECT_EQ(decideTvTextKey(idle, held, caret(QStringLiteral("xx"), 2), release(Qt::Key_X)),
              (TvTextOutcome{.handled = true, .releaseKey = true}));
    // The same release without a held entry belongs to a press this field did not take, so it must
    // pass through untouched.
    EXPECT_EQ(decideTvTextKey(idle, {}, caret(QStringLiteral("xx"), 2), release(Qt::Key_X)), TvTextOutcome{});
    // Desktop and editing fields type by themselves.
    EXPECT_FALSE(
        decideTvTextKey({}, {}, caret(QStringLiteral("a"), 1), press(Qt::Key_X, {}, QStringLiteral("x"))).handled);
}

// An arrow has three possible ends: the rule moves the caret, the focus leaves, or the field gets
// the key. An idle television field has its caret moved by the rule, while editing and desktop
// fields move their own and give up the key only at an end of the text. Up and Down leave from any
// caret position, but not while a range is selected.
TEST(TvTextField, ArrowsMoveTheCaretInsideAndTheFocusAtTheEnds)
{
    const TvTextContext tv{.tv = true};
    // In right-to-left text Right steps towards index 0, so from 3 it gives 2. The focus still
    // moves in the direction of the key pressed: Right at 0 leaves to the right.
    const TvTextContext tvRtl{.tv = true, .rightToLeft = true};
    const TvTextContext tvEditing{.tv = true, .editing = true};
    const TvTextContext desktop{};
    // Six units long, so 0 and 6 are the ends where the focus may leave and 3 is safely inside.
    const QString text = QStringLiteral("abcdef");
    using D = NavDirection;
    const struct {
        const char *name;
        TvTextContext context;
        TvTextState state;
        TvTextKey key;
        std::optional<int> caret; // the caret the field moves itself
        std::optional<NavDirection> focus;
        // Stated apart from caret and focus, so a key that is left to the field has to be reported
        // as not handled, besides having no effect.
        bool handled;
    } cases[] = {
        {"tv: Left at 0 moves the focus", tv, caret(text, 0), press(Qt::Key_Left), {}, D::left, true},
        {"tv: Left at 3 moves the caret", tv, caret(text, 3), press(Qt::Key_Left), 2, {}, true},
        {"tv: Right at 3 moves the caret", tv, caret(text, 3), press(Qt::Key_Right), 4, {}, true},
        {"tv: Right at the end moves the focus", tv, caret(text, 6), press(Qt::Key_Right), {}, D::right, true},
        {"tv: Shift+Left is the field's", tv, caret(text, 3), press(Qt::Key_Left, Qt::ShiftModifier), {}, {}, false},
        {"tv: Up moves the focus", tv, caret(text, 3), press(Qt::Key_Up), {}, D::up, true},
        {"tv: Left over an emoji", tv, caret(QStringLiteral("a") + kThumb, 5), press(Qt::Key_Left), 1, {}, true},
        {"tv: a range collapses to its start", tv, {text, 1, 4}, press(Qt::Key_Left), 1, {}, true},
        {"tv: a range collapses to its end", tv, {text, 1, 4}, press(Qt::Key_Right), 4, {}, true},
        {"tv: with a range Down is the field's", tv, {text, 1, 4}, press(Qt::Key_Down), {}, {}, false},
        {"tv rtl: Right goes towards the start", tvRtl, caret(text, 3), press(Qt::Key_Right), 2, {}, true},
        {"tv rtl: Right at 0 moves the focus", tvRtl, caret(text, 0), press(Qt::Key_Right), {}, D::right, true},
        {"tv editing: Left inside is the field's", tvEditing, caret(text, 3), press(Qt::Key_Left), {}, {}, false},
        {"tv editing: Left at 0 moves the focus", tvEditing, caret(text, 0), press(Qt::Key_Left), {}, D::left, true},
        {"desktop: Down with a caret moves the focus", desktop, caret(text, 3), press(Qt::Key_Down), {}, D::down, true},
        {"desktop: Right inside is the field's", desktop, caret(text, 3), press(Qt::Key_Right), {}, {}, false},
        {"desktop: Right at the end moves the focus",
         desktop,
         caret(text, 6),
         press(Qt::Key_Right),
         {},
         D::right,
         true},
        {"desktop: with a range Down stays", desktop, {text, 2, 5}, press(Qt::Key_Down), {}, {}, false},
        {"desktop: with a range Right is the field's", desktop, {text, 2, 5}, press(Qt::Key_Right), {}, {}, false},
        {"desktop: no selection is a caret at the end",
         desktop,
         {text, -1, -1},
         press(Qt::Key_Right),
         {},
         D::right,
         true},
        {"desktop: an empty field leaves at once", desktop, caret({}, 0), press(Qt::Key_Left), {}, D::left, true},
        {"a release of an arrow is nobody's", desktop, caret(text, 0), release(Qt::Key_Left), {}, {}, false},
    };
    for (const auto &c : cases) {
        const TvTextOutcome out = decideTvTextKey(c.context, {}, c.state, c.key);
        EXPECT_EQ(out.handled, c.handled) << c.name;
        EXPECT_EQ(out.moveFocus, c.focus) << c.name;
        // Reduces the applied value to its caret, so a case needs to give just the position. With
        // nothing applied both sides are empty.
        EXPECT_EQ(out.apply ? std::optional(out.apply->caret) : std::nullopt, c.caret) << c.name;
        if (out.apply) {
            EXPECT_EQ(out.apply->text, c.state.text) << c.name << ": a caret move keeps the text";
        }
        // The key is held for a caret move but not for a focus move, although both are handled.
        EXPECT_EQ(out.holdKey, c.caret.has_value()) << c.name;
    }
}

TEST(TvTextField, GraphemeBoundaries)
{
    // The units are 0 and 1 for the accented e, 2 to 5 for the emoji and 6 for the z, which makes
    // the length 7 and the inner boundaries 2 and 6.
    const QString text = QStringLiteral("e\u0301") + kThumb + QStringLiteral("z"); // é as two units, 4-unit emoji
    EXPECT_EQ(nextGraphemeBoundary(text, 0), 2);
    // The step from 2 to 6 crosses two surrogate pairs, because the skin tone belongs to the thumb
    // before it. Stopping at 4 would split the emoji.
    EXPECT_EQ(nextGraphemeBoundary(text, 2), 6);
    // At either end the boundary is the position itself, here 7 and below 0, so a caller at the
    // edge gets a valid index and can see that there is nothing further.
    EXPECT_EQ(nextGraphemeBoundary(text, 7), 7);
    EXPECT_EQ(previousGraphemeBoundary(text, 6), 2);
    EXPECT_EQ(previousGraphemeBoundary(text, 2), 0);
    EXPECT_EQ(previousGraphemeBoundary(text, 0), 0);
}

} // namespace
} // namespace torvel
