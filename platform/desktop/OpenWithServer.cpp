/*
 * Runs the window's local-socket server. The constructor removes any leftover socket file and
 * listens with user-only access. Accept gives each connection its own OpenWithReader and a
 * deadline timer, and the readyRead handler feeds chunks into the reader until it completes or
 * fails. The connection is then answered once and deletes itself on disconnect.
 */
#include "platform/desktop/OpenWithServer.h"

#include <QFile>
#include <QLocalSocket>
#include <QTimer>

#include "platform/desktop/OpenWithMessage.h"

namespace platform {
namespace {

// A client that sends nothing for this long is cut off, so no connection stays open forever.
constexpr int kRequestDeadlineMs = 5000;

void Answer(QLocalSocket* socket, bool taken, std::string_view why) {
  const std::string answer = EncodeOpenWithAnswer(taken, why);
  socket->write(answer.data(), static_cast<qint64>(answer.size()));
  socket->disconnectFromServer();
}

}  // namespace

OpenWithServer::OpenWithServer(const std::string& socketPath, Take take)
    : take_(std::move(take)), server_(std::make_unique<QLocalServer>()) {
  const QString path = QFile::decodeName(socketPath.c_str());
  // Removing first lets listen succeed where a dead window left its socket file. The lock the
  // constructor requires keeps this from removing a live window's socket.
  QLocalServer::removeServer(path);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(server_.get(), &QLocalServer::newConnection, [this] { Accept(); });
  server_->listen(path);
}

OpenWithServer::~OpenWithServer() {
  // Closing removes the socket file, so the next window starts without a stale one.
  server_->close();
}

bool OpenWithServer::Listening() const {
  return server_->isListening();
}

std::string OpenWithServer::Fault() const {
  return server_->errorString().toStdString();
}

void OpenWithServer::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Deleting the socket on disconnect also destroys the timer parented to it and the connections
    // made with it as context.
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Shared because the readyRead lambda holds it, and the reader must outlive each chunk's call.
    auto reader = std::make_shared<OpenWithReader>();
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, socket,
                     [socket] { Answer(socket, false, "the request did not come in time"); });
    deadline->start(kRequestDeadlineMs);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, reader, deadline] {
      const QByteArray bytes = socket->readAll();
      const OpenWithReader::State state =
          reader->Feed({bytes.constData(), static_cast<std::size_t>(bytes.size())});
      if (state == OpenWithReader::State::Incomplete) return;
      deadline->stop();
      // Read no further: one request per connection.
      QObject::disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
      if (state == OpenWithReader::State::Invalid) {
        Answer(socket, false, "the request is broken: " + reader->Fault());
        return;
      }
      const std::optional<std::string> refused = take_(reader->Paths());
      // take_ returning nullopt means the paths were taken, and the answer is "T". Otherwise the
      // answer is "R" followed by the reason.
      Answer(socket, !refused, refused.value_or(""));
    });
  }
}

}  // namespace platform
