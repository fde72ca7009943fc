#pragma once
// The help page's contact card: how to reach support, each way as a QR code
// for a phone to scan. It reads the container's support links once and
// follows the language; the tiles take no focus and open nothing.

#include "frame/l10n/l10n_bridge.h"
#include "ui/help/help_rules.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace torvel {

// One tile as QML draws it.
class SupportTileView {
    Q_GADGET
    QML_VALUE_TYPE(supportTileView)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString channelLabel MEMBER channelLabel CONSTANT)
    Q_PROPERTY(QString code MEMBER code CONSTANT)
    Q_PROPERTY(QString addressLabel MEMBER addressLabel CONSTANT)
public:
    QString key;          // "website", "whatsapp" or "email"
    QString channelLabel; // also the code's accessible name
    QString code;         // the text the QR code carries
    QString addressLabel; // shown under the code, in a left-to-right isolate
    bool operator==(const SupportTileView &) const = default;
};

class ContactCardModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    // SupportTileView values in the links' order; none without links.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)

public:
    explicit ContactCardModel(QObject *parent = nullptr);

    void classBegin() override {}
    void componentComplete() override;

    L10nTexts *texts() const { return texts_; }
    void setTexts(L10nTexts *texts);
    QString title() const;
    QString message() const;
    QString emptyTitle() const;
    QString emptyMessage() const;
    QVariantList tiles() const;
    bool empty() const { return links_.empty(); }

    // The tiles' width and their codes' size in a content of `width`.
    Q_INVOKABLE qreal tileWidth(qreal width) const;
    Q_INVOKABLE qreal qrSize(qreal width) const;

signals:
    void changed();

private:
    QPointer<L10nTexts> texts_;
    SupportLinks links_;
};

} // namespace torvel
