#pragma once
// Modal dialogs and snackbars as requests to services of the container: C++
// flows await a dialog's answer; the application root renders the current
// request with one DialogHost and the current message with one SnackbarHost.
// Requests wait their turn, one dialog at a time. A dismissed dialog (Escape,
// Back, a press outside it) answers none.

#include "frame/provider_container.h"
#include "ui/focus/key_timer.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace torvel {

class Completer;

// A screen's own dialog kinds (categoryActions, playlistChooser) carry their
// body, a QML file of the screen's area, and what it draws as one value,
// `view`, which that body reads; the host knows neither.
enum class DialogKind { confirm, choice, sheet, categoryActions, playlistChooser, textEntry };

struct DialogChoice {
    QString label;
    QVariant value;
    // A second line under the label (the settings picker only).
    QString subtitle = {};
};

// A choice row as the host draws it.
class DialogChoiceRow {
    Q_GADGET
    QML_VALUE_TYPE(dialogChoiceRow)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(bool checked MEMBER checked CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
public:
    QString label;
    bool checked = false;
    QString subtitle = {};
    bool operator==(const DialogChoiceRow &) const = default;
};

// One row of an options sheet: an icon (a KitIcon name), its label, and
// whether it does something destructive (drawn in the danger colours); the
// host draws these values. With a tone (a Theme.ToneValue) the icon stands
// in an IconBadge of that tone; a row's own key replaces the host's.
class SheetRow {
    Q_GADGET
    QML_VALUE_TYPE(sheetRow)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(bool danger MEMBER danger CONSTANT)
    Q_PROPERTY(int tone MEMBER tone CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
public:
    static constexpr int kNoTone = -1;
    QString icon;
    QString label;
    bool danger = false;
    int tone = kNoTone;
    QString key = {};
    bool operator==(const SheetRow &) const = default;
};

// A text entry's verdict on the submitted text: the value it closes with,
// or the message under the field while it stays open.
struct TextEntryVerdict {
    std::optional<QString> value;
    QString error;
};
using TextEntryCheck = std::function<TextEntryVerdict(const QString &text)>;

// The texts of the shown request: its title, the line below it and its two
// buttons' labels (the cancelling one empty for the host's "Cancel").
class DialogTexts {
    Q_GADGET
    QML_VALUE_TYPE(dialogTexts)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(QString confirmLabel MEMBER confirmLabel CONSTANT)
    Q_PROPERTY(QString cancelLabel MEMBER cancelLabel CONSTANT)
public:
    QString title;
    QString message;
    QString confirmLabel;
    QString cancelLabel;
    bool operator==(const DialogTexts &) const = default;
};

// How a request is drawn: its own keys (the dialog's and its two buttons';
// empty keep the host's "confirm-dialog" keys), an icon (a KitIcon name:
// the confirmation is then an alert, the icon in a circle above,
// everything centred), an icon before its title (not with `icon`), an icon
// on the confirming button, a badge above the title (a KitIcon name and a
// Theme.ToneValue, in place of `icon` and `leadingIcon`; the dialog then
// takes the frame of the application's own dialogs, DialogFrame's width
// and margins), the danger colours on the confirming button of a
// destructive confirmation, the most lines of its title, the most width (0:
// the host's own), a choice drawn as a settings picker (option tiles
// with a check circle and subtitles) rather than the sort menu's radio
// rows, and options drawn as a dialog in the centre, in DialogFrame's
// geometry, rather than as a sheet at the bottom (`framed`).
class DialogLook {
    Q_GADGET
    QML_VALUE_TYPE(dialogLook)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString cancelKey MEMBER cancelKey CONSTANT)
    Q_PROPERTY(QString confirmKey MEMBER confirmKey CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString leadingIcon MEMBER leadingIcon CONSTANT)
    Q_PROPERTY(QString confirmIcon MEMBER confirmIcon CONSTANT)
    Q_PROPERTY(QString badgeIcon MEMBER badgeIcon CONSTANT)
    Q_PROPERTY(int badgeTone MEMBER badgeTone CONSTANT)
    Q_PROPERTY(bool danger MEMBER danger CONSTANT)
    Q_PROPERTY(int titleLines MEMBER titleLines CONSTANT)
    Q_PROPERTY(int maxWidth MEMBER maxWidth CONSTANT)
    Q_PROPERTY(bool settingsPicker MEMBER settingsPicker CONSTANT)
    Q_PROPERTY(bool framed MEMBER framed CONSTANT)
public:
    QString key;
    QString cancelKey;
    QString confirmKey;
    QString icon;
    QString leadingIcon;
    QString confirmIcon;
    QString badgeIcon;
    int badgeTone = 0;
    bool danger = false;
    int titleLines = 3;
    int maxWidth = 0;
    bool settingsPicker = false;
    bool framed = false;
    bool operator==(const DialogLook &) const = default;
};

// A text entry's field: its text at first, its label and its key.
class DialogEntry {
    Q_GADGET
    QML_VALUE_TYPE(dialogEntry)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
public:
    QString text;
    QString label;
    QString key;
    bool operator==(const DialogEntry &) const = default;
};

struct DialogRequest {
    DialogKind kind = DialogKind::confirm;
    QString title;
    QString message;
    // The confirming button of a confirmation, and its cancelling one
    // ("Cancel" when empty).
    QString confirmLabel;
    QString cancelLabel;
    // The rows of a choice, the checked one (-1 for none) and the row that
    // takes the focus first (-1 for none: the settings picker only).
    std::vector<DialogChoice> choices;
    int checkedIndex = -1;
    int initialIndex = 0;
    DialogLook look;
    // The rows of an options sheet (its heading is `title`, its line below
    // `message`; `initialIndex` is the row focused first); the answer is the
    // row's index.
    std::vector<SheetRow> sheetRows;
    // A text entry: its field, and the check each submission goes through
    // (without one the text is taken as it is). `confirmLabel`, the look's
    // `confirmIcon` and keys are its buttons'.
    DialogEntry entry;
    TextEntryCheck entryCheck;
    // A screen's own dialog kind: its body (a QML file with the properties
    // `view` and `choose`, a function taking the answer) and what it draws
    // (a value type of that screen).
    QUrl body;
    QVariant view;
};

// The value a dialog closed with; none when it was dismissed.
using DialogAnswer = std::optional<QVariant>;

class DialogService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the dialogs are UiServices.dialogs")
    Q_PROPERTY(bool open READ isOpen NOTIFY currentChanged)
    // Increases with every request shown.
    Q_PROPERTY(int serial READ serial NOTIFY currentChanged)
    // None while nothing is open.
    Q_PROPERTY(torvel::DialogService::Kind kind READ kind NOTIFY currentChanged)
    Q_PROPERTY(torvel::DialogTexts texts READ texts NOTIFY currentChanged)
    Q_PROPERTY(torvel::DialogLook look READ look NOTIFY currentChanged)
    Q_PROPERTY(torvel::DialogEntry entry READ entry NOTIFY currentChanged)
    // The rows of a choice (DialogChoiceRow values) and of a sheet
    // (SheetRow values).
    Q_PROPERTY(QVariantList choices READ choiceRows NOTIFY currentChanged)
    Q_PROPERTY(QVariantList sheetRows READ sheetRows NOTIFY currentChanged)
    Q_PROPERTY(int initialIndex READ initialIndex NOTIFY currentChanged)
    Q_PROPERTY(QUrl body READ body NOTIFY currentChanged)
    Q_PROPERTY(bool hasBody READ hasBody NOTIFY currentChanged)
    Q_PROPERTY(QVariant view READ view NOTIFY currentChanged)
    // The message under a text entry's field after a refused submission;
    // empty again at the next edit.
    Q_PROPERTY(QString entryError READ entryError NOTIFY entryErrorChanged)

public:
    enum class Kind { None, Confirm, Choice, Sheet, CategoryActions, PlaylistChooser, TextEntry };
    Q_ENUM(Kind)

