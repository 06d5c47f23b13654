#include "framework/core/HTTPSocket.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "framework/core/FolderItem.h"
#include "framework/core/QtBridge_p.h"
#include "framework/core/Thread.h"

namespace fw {

namespace {

// A reply is read here, on the event loop, from a socket of our own: the
// platform's HTTP client reads headers on a thread of its own that neither
// a time limit nor an abort stops while a server keeps sending them.
enum class Stage { Headers, Body, Chunks, Done };

constexpr int kMaxRedirects = 5;

// The platform's network codes (all positive) for the socket's failures.
int CodeOf(QAbstractSocket::SocketError e) {
  switch (e) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError: return QNetworkReply::SslHandshakeFailedError;
    default: return QNetworkReply::UnknownNetworkError;
  }
}

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

struct HTTPSocket::Impl {
  explicit Impl(HTTPSocket& s) : socket(s) {}
  ~Impl() {
    // After the application object is gone Qt objects are left to the process exit.
    if (QCoreApplication::instance()) delete context.data();
  }

  HTTPSocket& socket;
  QPointer<QObject> context;  // owns the connection and the timer; receiver of every callback
  QPointer<QTcpSocket> connection;
  QPointer<QTimer> limit;
  QUrl url;
  QByteArray in;       // read and not yet taken
  QByteArray body;
  int64_t headerBytes = 0;  // of the reply being read, its status lines included
  qsizetype scanned = 0;    // bytes of in already searched for the end of the headers
  int status = 0;
  std::map<std::string, std::string> headers;
  Stage stage = Stage::Headers;
  int64_t contentLength = -1;  // -1: to the end of the connection
  int64_t chunkLeft = -1;      // -1: a chunk-size line is due
  int redirects = 0;
  std::string address, path;
  bool running = false, connectedSent = false;
  unsigned generation = 0;  // tells a stale callback from the transfer under way

  QObject* Context() {
    if (!context) context = new QObject();
    return context;
  }

