#pragma once
// Two replaceable operations on one text, held by the container: putting it
// on the clipboard and handing it to the platform's share sheet. Each
// completes when done and fails (throws) when it could not be done. Tests put
// their own in their places.

#include "frame/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <stdexcept>
#include <string>

namespace torvel {

using TextAction = std::function<QCoro::Task<void>(QString text)>;

// What an action the platform cannot perform raises.
class TextActionUnavailable : public std::runtime_error {
public:
    explicit TextActionUnavailable(const std::string &what) : std::runtime_error(what) {}
};

// Puts the text on the application's clipboard as plain text; fails without
// a GUI application.
const Provider<TextAction> &copyTextActionProvider();
// This desktop build has no share sheet: fails at once with
// TextActionUnavailable.
const Provider<TextAction> &shareTextActionProvider();
// Whether the platform has a share sheet, so that a Share button is shown at
// all: false on this system.
const Provider<bool> &shareSheetAvailableProvider();

} // namespace torvel
