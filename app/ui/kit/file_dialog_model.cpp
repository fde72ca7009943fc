/*
 * Lists one folder of the disk at a time and turns row activations and a typed name into a single
 * answer, a file URL or an empty one. start() comes after the mode, suffix and texts are set,
 * because their setters do not rebuild the rows. From there folder changes go through enter(),
 * which swaps rows, selection and focus together or leaves them as they were and records an issue.
 * confirm() checks the name against the disk and either finishes, reports an issue or raises the
 * replace question. No file is written here: finished() hands the URL to whoever does that.
 */
#include "ui/kit/file_dialog_model.h"

#include "frame/file_replace.h"
#include "frame/l10n/l10n.h"
#include "frame/l10n/l10n_bridge.h"
#include "ui/kit/file_dialog_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>

namespace torvel {

namespace {

// Whether the folder can be listed: opened as the system opens it, so that
// a folder that is there but refuses its reading is told from one that is
// not there at all.
FileDialogIssue folderOpenIssue(const QString &folder)
{
    // QDir's listing comes back empty both for an empty folder and for one that fails, so the
    // folder is opened once here to get the reason from errno.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir) {
        ::closedir(dir);
        return FileDialogIssue::none;
    }
    return errno == ENOENT || errno == ENOTDIR ? FileDialogIssue::folderMissing : FileDialogIssue::folderUnreadable;
}

FileDialogText issueTextId(FileDialogIssue issue)
{
    // There is no default branch, so a compiler can warn when a new issue has no text. `none`
    // shares the last text, but issueText() returns before asking for it.
    switch (issue) {
    case FileDialogIssue::folderMissing: return FileDialogText::folderMissing;
    case FileDialogIssue::folderUnreadable: return FileDialogText::folderUnreadable;
    case FileDialogIssue::nameEmpty: return FileDialogText::nameEmpty;
    case FileDialogIssue::nameInvalid: return FileDialogText::nameInvalid;
    case FileDialogIssue::nameIsFolder: return FileDialogText::nameIsFolder;
    case FileDialogIssue::fileMissing:
    case FileDialogIssue::none: break;
    }
    return FileDialogText::fileMissing;
}

// The issues that editing the name can cure; setFileName() clears these and leaves folder issues
// standing.
bool isNameIssue(FileDialogIssue issue)
{
    return issue == FileDialogIssue::nameEmpty || issue == FileDialogIssue::nameInvalid ||
           issue == FileDialogIssue::nameIsFolder;
}

} // namespace

FolderListing listFolder(const QString &folder, const QString &suffix)
{
    FolderListing listing;
    if (folder.isEmpty()) {
        listing.issue = FileDialogIssue::folderMissing;
        return listing;
    }
    listing.issue = folderOpenIssue(folder);
    if (listing.issue != FileDialogIssue::none)
        return listing;
    const QDir dir(folder);
    const QFileInfoList infos = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                                  QDir::DirsFirst | QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    // The dot is part of the comparison: with "json", "data.JSON" is listed and "datajson" is not.
    // Folders skip this filter, so the user can still go into them.
    const QString ending = QLatin1Char('.') + suffix;
    for (const QFileInfo &info : infos) {
        const bool isFolder = info.isDir();
        if (!isFolder && !suffix.isEmpty() && !info.fileName().endsWith(ending, Qt::CaseInsensitive))
            continue;
        FileDialogEntry entry;
        entry.name = info.fileName();
        entry.path = info.absoluteFilePath();
        entry.folder = isFolder;
        listing.entries.push_back(std::move(entry));
    }
    return listing;
}

QString nameWithSuffix(const QString &typed, const QString &suffix)
{
    const QString name = typed.trimmed();
    if (suffix.isEmpty() || name.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
        return name;
    // A dot already typed at the end is reused: with "json", "report" and "report." both give
    // "report.json", and "report.JSON" stays as typed.
    return name.endsWith(QLatin1Char('.')) ? name + suffix : name + QLatin1Char('.') + suffix;
}

SaveTarget saveTargetFor(const QString &folder, const QString &typed, const QString &suffix)
{
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return {FileDialogIssue::nameEmpty, {}};
    // Checked before the path is built, since "../x" or "/x" would lead out of the folder, and "."
    // would otherwise get a suffix and pass as a file name.
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name == QStringLiteral(".") ||
        name == QStringLiteral(".."))
        return {FileDialogIssue::nameInvalid, {}};
    const QString path = QDir(folder).filePath(nameWithSuffix(name, suffix));
    const QFileInfo info(path);
    if (info.isDir())
        return {FileDialogIssue::nameIsFolder, {}};
    // exists() follows links and is false for a link whose target is gone; isSymLink() makes such
    // a name count as taken too.
    return {FileDialogIssue::none, path, info.exists() || info.isSymLink()};
}