  void Start(unsigned gen);
  void Open(unsigned gen);
  void Read(unsigned gen);
  bool TakeHeaders();
  bool TakeBody();
  void Closed(unsigned gen);
  void Ended();
  void Fail(int code);
  void SendConnected();
  // Ends the transfer for good: the connection closed and destroyed, the
  // time limit stopped, nothing kept.
  void Drop() {
    ++generation;
    running = false;
    DropConnection();
    if (QTimer* t = limit.data()) {
      limit = nullptr;
      t->stop();
      delete t;
    }
    body.clear();
  }
  void DropConnection() {
    if (QTcpSocket* c = connection.data()) {
      connection = nullptr;
      c->disconnect(context);
      c->abort();
      c->deleteLater();
    }
    in.clear();
    scanned = 0;
  }
};

void HTTPSocket::Impl::SendConnected() {
  if (connectedSent) return;
  connectedSent = true;
  auto connected = socket.Connected;  // a copy: the handler may replace itself
  if (connected) connected();
}

void HTTPSocket::Impl::Fail(int code) {
  Drop();
  auto error = socket.Error;
  if (error) error(code);
}

void HTTPSocket::Impl::Start(unsigned gen) {
  if (gen != generation || !running) return;
  if (Thread::Current()) {
    // Qt's network objects are used from the event loop itself, never from a thread's stack.
    QTimer::singleShot(10, Context(), [this, gen] { Start(gen); });
    return;
  }
  url = QUrl(internal::ToQ(address), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) {
    Fail(kErrorAddress);
    return;
  }
  // One limit for the whole transfer, redirects included: a server that
  // accepts and stays silent, drips, or never ends its headers ends here.
  limit = new QTimer(Context());
  limit->setSingleShot(true);
  QObject::connect(limit.data(), &QTimer::timeout, context, [this, gen] {
    if (gen == generation && running) Fail(kErrorTimedOut);
  });
  limit->start(std::max(1, socket.timeLimitMs_));
  Open(gen);
}

void HTTPSocket::Impl::Open(unsigned gen) {
  DropConnection();
  headerBytes = 0;
  scanned = 0;
  status = 0;
  headers.clear();
  body.clear();
  stage = Stage::Headers;
  contentLength = -1;
  chunkLeft = -1;
  const bool secure = url.scheme().toLower() == "https";
  if (secure && !QSslSocket::supportsSsl()) {
    Fail(QNetworkReply::SslHandshakeFailedError);
    return;
  }
  QTcpSocket* c = secure ? new QSslSocket(context) : new QTcpSocket(context);
  connection = c;
  const quint16 port = static_cast<quint16>(url.port(secure ? 443 : 80));
  QObject::connect(c, &QAbstractSocket::errorOccurred, context, [this, gen](QAbstractSocket::SocketError e) {
    if (gen != generation || !connection) return;
    // A server that closes the connection ends a body read to its end.
    if (e == QAbstractSocket::RemoteHostClosedError) {
      Closed(gen);
      return;
    }
    Fail(CodeOf(e));
  });
  QObject::connect(c, &QAbstractSocket::readyRead, context, [this, gen] { Read(gen); });
  QObject::connect(c, &QAbstractSocket::disconnected, context, [this, gen] { Closed(gen); });
  auto sendRequest = [this, gen] {
    if (gen != generation || !connection) return;
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += "?" + url.query(QUrl::FullyEncoded).toUtf8();
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (url.port() != -1) host += ":" + QByteArray::number(url.port());
    connection->write("GET " + target + " HTTP/1.1\r\nHost: " + host +
                      "\r\nUser-Agent: Kestrova Photo\r\nAccept: */*\r\nConnection: close\r\n\r\n");
  };
  if (secure) {
    auto* ssl = static_cast<QSslSocket*>(c);
    QObject::connect(ssl, &QSslSocket::encrypted, context, sendRequest);
    ssl->connectToHostEncrypted(url.host(), port);
  } else {
    QObject::connect(c, &QAbstractSocket::connected, context, sendRequest);
    c->connectToHost(url.host(), port);
  }
}

void HTTPSocket::Impl::Read(unsigned gen) {
  if (gen != generation || !connection) return;
  in += connection->readAll();
  if (stage == Stage::Headers && !TakeHeaders()) return;
  if (gen != generation) return;
  if (stage == Stage::Body || stage == Stage::Chunks) TakeBody();
}

// The status line and headers, as far as they have come; false when the
// transfer ended (or went on elsewhere) or more must come first.
bool HTTPSocket::Impl::TakeHeaders() {
  for (;;) {
    // Only what came since the last look is searched (and the 3 bytes before it).
    const qsizetype from = std::max<qsizetype>(0, scanned - 3);
    qsizetype end = in.indexOf("\r\n\r\n", from);
    int endLength = 4;
    const qsizetype lf = in.indexOf("\n\n", from);
    if (lf >= 0 && (end < 0 || lf < end)) {
      end = lf;
      endLength = 2;
    }
    const int64_t taken = end < 0 ? in.size() : end + endLength;
    // Headers are capped like the body: a server that never ends them is refused.
    if (headerBytes + taken > socket.maxHeaderBytes_) {
      Fail(kErrorTooLarge);
      return false;
    }
    if (end < 0) {
      scanned = in.size();
      return false;
    }
    scanned = 0;
    headerBytes += taken;
    const QByteArray block = in.left(end);
    in.remove(0, static_cast<int>(taken));
    QList<QByteArray> lines = block.split('\n');
    for (QByteArray& l : lines)
      if (l.endsWith('\r')) l.chop(1);
    const QList<QByteArray> statusLine = lines.value(0).split(' ');
    bool ok = false;
    status = statusLine.value(1).toInt(&ok);
    if (!lines.value(0).startsWith("HTTP/") || !ok || status < 100 || status > 999) {
      Fail(QNetworkReply::ProtocolFailure);
      return false;
    }
    if (status >= 100 && status < 200) continue;  // an interim answer: the real one follows
    headers.clear();
    std::string location;
    bool chunked = false;
    for (int i = 1; i < lines.size(); ++i) {
      const int colon = lines[i].indexOf(':');
      if (colon <= 0) continue;
      const std::string name = lines[i].left(colon).trimmed().toStdString();
      const std::string value = lines[i].mid(colon + 1).trimmed().toStdString();
      headers[name] = value;
      const QByteArray lower = lines[i].left(colon).trimmed().toLower();
      if (lower == "content-length") {
        contentLength = QByteArray::fromStdString(value).toLongLong(&ok);
        if (!ok || contentLength < 0) {
          Fail(QNetworkReply::ProtocolFailure);
          return false;
        }
      } else if (lower == "transfer-encoding") {
        chunked = QByteArray::fromStdString(value).toLower().contains("chunked");
      } else if (lower == "location") {
        location = value;
      }
    }
    if (IsRedirect(status) && !location.empty()) {
      const QUrl next = url.resolved(QUrl(QString::fromStdString(location)));
      const QString from = url.scheme().toLower(), to = next.scheme().toLower();
      // Never from https down to http, and not without end.
      const bool allowed = next.isValid() && !next.host().isEmpty() && (to == "http" || to == "https") &&
                           !(from == "https" && to == "http");
      if (!allowed || ++redirects > kMaxRedirects) {
        Fail(QNetworkReply::InsecureRedirectError);
        return false;
      }
      url = next;
      const unsigned gen = generation;
      QTimer::singleShot(0, context, [this, gen] {
        if (gen == generation && running) Open(gen);
      });
      DropConnection();
      return false;
    }
    SendConnected();
    if (!running) return false;  // the handler stopped it
    if (chunked) {
      stage = Stage::Chunks;
      contentLength = -1;
    } else {
      stage = Stage::Body;
    }
    return true;
  }
}

// The body as far as it has come; the end of a length or of the chunks ends the transfer.
bool HTTPSocket::Impl::TakeBody() {
  auto add = [this](const QByteArray& bytes) {
    body += bytes;
    if (body.size() > socket.maxBodyBytes_) {
      Fail(kErrorTooLarge);
      return false;
    }
    return true;
  };
  if (stage == Stage::Body) {
    const int64_t want = contentLength < 0 ? in.size() : std::min<int64_t>(in.size(), contentLength - body.size());
    if (!add(in.left(static_cast<int>(want)))) return false;
    in.clear();
    if (contentLength >= 0 && body.size() >= contentLength) Ended();
    return true;
  }
  while (stage == Stage::Chunks) {
    if (chunkLeft < 0) {
      const int eol = in.indexOf('\n');
      if (eol < 0) {
        if (in.size() > 1024) Fail(QNetworkReply::ProtocolFailure);  // no size line is that long
        return false;
      }
      QByteArray line = in.left(eol).trimmed();
      in.remove(0, eol + 1);
      const int semicolon = line.indexOf(';');
      if (semicolon >= 0) line.truncate(semicolon);
      bool ok = false;
      chunkLeft = line.trimmed().toLongLong(&ok, 16);
      if (!ok || chunkLeft < 0) {
        Fail(QNetworkReply::ProtocolFailure);
        return false;
      }
      if (chunkLeft == 0) {
        Ended();  // trailers are not read
        return true;
      }
      chunkLeft += 2;  // and its line end
    }
    const int64_t n = std::min<int64_t>(in.size(), chunkLeft);
    const int64_t data = std::min<int64_t>(n, chunkLeft - 2);
    if (data > 0 && !add(in.left(static_cast<int>(data)))) return false;
    in.remove(0, static_cast<int>(n));
    chunkLeft -= n;
    if (chunkLeft > 0) return false;
    chunkLeft = -1;
  }
  return true;
}

void HTTPSocket::Impl::Closed(unsigned gen) {
  if (gen != generation || !connection) return;
  in += connection->readAll();
  if (stage == Stage::Headers) TakeHeaders();
  if (gen != generation) return;
  if (stage == Stage::Body || stage == Stage::Chunks) TakeBody();
  if (gen != generation) return;
  // A body that runs to the end of the connection ends with it; anything
  // else cut short is a failure.
  if (stage == Stage::Body && contentLength < 0) {
    Ended();
    return;
  }
  if (stage != Stage::Done)
    Fail(status == 0 ? QNetworkReply::RemoteHostClosedError : static_cast<int>(QNetworkReply::UnknownNetworkError));
}

void HTTPSocket::Impl::Ended() {
  stage = Stage::Done;
  QFile out(internal::ToQ(path));
  const bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(body) == body.size();
  out.close();
  if (!written) {
    out.remove();
    Fail(kErrorFile);
    return;
  }
  const std::string addr = address;
  const FolderItem file(path);
  const int code = status;
  const std::map<std::string, std::string> got = headers;
  Drop();
  SendConnected();
  auto complete = socket.DownloadComplete;
  if (complete) complete(addr, code, got, file);
}

HTTPSocket::HTTPSocket() : impl_(std::make_unique<Impl>(*this)) {}

HTTPSocket::~HTTPSocket() {
  if (QCoreApplication::instance()) impl_->Drop();
}

bool HTTPSocket::Get(const std::string& address, const FolderItem& file) {
  if (impl_->running || !QCoreApplication::instance()) return false;
  impl_->Drop();
  impl_->running = true;
  impl_->connectedSent = false;
  impl_->redirects = 0;
  impl_->address = address;
  impl_->path = file.NativePath();
  const unsigned gen = impl_->generation;
  // Started from the event loop: no event ever fires inside Get.
  QTimer::singleShot(0, impl_->Context(), [impl = impl_.get(), gen] { impl->Start(gen); });
  return true;
}

bool HTTPSocket::Busy() const { return impl_->running; }

void HTTPSocket::Disconnect() { impl_->Drop(); }

}  // namespace fw
