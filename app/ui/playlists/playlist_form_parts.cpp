#include "ui/playlists/playlist_form_parts.h"

#include "ui/playlists/playlist_form_model.h"

namespace torvel {

PlaylistFormPart::PlaylistFormPart(PlaylistFormModel &form) : QObject(&form), form_(form) {}

// ---- the way in ----

void PlaylistFormModePart::refresh()
{
    QString icon;
    switch (form_.mode()) {
    case PlaylistFormMode::xtream: icon = QStringLiteral("server"); break;
    case PlaylistFormMode::m3uUrl: icon = QStringLiteral("link"); break;
    case PlaylistFormMode::m3uFile:
        icon = form_.canPickFiles() ? QStringLiteral("folder") : QStringLiteral("folderOff");
        break;
    }
    const QString field = form_.mode() == PlaylistFormMode::m3uUrl ? QStringLiteral("playlists-m3u-url-field")
                                                                   : QStringLiteral("playlists-server-field");
    show(state_, State{.name = form_.modeName(), .connectionIcon = icon, .firstFieldKey = field});
}

// ---- the Xtream login ----

void PlaylistXtreamFields::refresh()
{
    show(state_, State{.server = form_.serverText(),
                       .username = form_.usernameText(),
                       .password = form_.passwordText(),
                       .obscurePassword = form_.obscurePassword(),
                       .serverMessage = form_.fieldMessage(FormField::server),
                       .usernameMessage = form_.fieldMessage(FormField::username),
                       .passwordMessage = form_.fieldMessage(FormField::password)});
}

void PlaylistXtreamFields::setServerText(const QString &text) { form_.setServerText(text); }
void PlaylistXtreamFields::setUsernameText(const QString &text) { form_.setUsernameText(text); }
void PlaylistXtreamFields::setPasswordText(const QString &text) { form_.setPasswordText(text); }

// ---- the M3U source ----

void PlaylistM3uFields::refresh()
{
    const QString fileName = form_.fileName();
    const bool file = form_.mode() == PlaylistFormMode::m3uFile;
    const bool pickable = file && form_.canPickFiles();
    show(state_, State{.url = form_.m3uUrlText(),
                       .urlMessage = form_.fieldMessage(FormField::m3uUrl),
                       .fileName = fileName,
                       .fileMessage = form_.fieldMessage(FormField::m3uFile),
                       .fileCardShown = pickable && !fileName.isEmpty(),
                       .fileChooserShown = pickable && fileName.isEmpty(),
                       .noPickerShown = file && !form_.canPickFiles()});
}

void PlaylistM3uFields::setUrlText(const QString &text) { form_.setM3uUrlText(text); }

// ---- the name ----

void PlaylistNameField::refresh()
{
    show(state_, State{.text = form_.nameText(), .message = form_.fieldMessage(FormField::name)});
}

void PlaylistNameField::setText(const QString &text) { form_.setNameText(text); }

// ---- the guide rows ----

PlaylistGuideRows::PlaylistGuideRows(PlaylistFormModel &form) : QAbstractListModel(&form), form_(form) {}

void PlaylistGuideRows::refresh()
{
    const QStringList links = form_.epgRows();
    const QStringList messages = form_.epgRowMessages();
    QList<Row> next;
    for (qsizetype i = 0; i < links.size(); ++i)
        next << Row{.link = links[i], .message = messages.value(i)};

    // The places both lists have change their values; places are added or
    // taken away at the end.
    const qsizetype common = std::min(rows_.size(), next.size());
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < common; ++i) {
        if (rows_[i] == next[i])
            continue;
        rows_[i] = next[i];
        if (first < 0)
            first = i;
        last = i;
    }
    if (first >= 0)
        emit dataChanged(index(int(first)), index(int(last)));
    if (next.size() > rows_.size()) {
        beginInsertRows({}, int(rows_.size()), int(next.size() - 1));
        rows_ = next;
        endInsertRows();
    } else if (next.size() < rows_.size()) {
        beginRemoveRows({}, int(next.size()), int(rows_.size() - 1));
        rows_ = next;
        endRemoveRows();
    }

    const bool canAdd = form_.canAddEpgRow();
    const bool canRemove = form_.canRemoveEpgRow();
    if (canAdd != canAdd_ || canRemove != canRemove_) {
        canAdd_ = canAdd;
        canRemove_ = canRemove;
        emit limitsChanged();
    }
}

int PlaylistGuideRows::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant PlaylistGuideRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row &row = rows_[index.row()];
    switch (role) {
    case LinkRole: return row.link;
    case MessageRole: return row.message;
    default: return {};
    }
}

QHash<int, QByteArray> PlaylistGuideRows::roleNames() const
{
    return {{LinkRole, QByteArrayLiteral("link")}, {MessageRole, QByteArrayLiteral("message")}};
}

// ---- the options ----

void PlaylistFormOptions::refresh()
{
    show(state_, State{.userAgentName = form_.uaChoiceName(),
                       .customUserAgent = form_.customUserAgentText(),
                       .userAgentMessage = form_.fieldMessage(FormField::userAgent),
                       .encodingName = form_.encodingName(),
                       .advancedOpen = form_.advancedOpen(),
                       .loginOptionsShown = form_.advancedOpen() && form_.mode() == PlaylistFormMode::xtream,
                       .liveFormatName = form_.liveFormatName(),
                       .allowBadCert = form_.allowBadCert(),
                       .refreshHours = form_.refreshHoursValue(),
                       .catchupStyleName = form_.catchupStyleName(),
                       .correction = {.text = form_.correctionText(),
                                      .canStepDown = form_.canStepCorrectionDown(),
                                      .canStepUp = form_.canStepCorrectionUp()}});
}

void PlaylistFormOptions::setCustomUserAgentText(const QString &text) { form_.setCustomUserAgentText(text); }
void PlaylistFormOptions::setAllowBadCert(bool allow) { form_.setAllowBadCert(allow); }

// ---- the status ----

void PlaylistFormStatus::refresh()
{
    show(state_, State{.checking = form_.checking(),
                       .banner = form_.bannerView(),
                       .linkFilled = form_.linkFilled(),
                       .linkRefused = form_.linkRefusedShown()});
}

// ---- the dialog ----

void PlaylistFormDialogPart::refresh()
{
    show(state_, State{.name = form_.dialogName(),
                       .title = form_.dialogTitle(),
                       .message = form_.dialogMessage(),
                       .certificateProblem = form_.dialogCertificateProblem(),
                       .icon = form_.dialogCertificateProblem() ? QStringLiteral("lock") : QStringLiteral("cloudOff")});
}

} // namespace torvel