FileDialogModel::FileDialogModel(QObject *parent) : QObject(parent) {}

FileDialogModel::~FileDialogModel() = default;

void FileDialogModel::setMode(Mode mode)
{
    if (mode_ == mode)
        return;
    mode_ = mode;
    emit modeChanged();
    emit textsChanged();
    // canConfirm depends on the mode as well as the selection and is announced by this signal.
    emit selectedIndexChanged();
}

L10nTexts *FileDialogModel::texts() const { return texts_; }

void FileDialogModel::setTexts(L10nTexts *texts)
{
    if (texts_ == texts)
        return;
    // Held in a QPointer, so texts destroyed elsewhere read as null and the labels become empty.
    // The parent row's name is the exception: it is fixed when enter() builds the rows.
    texts_ = texts;
    emit textsChanged();
    emit issueChanged();
    emit replaceQuestionChanged();
}

void FileDialogModel::setRequestedTitle(const QString &title)
{
    if (requestedTitle_ == title)
        return;
    requestedTitle_ = title;
    emit textsChanged();
}

void FileDialogModel::setSuffix(const QString &suffix)
{
    if (suffix_ == suffix)
        return;
    suffix_ = suffix;
    emit suffixChanged();
}

QString FileDialogModel::folderText() const { return isolateLtr(QDir::toNativeSeparators(folder_)); }

QVariantList FileDialogModel::entries() const
{
    QVariantList list;
    list.reserve(qsizetype(rows_.size()));
    for (const FileDialogEntry &row : rows_)
        list.append(QVariant::fromValue(row));
    return list;
}

bool FileDialogModel::empty() const
{
    // A folder showing just its parent row counts as empty.
    return std::none_of(rows_.begin(), rows_.end(), [](const FileDialogEntry &row) { return !row.parent; });
}

void FileDialogModel::setFileName(const QString &name)
{
    if (fileName_ != name) {
        fileName_ = name;
        emit fileNameChanged();
        // The question was about the name that was there.
        setReplacing({});
    }
    // Outside the comparison above, so taking the same name again, for instance by activating its
    // row, also clears a name issue.
    if (isNameIssue(issue_))
        setIssue(FileDialogIssue::none);
}

QString FileDialogModel::issueText() const
{
    if (issue_ == FileDialogIssue::none)
        return {};
    return text(int(issueTextId(issue_)));
}

// A save can be confirmed even with an empty name; confirm() then reports what is wrong with it.
bool FileDialogModel::canConfirm() const { return mode_ == Save || selected_ >= 0; }

QString FileDialogModel::title() const
{
    if (!requestedTitle_.isEmpty())
        return requestedTitle_;
    return text(int(mode_ == Save ? FileDialogText::saveFile : FileDialogText::chooseFile));
}

QString FileDialogModel::confirmLabel() const
{
    return text(int(mode_ == Save ? FileDialogText::save : FileDialogText::open));
}

QString FileDialogModel::cancelLabel() const { return text(int(FileDialogText::cancel)); }

QString FileDialogModel::nameLabel() const { return text(int(FileDialogText::fileName)); }

QString FileDialogModel::emptyText() const { return text(int(FileDialogText::emptyFolder)); }

QString FileDialogModel::replaceQuestion() const
{
    if (replacing_.isEmpty() || !texts_)
        return {};
    return fileDialogText(texts_->localizations(), FileDialogText::replaceQuestion)
        .arg(isolateLtr(QFileInfo(replacing_).fileName()));
}

QString FileDialogModel::replaceLabel() const { return text(int(FileDialogText::replace)); }

QString FileDialogModel::keepLabel() const { return text(int(FileDialogText::keep)); }

// Takes an int so that the header need not know FileDialogText.
QString FileDialogModel::text(int id) const
{
    return texts_ ? fileDialogText(texts_->localizations(), FileDialogText(id)) : QString();
}

void FileDialogModel::start(const QString &folder, const QString &fileName)
{
    setFileName(fileName);
    const QString wanted = folder.isEmpty() ? QDir::homePath() : QDir::cleanPath(folder);
    if (!enter(wanted, {})) {
        // The asked folder is gone or closed: the home folder instead, which
        // is no fault of the user's.
        const FileDialogIssue homeIssue = enter(QDir::homePath(), {}) ? FileDialogIssue::none : issue_;
        // Still empty when neither folder could be listed and none was shown before; a save needs
        // some folder to resolve its name against.
        if (folder_.isEmpty()) {
            folder_ = QDir::homePath();
            emit folderChanged();
        }
        // When the home folder opens, the first folder's issue is dropped; when it fails too, the
        // home folder's own issue is shown.
        setIssue(homeIssue);
    }
    // A second save of the day is not offered the first one's name.
    if (mode_ == Save && saveTargetFor(folder_, fileName_, suffix_).exists)
        setFileName(QFileInfo(freeFilePath(folder_, nameWithSuffix(fileName_, suffix_))).fileName());
}

