// The wire reply against a scripted loopback peer: how its bounded read
// buffer and its socket's hand the bytes on when both are full.

#include "frame/http/http_wire_reply.h"

#include "support/run_task.h"

#include <QCoreApplication>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace torvel;
using torvel::test::waitUntil;

namespace {

// Answers one request with the given bytes, all written at once; keeps the
// connection open and tells how much of the answer is still to be written.
class OneAnswerPeer {
public:
    explicit OneAnswerPeer(QByteArray answer) : answer_(std::move(answer))
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            QTcpSocket *socket = server_.nextPendingConnection();
            if (!socket)
                return;
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                *request += socket->readAll();
                if (!request->contains("\r\n\r\n") || socket_)
                    return;
                socket_ = socket;
                socket->write(answer_);
            });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/list").arg(server_.serverPort())); }
    bool allWritten() const { return socket_ && socket_->bytesToWrite() == 0; }

private:
    QTcpServer server_;
    QByteArray answer_;
    QTcpSocket *socket_ = nullptr;
};

QByteArray filler(qsizetype size, char c) { return QByteArray(size, c); }

} // namespace

// The reply's buffer holds its limit of body bytes, and the socket's buffer
// behind it is full too (so the socket no longer listens to the network),
// ending inside the size line of a chunk. Once the reader takes the data, the
// reply must take the partial line out of the socket's buffer so that the
// socket reads on: the whole body arrives.
TEST(HttpWireReply, ReadsOnWhenAFullSocketBufferEndsInsideAChunkSizeLine)
{
    constexpr qint64 kLimit = 64 * 1024;
    const QByteArray head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The first chunk fills the reply's buffer exactly; the socket's buffer
    // then holds the next kLimit bytes of the stream: the line end of that
    // chunk, a whole chunk, and the first two digits of the size line "400".
    const QByteArray first = filler(kLimit, 'a');
    const qsizetype secondSize = kLimit - (2 + 6 + 2 + 2);
    ASSERT_EQ(QByteArray::number(secondSize, 16).size(), 4);
    const QByteArray second = filler(secondSize, 'b');
    const QByteArray third = filler(0x400, 'c');
    const QByteArray fourth = filler(kLimit, 'd'); // waits in the network
    const QByteArray body = first + second + third + fourth;
    QByteArray answer = head + QByteArray::number(first.size(), 16) + "\r\n" + first;
    const qsizetype socketBufferFrom = answer.size();
    answer += "\r\n" + QByteArray::number(second.size(), 16) + "\r\n" + second + "\r\n";
    answer += QByteArray::number(third.size(), 16) + "\r\n";
    ASSERT_EQ(answer.indexOf("400\r\n", socketBufferFrom) + 2, socketBufferFrom + kLimit);
    answer += third + "\r\n" + QByteArray::number(fourth.size(), 16) + "\r\n" + fourth + "\r\n0\r\n\r\n";

    OneAnswerPeer peer(answer);
    auto reply = std::make_unique<HttpWireReply>(QNetworkRequest(peer.url()));
    reply->setReadBufferSize(kLimit);
    const auto socket = [&] { return reply->findChild<QTcpSocket *>(); };
    ASSERT_TRUE(waitUntil([&] {
        return reply->bytesAvailable() == kLimit && socket() && socket()->bytesAvailable() == kLimit &&
               peer.allWritten();
    }));
    // The rest of the answer waits in the network: the socket meets its full
    // buffer at its next read notification and stops listening.
    QCoreApplication::processEvents();
    ASSERT_EQ(socket()->bytesAvailable(), kLimit);

    QByteArray got = reply->readAll();
    EXPECT_EQ(got.size(), kLimit);
    const bool ended = waitUntil([&] {
        got += reply->readAll();
        return reply->isFinished();
    });
    EXPECT_TRUE(ended) << "stalled after " << got.size() << " of " << body.size() << " bytes";
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(got.size(), body.size());
    EXPECT_TRUE(got == body);
}
