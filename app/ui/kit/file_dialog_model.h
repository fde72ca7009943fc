#pragma once
// The application's own file dialog: one folder of the local disk at a time
// (QDir: folders first, then the files, hidden entries left out, the files
// filtered by suffix when one is set), the parent-folder row, going into and
// up from folders, and in save mode the file name with its suffix. QML
// (KitFileDialog.qml) draws it; every rule is here. A save proposes a name
// no entry of the folder has ("<stem>-2.json" when the name is taken) and
// asks before it replaces a file that is there.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace torvel {

class L10nTexts;

// What went wrong, as the dialog reports it.
enum class FileDialogIssue {
    none,
    folderMissing,    // the folder is not there (or is not a folder)
    folderUnreadable, // the folder is there but cannot be listed
    nameEmpty,        // save: nothing typed
    nameInvalid,      // save: a "/" or a name that stands for a folder ("." or "..")
    nameIsFolder,     // save: a folder of that name is in the folder
    fileMissing,      // open: the chosen file went meanwhile
};

// One row of the list: the parent folder, a folder or a file.
class FileDialogEntry {
    Q_GADGET
    QML_VALUE_TYPE(fileDialogEntry)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString path MEMBER path CONSTANT)
    Q_PROPERTY(bool folder MEMBER folder CONSTANT)
    Q_PROPERTY(bool parent MEMBER parent CONSTANT)
    Q_PROPERTY(QString icon READ icon CONSTANT)

public:
    QString name;
    QString path; // absolute
    bool folder = false;
    bool parent = false; // the row that goes up one folder
    QString icon() const
    {
        return parent ? QStringLiteral("back") : folder ? QStringLiteral("folder") : QStringLiteral("file");
    }
    bool operator==(const FileDialogEntry &) const = default;
};

// A folder's listing: its folders then its files, each in the locale's order
// ignoring case; hidden entries and "." and ".." left out; with a suffix
// ("json") only the files ending in "." and it, in any case. A folder that
// is not there or cannot be listed gives its issue and no entries.
struct FolderListing {
    FileDialogIssue issue = FileDialogIssue::none;
    std::vector<FileDialogEntry> entries;
};
FolderListing listFolder(const QString &folder, const QString &suffix);

// The name as it is saved: trimmed, with "." and the suffix added when it
// does not end in them (in any case).
QString nameWithSuffix(const QString &typed, const QString &suffix);

// The file a save goes to: the named file in `folder`, or the issue that
// stops it. `exists`: a file of that name is there, which the save would
// replace.
struct SaveTarget {
    FileDialogIssue issue = FileDialogIssue::none;
    QString path;
    bool exists = false;
};
SaveTarget saveTargetFor(const QString &folder, const QString &typed, const QString &suffix);

class FileDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("frame/l10n/l10n_bridge.h")
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY textsChanged)
    // The title the caller gives; empty gives the mode's own.
    Q_PROPERTY(QString requestedTitle READ requestedTitle WRITE setRequestedTitle NOTIFY textsChanged)
    // Save only: the suffix added to a name without it, and the only files listed.
    Q_PROPERTY(QString suffix READ suffix WRITE setSuffix NOTIFY suffixChanged)
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(QString folderText READ folderText NOTIFY folderChanged)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY folderChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY folderChanged)
    // The row the focus takes in the folder shown.
    Q_PROPERTY(int focusIndex READ focusIndex NOTIFY folderChanged)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(Issue issue READ issue NOTIFY issueChanged)
    Q_PROPERTY(QString issueText READ issueText NOTIFY issueChanged)
    // The file row an Open would open (-1: none).
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY selectedIndexChanged)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY textsChanged)
    Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY textsChanged)
    Q_PROPERTY(QString nameLabel READ nameLabel NOTIFY textsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY textsChanged)
    // Save: the named file is there and the dialog asks whether to replace
    // it, the question naming it, with the two answers.
    Q_PROPERTY(bool askingReplace READ askingReplace NOTIFY askingReplaceChanged)
    Q_PROPERTY(QString replaceQuestion READ replaceQuestion NOTIFY replaceQuestionChanged)
    Q_PROPERTY(QString replaceLabel READ replaceLabel NOTIFY textsChanged)
    Q_PROPERTY(QString keepLabel READ keepLabel NOTIFY textsChanged)