bool FileDialogModel::enter(const QString &folder, const QString &cameFrom)
{
    // The suffix filters files in save mode only. A failed listing returns before the rows, folder
    // or selection are touched.
    FolderListing listing = listFolder(folder, mode_ == Save ? suffix_ : QString());
    if (listing.issue != FileDialogIssue::none) {
        setIssue(listing.issue);
        return false;
    }
    std::vector<FileDialogEntry> rows;
    QDir up(folder);
    // No parent row at the root, or when the folder above cannot be entered.
    if (!up.isRoot() && up.cdUp()) {
        FileDialogEntry parent;
        parent.name = text(int(FileDialogText::parentFolder));
        parent.path = up.absolutePath();
        parent.folder = true;
        parent.parent = true;
        rows.push_back(std::move(parent));
    }
    for (FileDialogEntry &entry : listing.entries)
        rows.push_back(std::move(entry));
    // The focus goes back to the folder it came out of, else to the first
    // entry (past the parent row when there is one).
    int focus = rows.empty() || !rows.front().parent || rows.size() == 1 ? 0 : 1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (!cameFrom.isEmpty() && !rows[i].parent && rows[i].path == cameFrom)
            focus = int(i);
    // Must come after the loop above: goUp() passes folder_ itself as `cameFrom`, by reference, so
    // assigning it earlier would make the search look for the new folder.
    folder_ = QDir(folder).absolutePath();
    rows_ = std::move(rows);
    setReplacing({});
    selected_ = -1;
    focusIndex_ = focus;
    emit folderChanged();
    emit selectedIndexChanged();
    setIssue(FileDialogIssue::none);
    emit focusRequested(focus);
    return true;
}

void FileDialogModel::setIssue(FileDialogIssue issue)
{
    if (issue_ == issue)
        return;
    issue_ = issue;
    emit issueChanged();
}

void FileDialogModel::select(int index)
{
    if (selected_ == index)
        return;
    selected_ = index;
    emit selectedIndexChanged();
}

void FileDialogModel::activate(int index)
{
    if (finished_ || index < 0 || index >= int(rows_.size()))
        return;
    // A copy, because enter() replaces rows_ while its argument still refers to this row's path.
    const FileDialogEntry row = rows_[size_t(index)];
    if (row.parent) {
        goUp();
        return;
    }
    if (row.folder) {
        enter(row.path, {});
        return;
    }
    if (mode_ == Save) {
        setFileName(row.name);
        return;
    }
    // Looked up again, as the file may have been removed since the folder was listed.
    if (!QFileInfo(row.path).isFile()) {
        setIssue(FileDialogIssue::fileMissing);
        return;
    }
    finish(QUrl::fromLocalFile(row.path));
}

void FileDialogModel::focusRow(int index)
{
    // Focus on a folder or on the parent row leaves the earlier selection in place.
    if (index >= 0 && index < int(rows_.size()) && !rows_[size_t(index)].folder)
        select(index);
}

void FileDialogModel::goUp()
{
    if (finished_)
        return;
    QDir up(folder_);
    if (up.isRoot() || !up.cdUp())
        return;
    // Passes the folder being left, so its row takes the focus in the parent's listing; if it is
    // not listed there, the usual first entry does.
    enter(up.absolutePath(), folder_);
}

void FileDialogModel::confirm()
{
    if (finished_)
        return;
    if (mode_ == Open) {
        // With nothing selected this passes -1, which activate() ignores.
        activate(selected_);
        return;
    }
    const SaveTarget target = saveTargetFor(folder_, fileName_, suffix_);
    if (target.issue != FileDialogIssue::none) {
        setIssue(target.issue);
        return;
    }
    if (target.exists) {
        // Stops here without finishing; replaceFile() later answers with this stored path, while a
        // changed name or folder withdraws the question.
        setReplacing(target.path);
        return;
    }
    finish(QUrl::fromLocalFile(target.path));
}

void FileDialogModel::replaceFile()
{
    if (!replacing_.isEmpty())
        finish(QUrl::fromLocalFile(replacing_));
}

void FileDialogModel::keepFile() { setReplacing({}); }

void FileDialogModel::setReplacing(const QString &path)
{
    if (replacing_ == path)
        return;
    replacing_ = path;
    emit askingReplaceChanged();
    emit replaceQuestionChanged();
}

void FileDialogModel::cancel() { finish(QUrl()); }

void FileDialogModel::finish(const QUrl &file)
{
    if (finished_)
        return;
    // Set before the signal, so a handler that calls cancel() or confirm() again cannot produce a
    // second answer. Nothing sets it back, start() included, so a model answers once in its
    // lifetime.
    finished_ = true;
    emit finished(file);
}

} // namespace torvel