    explicit DialogService(QObject *parent = nullptr);
    ~DialogService() override;

    // Shows the request once the dialogs before it have closed; the answer
    // comes when it closes. Tests put a fake in the container that answers
    // at once.
    virtual QCoro::Task<DialogAnswer> request(DialogRequest request);

    bool isOpen() const { return !queue_.empty(); }
    int serial() const { return serial_; }
    Kind kind() const;
    DialogTexts texts() const;
    DialogLook look() const { return current().look; }
    DialogEntry entry() const { return current().entry; }
    QVariantList choiceRows() const;
    QVariantList sheetRows() const;
    int initialIndex() const { return current().initialIndex; }
    QUrl body() const { return current().body; }
    bool hasBody() const { return !current().body.isEmpty(); }
    QVariant view() const { return current().view; }
    QString entryError() const { return entryError_; }

    // The host's answers to the current dialog: closed with a value, with the
    // value of a choice row (or the index of a sheet's row), or dismissed.
    Q_INVOKABLE void answer(const QVariant &value);
    Q_INVOKABLE void choose(int index);
    Q_INVOKABLE void dismiss();
    // A text entry's submission: closed with the check's value, or kept open
    // with its message.
    Q_INVOKABLE void submitText(const QString &text);
    // The user edited the field: the message goes.
    Q_INVOKABLE void clearEntryError();

signals:
    void currentChanged();
    void entryErrorChanged();

private:
    struct Pending {
        DialogRequest request;
        std::shared_ptr<Completer> done;
    };
    const DialogRequest &current() const;
    void close(DialogAnswer answer);

