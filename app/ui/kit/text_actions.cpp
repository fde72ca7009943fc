/*
 * Defines the default clipboard and share actions, plus the flag that tells the interface not to
 * offer sharing. Each provider is a function-local static, built at the first call and the same
 * object afterwards.
 */
#include "ui/kit/text_actions.h"

#include "frame/state_error.h"

#include <QClipboard>
#include <QGuiApplication>

#include <memory>

namespace torvel {

namespace {

QCoro::Task<void> copyToClipboard(QString text)
{
    // The cast gives null both when no application exists and when it is a plain QCoreApplication,
    // so the clipboard is asked for only under a GUI application.
    QClipboard *clipboard =
        qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard)
        throw StateError("no clipboard without a GUI application");
    clipboard->setText(text, QClipboard::Clipboard);
    co_return;
}

QCoro::Task<void> shareWithoutShareSheet(QString)
{
    throw TextActionUnavailable("sharing is not available on this system");
    // Never reached, but it makes the function a coroutine: the throw then surfaces where the task
    // is awaited, not at the call.
    co_return;
}

} // namespace

const Provider<TextAction> &copyTextActionProvider()
{
    static const Provider<TextAction> p("copyTextActionProvider",
                                        [](ProviderRef &) { return std::make_shared<TextAction>(copyToClipboard); });
    return p;
}

const Provider<TextAction> &shareTextActionProvider()
{
    static const Provider<TextAction> p(
        "shareTextActionProvider", [](ProviderRef &) { return std::make_shared<TextAction>(shareWithoutShareSheet); });
    return p;
}

const Provider<bool> &shareSheetAvailableProvider()
{
    static const Provider<bool> p("shareSheetAvailableProvider",
                                  [](ProviderRef &) { return std::make_shared<bool>(false); });
    return p;
}

} // namespace torvel
