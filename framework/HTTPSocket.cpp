#include "framework/HTTPSocket.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "framework/FolderItem.h"
#include "framework/QtBridge.h"
#include "framework/Thread.h"

namespace fw {

struct HTTPSocket::Impl {
  explicit Impl(HTTPSocket& s) : socket(s) {}
  ~Impl() {
    // After the application object is gone Qt objects are left to the process exit.
    if (QCoreApplication::instance()) delete context.data();
  }

  HTTPSocket& socket;
  QPointer<QObject> context;  // owns the manager and its replies; receiver of every callback
  QNetworkAccessManager* manager = nullptr;
  QPointer<QNetworkReply> reply;
  QByteArray body;
  std::string address, path;
  bool running = false, connectedSent = false;
  unsigned generation = 0;  // tells a stale callback from the transfer under way

  QObject* Context() {
    if (!context) {
      context = new QObject();
      manager = new QNetworkAccessManager(context);
    }
    return context;
  }

  void Start(unsigned gen);
  void Ended(unsigned gen);
  void Fail(int code);
  void SendConnected();
  void Drop() {
    ++generation;
    running = false;
    if (QNetworkReply* r = reply.data()) {
      reply = nullptr;
      r->disconnect(context);
      r->abort();
      r->deleteLater();
    }
    body.clear();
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
  QUrl url(internal::ToQ(address), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) {
    Fail(kErrorAddress);
    return;
  }
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* r = manager->get(request);
  reply = r;
  QObject::connect(r, &QNetworkReply::metaDataChanged, context, [this, gen] {
    if (gen == generation && reply && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
      SendConnected();
  });
  QObject::connect(r, &QNetworkReply::readyRead, context, [this, gen] {
    if (gen != generation || !reply) return;
    body += reply->readAll();
    if (body.size() > socket.maxBodyBytes_) Fail(kErrorTooLarge);
  });
  QObject::connect(r, &QNetworkReply::finished, context, [this, gen] { Ended(gen); });
  // One limit for the whole transfer: a server that accepts and stays silent, or drips, ends here.
  QTimer::singleShot(std::max(1, socket.timeLimitMs_), context, [this, gen] {
    if (gen == generation && running) Fail(kErrorTimedOut);
  });
}

void HTTPSocket::Impl::Ended(unsigned gen) {
  if (gen != generation || !reply) return;
  QNetworkReply* r = reply.data();
  const QVariant statusAttr = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!statusAttr.isValid()) {
    // No HTTP answer at all: refused, unreachable, broken off.
    Fail(r->error() == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError : static_cast<int>(r->error()));
    return;
  }
  body += r->readAll();
  if (body.size() > socket.maxBodyBytes_) {
    Fail(kErrorTooLarge);
    return;
  }
  const int status = statusAttr.toInt();
  std::map<std::string, std::string> headers;
  for (const auto& pair : r->rawHeaderPairs())
    headers[std::string(pair.first.constData(), static_cast<size_t>(pair.first.size()))] =
        std::string(pair.second.constData(), static_cast<size_t>(pair.second.size()));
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
  Drop();
  SendConnected();
  auto complete = socket.DownloadComplete;
  if (complete) complete(addr, status, headers, file);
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