    void setEntryError(const QString &error);

    std::deque<Pending> queue_;
    int serial_ = 0;
    QString entryError_;
};

// The action a snackbar offers: its label and what it runs.
struct SnackbarAction {
    QString label;
    std::function<void()> run;
};

// One short message at the bottom of the window at a time. show() queues a
// message for kShowMs (or until dismissed) after those before it; replace()
// drops what is shown and queued and shows its message at once: without an
// action for kShowMs, with one until the action runs or it is dismissed.
class SnackbarService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the snackbar is UiServices.snackbar")
    Q_PROPERTY(bool visible READ isVisible NOTIFY currentChanged)
    Q_PROPERTY(QString message READ message NOTIFY currentChanged)
    // The action's label; empty without an action.
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY currentChanged)
    Q_PROPERTY(bool hasAction READ hasAction NOTIFY currentChanged)

public:
    static constexpr int kShowMs = 4000;
    explicit SnackbarService(KeyTimerFactory timers = eventLoopKeyTimers(), QObject *parent = nullptr);
    ~SnackbarService() override;

    Q_INVOKABLE void show(const QString &message);
    void replace(const QString &message, std::optional<SnackbarAction> action);
    Q_INVOKABLE void replace(const QString &message) { replace(message, std::nullopt); }
    // Runs the shown message's action once and closes the message.
    Q_INVOKABLE void runAction();
    Q_INVOKABLE void dismiss();
    bool isVisible() const { return !queue_.empty(); }
    QString message() const { return queue_.empty() ? QString() : queue_.front().message; }
    QString actionLabel() const { return hasAction() ? queue_.front().action->label : QString(); }
    bool hasAction() const { return !queue_.empty() && queue_.front().action.has_value(); }

signals:
    void currentChanged();

private:
    struct Entry {
        QString message;
        std::optional<SnackbarAction> action;
    };
    void showFront();

    std::deque<Entry> queue_;
    std::unique_ptr<KeyTimer> timer_;
};

const Provider<DialogService> &dialogServiceProvider();
const Provider<SnackbarService> &snackbarServiceProvider();

// A yes/no confirmation: "Cancel" (focused first) answers false, the confirm
// button true, a dismissal false.
QCoro::Task<bool> showConfirmDialog(ProviderContainer &container, QString title, QString message, QString confirmLabel);
// The same for a confirmation request of its own (keys, icon, title lines).
QCoro::Task<bool> showConfirmDialog(ProviderContainer &container, DialogRequest request);

// An options sheet at the bottom of the window: its heading and rows, the
// row focused first. The answer is the chosen row's index, none when the
// sheet was dismissed (Escape, Back, a press outside).
struct OptionsSheet {
    QString heading;
    std::vector<SheetRow> rows;
    int initialIndex = 0;
    // A line under the heading, and the sheet's own key (the host's
    // "options-sheet" when empty).
    QString message = {};
    QString key = {};
    // Shown as a dialog in the centre (DialogFrame's geometry) rather than
    // at the bottom.
    bool framed = false;
};
QCoro::Task<std::optional<int>> openOptionsSheet(ProviderContainer &container, OptionsSheet sheet);

// A text entry dialog (kind textEntry): the value its check accepted, none
// when it was dismissed or cancelled.
QCoro::Task<std::optional<QString>> showTextEntry(ProviderContainer &container, DialogRequest request);

// The picker of a choice setting: the first choice whose value equals
// `current` is checked and takes the focus (none when no choice matches).
// `onChanged` gets the value the picker closed with, also the current one;
// nothing happens when it is dismissed.
struct ChoicePicker {
    QString title;
    std::vector<DialogChoice> choices;
    QVariant current;
};
QCoro::Task<void> openChoicePicker(ProviderContainer &container, ChoicePicker picker,
                                   std::function<void(const QVariant &)> onChanged);

// Runs `action` with the owner's busy flag set (owner.setBusy(bool)), and
// clears it however the action ends; its result or its exception passes
// through unchanged. An asynchronous job the action starts is not awaited.
template <typename Owner, typename Action>
decltype(auto) runBusy(Owner &owner, Action &&action)
{
    struct Clear {
        Owner &owner;
        ~Clear() { owner.setBusy(false); }
    };
    owner.setBusy(true);
    Clear clear{owner};
    return std::forward<Action>(action)();
}

} // namespace torvel
