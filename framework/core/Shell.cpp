#include "framework/core/Shell.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QStringList>

#include "framework/core/QtBridge_p.h"

namespace fw {

namespace {
// A local program that does not run within this long will not.
constexpr int kStartLimitMs = 5000;
// After SIGKILL the kernel ends it at once; this only collects it.
constexpr int kKillWaitMs = 1000;
}  // namespace

struct Shell::Impl {
  explicit Impl(Shell& s) : shell(s) {}

  Shell& shell;
  QPointer<QProcess> process;
  QMetaObject::Connection dataConnection, endConnection;
  int exitCode = 0;
  bool inputClosed = false;
  // Event state: one DataAvailable at a time, the end after it.
  bool inData = false, dataAgain = false, endPending = false;
  // Cleared when the shell goes, so an event running at that moment stops.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  bool Running() const { return process && process->state() != QProcess::NotRunning; }

  void OnData(QProcess* from);
  void OnFinished(QProcess* from, int code, QProcess::ExitStatus status);
  void RaiseEnd();
  // Lets go of the process object: no more events from it; deleted once
  // the event loop is back (we may be inside one of its signals).
  void Drop() {
    QProcess* p = process.data();
    process = nullptr;
    if (!p) return;
    Disconnect();
    if (QCoreApplication::instance()) p->deleteLater();
  }
  void Disconnect() {
    QObject::disconnect(dataConnection);
    QObject::disconnect(endConnection);
  }
};

void Shell::Impl::OnData(QProcess* from) {
  if (from != process.data()) return;
  if (inData) {
    dataAgain = true;
    return;
  }
  inData = true;
  const std::shared_ptr<bool> living = alive;
  do {
    dataAgain = false;
    auto handler = shell.DataAvailable;  // a copy: the handler may replace itself
    if (handler) handler();
    if (!*living) return;
  } while (dataAgain && process && process->bytesAvailable() > 0);
  inData = false;
  if (endPending) RaiseEnd();
}

void Shell::Impl::OnFinished(QProcess* from, int code, QProcess::ExitStatus status) {
  if (from != process.data()) return;
  exitCode = status == QProcess::NormalExit ? code : -1;
  endPending = true;
  if (inData) return;  // raised once the running DataAvailable returns
  // Output written just before the end is told first.
  if (process->bytesAvailable() > 0) {
    OnData(from);
    return;
  }
  RaiseEnd();
}

void Shell::Impl::RaiseEnd() {
  endPending = false;
  auto handler = shell.Completed;
  if (handler) handler();
}

Shell::Shell() : impl_(std::make_unique<Impl>(*this)) {}

Shell::~Shell() {
  *impl_->alive = false;
  // After the platform is gone its objects are left to the process exit
  // (our tools end with their parent).
  if (QCoreApplication::instance()) Close(0);
}

bool Shell::Execute(const std::string& program, const std::vector<std::string>& arguments) {
  if (!QCoreApplication::instance() || impl_->Running() || program.empty()) return false;
  impl_->Drop();
  impl_->exitCode = 0;
  impl_->inputClosed = false;
  impl_->endPending = false;
  impl_->dataAgain = false;

  QStringList args;
  for (const std::string& a : arguments) args << internal::ToQ(a);
  auto* p = new QProcess();
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p->setProgram(internal::ToQ(program));
  p->setArguments(args);
  Impl* impl = impl_.get();
  impl_->dataConnection =
      QObject::connect(p, &QProcess::readyReadStandardOutput, p, [impl, p] { impl->OnData(p); });
  impl_->endConnection = QObject::connect(
      p, &QProcess::finished, p, [impl, p](int code, QProcess::ExitStatus status) { impl->OnFinished(p, code, status); });
  impl_->process = p;
  p->start(QIODevice::ReadWrite);
  if (!p->waitForStarted(kStartLimitMs)) {
    p->kill();
    p->waitForFinished(kKillWaitMs);
    impl_->Drop();
    return false;
  }
  return true;
}

bool Shell::IsRunning() const { return impl_->Running(); }

int64_t Shell::ProcessID() const { return impl_->Running() ? static_cast<int64_t>(impl_->process->processId()) : 0; }

bool Shell::Write(const std::string& text) {
  if (!impl_->Running() || impl_->inputClosed) return false;
  const qint64 n = impl_->process->write(text.data(), static_cast<qint64>(text.size()));
  return n == static_cast<qint64>(text.size());
}

bool Shell::WriteLine(const std::string& line) { return Write(line + "\n"); }

void Shell::CloseInput() {
  if (!impl_->process || impl_->inputClosed) return;
  impl_->inputClosed = true;
  impl_->process->closeWriteChannel();
}

void Shell::Close(int graceMs) {
  QPointer<QProcess> p = impl_->process;
  if (!p) return;
  impl_->Disconnect();  // no event from here on, even while we wait below
  if (p->state() != QProcess::NotRunning) {
    if (!impl_->inputClosed) p->closeWriteChannel();
    // QProcess signals its own child's pid only, never a group or a name.
    if (graceMs <= 0 || !p->waitForFinished(graceMs)) {
      p->terminate();
      if (!p->waitForFinished(kTerminateWaitMs)) {
        p->kill();
        p->waitForFinished(kKillWaitMs);
      }
    }
  }
  impl_->inputClosed = true;
  impl_->endPending = false;
  impl_->Drop();
}

std::string Shell::ReadAll() {
  if (!impl_->process) return std::string();
  const QByteArray bytes = impl_->process->readAllStandardOutput();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

int Shell::ExitCode() const { return impl_->exitCode; }

}  // namespace fw
