#pragma once
// The texts of the application's own file dialog: its titles, buttons, the
// parent-folder row, the name field and every issue it reports.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

#include <QString>

namespace torvel {

enum class FileDialogText {
    chooseFile,
    saveFile,
    open,
    save,
    cancel,
    parentFolder,
    fileName,
    emptyFolder,
    folderMissing,
    folderUnreadable,
    nameEmpty,
    nameInvalid,
    nameIsFolder,
    fileMissing,
    replaceQuestion,
    replace,
    keep,
};

TORVEL_TEXT_CATALOGUE_OF(FileDialogText);

inline QString fileDialogText(const AppLocalizations &l10n, FileDialogText text) { return catalogueText(l10n, text); }

} // namespace torvel
