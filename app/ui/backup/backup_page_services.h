#pragma once
// What the backup page acts with, and the platform's pieces behind its
// files: the picker and the save dialog (the kit's file dialog over the
// application's window, in the backups folder), and the share sheet, which
// this desktop build does not have (sharing answers false). Tests put fakes
// in their places.

#include "backup/backup_service.h"
#include "backup/saved_backups.h"
#include "frame/device_profile.h"
#include "frame/provider_container.h"
#include "frame/timer_clock.h"
#include "parental/pin_purpose.h"
#include "ui/kit/dialog_service.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

const Provider<BackupFilePicker> &backupFilePickerProvider();
const Provider<BackupSaveDialog> &backupSaveDialogProvider();
// The documents folder the save dialog starts in; the system's.
const Provider<std::function<std::optional<QString>()>> &backupDocumentsFolderProvider();
// The timers of the screen's two 5-second refresh limits.
const Provider<TimerClock> &backupScreenClockProvider();

// What the backup page acts with.
struct BackupPageServices {
    std::shared_ptr<BackupService> service;
    std::function<QCoro::Task<QString>()> supportFolder;
    BackupFilePlatform files;
    SavedBackupsFolder::Writer writer = writeFileAtomically;
    // The parental PIN when parental control is active (true at once
    // otherwise).
    std::function<QCoro::Task<bool>(PinPurpose)> confirmPin;
    // A confirmation dialog: true when confirmed.
    std::function<QCoro::Task<bool>(DialogRequest)> confirm;
    // Pushes a location on the router.
    std::function<void(QString)> push;
    std::shared_ptr<TimerClock> clock;
    FormFactor formFactor = FormFactor::desktop;
    // The device profile's file-picker capability (a desktop always picks).
    bool filePickerCapability = true;
    // The 24-hour clock for the dates shown.
    std::function<bool()> use24Hour;
    // Runs the callback after the next frame of the screen's window; unset,
    // on the next turn of the event loop.
    std::function<void(std::function<void()>)> afterFrame;

    bool tv() const { return formFactor == FormFactor::tv; }
    // The 24-hour clock's answer (true when unset).
    bool uses24Hour() const { return use24Hour ? use24Hour() : true; }
};

// The services of the page from its container; `owner` is the page, whose
// window's frames the callbacks after a frame wait for.
BackupPageServices backupPageServicesOf(ProviderContainer &container, QObject *owner);

} // namespace torvel
