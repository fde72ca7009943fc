/*
 * Keeps one queue of dialogs and one of snackbar messages, and presents the front of each. A
 * caller of request() waits on a completer until close() takes its dialog off the queue; answers,
 * choices, accepted texts and dismissals end there. The free functions wrap request() into typed
 * questions and turn a dismissal into false, no value or no call. Snackbar messages leave by
 * timer, by dismiss(), by their action or by replace().
 */
#include "ui/kit/dialog_service.h"

#include "frame/async/async_completer.h"
#include "ui/kit/kit_rules.h"

#include <algorithm>

namespace torvel {

DialogService::DialogService(QObject *parent) : QObject(parent) {}

DialogService::~DialogService()
{
    // Whoever still waits gets a dismissal (resumed later, from the event
    // loop, when there is one).
    for (Pending &pending : queue_)
        pending.done->complete(QVariantList{});
}

QCoro::Task<DialogAnswer> DialogService::request(DialogRequest request)
{
    auto done = makeCompleter();
    // Tested before the push. A request that joins behind another stays silent until close()
    // brings it to the front.
    const bool first = queue_.empty();
    queue_.push_back({std::move(request), done});
    if (first) {
        ++serial_;
        emit currentChanged();
    }
    // Only locals are used after this wait, since the destructor also completes done and the
    // service may then be gone.
    const std::optional<QVariant> closed = co_await awaitCompleter(done);
    const QVariantList answer = closed ? closed->toList() : QVariantList{};
    if (answer.isEmpty())
        co_return std::nullopt;
    co_return answer.front();
}

const DialogRequest &DialogService::current() const
{
    // Gives callers something to refer to when the queue is empty. Otherwise the reference is into
    // the front entry and ends with it.
    static const DialogRequest none;
    return queue_.empty() ? none : queue_.front().request;
}

DialogService::Kind DialogService::kind() const
{
    if (queue_.empty())
        return Kind::None;
    switch (current().kind) {
    case DialogKind::confirm: return Kind::Confirm;
    case DialogKind::choice: return Kind::Choice;
    case DialogKind::sheet: return Kind::Sheet;
    case DialogKind::categoryActions: return Kind::CategoryActions;
    case DialogKind::playlistChooser: return Kind::PlaylistChooser;
    case DialogKind::textEntry: return Kind::TextEntry;
    }
    return Kind::None;
}

DialogTexts DialogService::texts() const
{
    const DialogRequest &request = current();
    return {.title = request.title,
            .message = request.message,
            .confirmLabel = request.confirmLabel,
            .cancelLabel = request.cancelLabel};
}

QVariantList DialogService::choiceRows() const
{
    QVariantList rows;
    const DialogRequest &request = current();
    // A checkedIndex of -1, as openChoicePicker() sets for no match, checks no row.
    for (int i = 0; i < int(request.choices.size()); ++i)
        rows.push_back(QVariant::fromValue(DialogChoiceRow{.label = request.choices[size_t(i)].label,
                                                           .checked = i == request.checkedIndex,
                                                           .subtitle = request.choices[size_t(i)].subtitle}));
    return rows;
}

QVariantList DialogService::sheetRows() const
{
    QVariantList rows;
    for (const SheetRow &row : current().sheetRows)
        rows.push_back(QVariant::fromValue(row));
    return rows;
}

void DialogService::answer(const QVariant &value) { close(value); }

void DialogService::choose(int index)
{
    const DialogRequest &request = current();
    if (queue_.empty() || index < 0)
        return;
    // A sheet answers with the row's index, the other kinds with the chosen value. An index out of
    // range is ignored and the dialog stays open.
    if (request.kind == DialogKind::sheet) {
        if (index < int(request.sheetRows.size()))
            close(index);
        return;
    }
    if (index >= int(request.choices.size()))
        return;
    close(request.choices[size_t(index)].value);
}

void DialogService::dismiss() { close(std::nullopt); }

void DialogService::submitText(const QString &text)
{
    if (queue_.empty() || current().kind != DialogKind::textEntry)
        return;
    const TextEntryCheck &check = current().entryCheck;
    // Without a check the text is accepted as it is, even when empty. A verdict without a value
    // keeps the dialog open and shows its error.
    const TextEntryVerdict verdict = check ? check(text) : TextEntryVerdict{.value = text, .error = {}};
    if (verdict.value) {
        close(*verdict.value);
        return;
    }
    setEntryError(verdict.error);
}

void DialogService::clearEntryError() { setEntryError(QString()); }

void DialogService::setEntryError(const QString &error)
{
    if (entryError_ == error)
        return;
    entryError_ = error;
    emit entryErrorChanged();
}

void DialogService::close(DialogAnswer answer)
{
    if (queue_.empty())
        return;
    // Held here because pop_front() destroys the entry. The dialog is off the queue before its
    // caller is told.
    std::shared_ptr<Completer> done = queue_.front().done;
    queue_.pop_front();
    // The list keeps a dismissal apart from an answer: false travels as a list of one, a dismissal
    // as an empty list.
    done->complete(answer ? QVariantList{*answer} : QVariantList{});
    if (!queue_.empty())
        ++serial_;
    // The error belonged to the closed dialog and is cleared before the next one is announced.
    setEntryError(QString());
    emit currentChanged();
}

SnackbarService::SnackbarService(KeyTimerFactory timers, QObject *parent) : QObject(parent), timer_(timers()) {}

SnackbarService::~SnackbarService() = default;

void SnackbarService::show(const QString &message)
{
    if (message.isEmpty())
        return;
    queue_.push_back({message, std::nullopt});
    // Exactly one entry means nothing was showing; otherwise the message waits for those before
    // it.
    if (queue_.size() == 1)
        showFront();
}

void SnackbarService::replace(const QString &message, std::optional<SnackbarAction> action)
{
    // The timer of the message being replaced would otherwise dismiss the new one.
    timer_->stop();
    queue_.clear();
    // An action with nothing to run is dropped, so the message times out like a plain one.
    if (action && !action->run)
        action.reset();
    // An empty message just clears the snackbar, which still has to be announced.
    if (message.isEmpty()) {
        emit currentChanged();
        return;
    }
    queue_.push_back({message, std::move(action)});
    showFront();
}

void SnackbarService::runAction()
{
    if (!hasAction())
        return;
    // Taken before it runs: an action that shows a message of its own keeps
    // it, and a second press finds nothing to run.
    std::function<void()> run = std::move(queue_.front().action->run);
    dismiss();
    run();
}

void SnackbarService::dismiss()
{
    if (queue_.empty())
        return;
    timer_->stop();
    queue_.pop_front();
    if (!queue_.empty())
        showFront();
    else
        emit currentChanged();
}

// Needs a non-empty queue. The time starts when a message reaches the front, not when it was
// queued.
void SnackbarService::showFront()
{
    // A message with an action waits for the user.
    if (queue_.front().action)
        timer_->stop();
    else
        timer_->start(kShowMs, [this] { dismiss(); });
    emit currentChanged();
}

const Provider<DialogService> &dialogServiceProvider()
{
    static const Provider<DialogService> p("dialogServiceProvider",
                                           [](ProviderRef &) { return std::make_shared<DialogService>(); });
    return p;
}

const Provider<SnackbarService> &snackbarServiceProvider()
{
    static const Provider<SnackbarService> p("snackbarServiceProvider",
                                             [](ProviderRef &) { return std::make_shared<SnackbarService>(); });
    return p;
}

QCoro::Task<bool> showConfirmDialog(ProviderContainer &container, QString title, QString message, QString confirmLabel)
{
    std::shared_ptr<DialogService> dialogs = container.read(dialogServiceProvider());
    const DialogAnswer answer = co_await dialogs->request({.kind = DialogKind::confirm,
                                                           .title = std::move(title),
                                                           .message = std::move(message),
                                                           .confirmLabel = std::move(confirmLabel)});
    // A dismissal counts as false, just like a refusal.
    co_return answer && answer->toBool();
}

QCoro::Task<bool> showConfirmDialog(ProviderContainer &container, DialogRequest request)
{
    std::shared_ptr<DialogService> dialogs = container.read(dialogServiceProvider());
    // Set whatever kind the caller passed.
    request.kind = DialogKind::confirm;
    const DialogAnswer answer = co_await dialogs->request(std::move(request));
    co_return answer && answer->toBool();
}

QCoro::Task<void> openChoicePicker(ProviderContainer &container, ChoicePicker picker,
                                   std::function<void(const QVariant &)> onChanged)
{
    std::shared_ptr<DialogService> dialogs = container.read(dialogServiceProvider());
    DialogRequest request{.kind = DialogKind::choice, .title = std::move(picker.title)};
    std::vector<ChoiceValue> values;
    values.reserve(picker.choices.size());
    for (const DialogChoice &choice : picker.choices)
        values.push_back({choice.value});
    // Found before the choices are moved into the request below. When the current value is not
    // among them, the index is -1.
    request.checkedIndex = currentChoiceIndex(values, ChoiceValue{picker.current}).value_or(-1);
    request.initialIndex = request.checkedIndex;
    request.look.settingsPicker = true;
    request.choices = std::move(picker.choices);
    auto shown = dialogs->request(std::move(request));
    const DialogAnswer answer = co_await shown;
    // Picking the value that is already current calls onChanged too; a dismissal does not.
    if (answer && onChanged)
        onChanged(*answer);
}

QCoro::Task<std::optional<QString>> showTextEntry(ProviderContainer &container, DialogRequest request)
{
    std::shared_ptr<DialogService> dialogs = container.read(dialogServiceProvider());
    request.kind = DialogKind::textEntry;
    auto shown = dialogs->request(std::move(request));
    const DialogAnswer answer = co_await shown;
    // Only a real QString counts; other types are not converted. An empty text is a valid answer,
    // distinct from no value.
    if (!answer || answer->typeId() != QMetaType::QString)
        co_return std::nullopt;
    const QString text = answer->toString();
    co_return text;
}

QCoro::Task<std::optional<int>> openOptionsSheet(ProviderContainer &container, OptionsSheet sheet)
{
    std::shared_ptr<DialogService> dialogs = container.read(dialogServiceProvider());
    DialogRequest request{
        .kind = DialogKind::sheet, .title = std::move(sheet.heading), .message = std::move(sheet.message)};
    request.look.key = std::move(sheet.key);
    request.look.framed = sheet.framed;
    // With 4 rows, 9 becomes 3 and -2 becomes 0. The inner max keeps the upper bound at 0 for an
    // empty sheet, as std::clamp needs bounds in order.
    request.initialIndex = std::clamp(sheet.initialIndex, 0, std::max(0, int(sheet.rows.size()) - 1));
    // Taken before the rows are moved away; the answer is checked against it below.
    const int count = int(sheet.rows.size());
    request.sheetRows = std::move(sheet.rows);
    auto shown = dialogs->request(std::move(request));
    const DialogAnswer answer = co_await shown;
    if (!answer)
        co_return std::nullopt;
    bool ok = false;
    const int index = answer->toInt(&ok);
    // answer() can close a sheet with any value, so one that is no number or no row's index is
    // treated as a dismissal.
    if (!ok || index < 0 || index >= count)
        co_return std::nullopt;
    co_return index;
}

} // namespace torvel