public:
    enum Mode { Open, Save };
    Q_ENUM(Mode)
    enum Issue {
        NoIssue = int(FileDialogIssue::none),
        FolderMissing = int(FileDialogIssue::folderMissing),
        FolderUnreadable = int(FileDialogIssue::folderUnreadable),
        NameEmpty = int(FileDialogIssue::nameEmpty),
        NameInvalid = int(FileDialogIssue::nameInvalid),
        NameIsFolder = int(FileDialogIssue::nameIsFolder),
        FileMissing = int(FileDialogIssue::fileMissing),
    };
    Q_ENUM(Issue)

    explicit FileDialogModel(QObject *parent = nullptr);
    ~FileDialogModel() override;

    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    L10nTexts *texts() const;
    void setTexts(L10nTexts *texts);
    QString requestedTitle() const { return requestedTitle_; }
    void setRequestedTitle(const QString &title);
    QString suffix() const { return suffix_; }
    void setSuffix(const QString &suffix);
    QString folder() const { return folder_; }
    QString folderText() const;
    QVariantList entries() const;
    const std::vector<FileDialogEntry> &rows() const { return rows_; }
    bool empty() const;
    int focusIndex() const { return focusIndex_; }
    QString fileName() const { return fileName_; }
    void setFileName(const QString &name);
    Issue issue() const { return Issue(int(issue_)); }
    QString issueText() const;
    int selectedIndex() const { return selected_; }
    bool canConfirm() const;
    QString title() const;
    QString confirmLabel() const;
    QString cancelLabel() const;
    QString nameLabel() const;
    QString emptyText() const;
    bool askingReplace() const { return !replacing_.isEmpty(); }
    QString replaceQuestion() const;
    QString replaceLabel() const;
    QString keepLabel() const;

    // Shows `folder`; when it cannot be shown, the home folder (with the
    // issue reported). `fileName` is the name a save proposes, or, when the
    // folder has an entry of that name, the first free "<stem>-2…" one.
    Q_INVOKABLE void start(const QString &folder, const QString &fileName);
    // A row's activation: the parent row and a folder go into it; a file is
    // chosen (open) or its name taken (save).
    Q_INVOKABLE void activate(int index);
    // The focus reached row `index`: a file row becomes the one Open opens.
    Q_INVOKABLE void focusRow(int index);
    Q_INVOKABLE void goUp();
    // Open: the selected file; save: the typed name in the folder, once the
    // user said a file of that name may be replaced.
    Q_INVOKABLE void confirm();
    // The answers to the question: replace the file (the save goes there),
    // or keep it (back to the dialog, the name to be changed).
    Q_INVOKABLE void replaceFile();
    Q_INVOKABLE void keepFile();
    Q_INVOKABLE void cancel();

signals:
    void modeChanged();
    void textsChanged();
    void suffixChanged();
    void folderChanged();
    void fileNameChanged();
    void issueChanged();
    void selectedIndexChanged();
    void askingReplaceChanged();
    void replaceQuestionChanged();
    // The row the focus should go to after the folder changed.
    void focusRequested(int index);
    // The answer: the chosen file, or an empty address when cancelled. Once.
    void finished(const QUrl &file);

private:
    // Shows the folder's listing; false (and the folder kept) when it failed.
    bool enter(const QString &folder, const QString &cameFrom);
    void setIssue(FileDialogIssue issue);
    void setReplacing(const QString &path);
    void select(int index);
    void finish(const QUrl &file);
    QString text(int id) const;

    Mode mode_ = Open;
    QPointer<L10nTexts> texts_;
    QString requestedTitle_;
    QString suffix_;
    QString folder_;
    std::vector<FileDialogEntry> rows_;
    QString fileName_;
    FileDialogIssue issue_ = FileDialogIssue::none;
    int selected_ = -1;
    int focusIndex_ = 0;
    // The file the question is about; empty while none is asked.
    QString replacing_;
    bool finished_ = false;
};

} // namespace torvel
