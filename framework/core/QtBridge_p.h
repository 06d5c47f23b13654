#pragma once
// Inside the layer only: the layer's strings on the Qt side.
#include <QString>
#include <string>

namespace fw {
namespace internal {

inline QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
inline std::string FromQ(const QString& s) {
  QByteArray b = s.toUtf8();
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}

}  // namespace internal
}  // namespace fw
