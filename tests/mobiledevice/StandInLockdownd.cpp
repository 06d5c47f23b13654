/*
 * Plays the device's side of a lockdownd connection. Serve takes one property list at a time,
 * reports its name, works out whether it fails, and sends an answer. Messages pass through ReadAll
 * and WriteAll, which use the plain socket until ssl_ is set and TLS from then on, so StartSession
 * and StopSession change the transport without the framing noticing. A refused request leaves the
 * connection open; a transport failure ends it.
 */
#include "tests/mobiledevice/StandInLockdownd.h"

#include <arpa/inet.h>
#include <openssl/ssl.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "tests/mobiledevice/StandInCertificate.h"
#include "tests/mobiledevice/StandInSocket.h"

namespace {

// The phone's side of the session. libimobiledevice asks for TLS 1.0 only
// from a system below 10, so the old protocol stays allowed.
SSL_CTX* ServerContext() {
  // Built on first use and shared by all connections in the process.
  static SSL_CTX* made = [] {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    // OpenSSL's higher security levels can rule out TLS 1.0 even when the minimum version allows
    // it, so the level is lowered here and in the cipher list.
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION);
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_cipher_list(ctx, "ALL:@SECLEVEL=0");
    SSL_CTX_use_certificate(ctx, StandInCertificate::Get().Certificate());
    SSL_CTX_use_PrivateKey(ctx, StandInCertificate::Get().Key());
    return ctx;
  }();
  return made;
}

// Gives an empty string for a missing key, a value of another type or no dictionary, so callers
// need no checks of their own. The text libplist returns is a copy that has to be freed.
std::string StringOf(plist_t dict, const char* key) {
  plist_t node = dict ? plist_dict_get_item(dict, key) : nullptr;
  if (!node || plist_get_node_type(node) != PLIST_STRING) return std::string();
  char* text = nullptr;
  plist_get_string_val(node, &text);
  std::string value = text ? text : "";
  std::free(text);
  return value;
}

struct PlistFree {
  void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using Plist = std::unique_ptr<void, PlistFree>;

}  // namespace

StandInLockdownd::StandInLockdownd(int fd, StandInPhone phone, std::function<void(const std::string&)> seen)
    : fd_(fd), phone_(std::move(phone)), seen_(std::move(seen)) {}

// Covers a connection that ends inside a session. Freeing the SSL object leaves the descriptor
// open, since SSL_set_fd does not take it over.
StandInLockdownd::~StandInLockdownd() {
  if (ssl_) SSL_free(ssl_);
}

bool StandInLockdownd::ReadAll(void* data, size_t size) {
  if (!ssl_) return StandInSocket::ReadAll(fd_, data, size);
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    // One call may return less than asked for, at most one TLS record, hence the loop.
    const int n = SSL_read(ssl_, at, static_cast<int>(size));
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool StandInLockdownd::WriteAll(const void* data, size_t size) {
  if (!ssl_) return StandInSocket::WriteAll(fd_, data, size);
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    const int n = SSL_write(ssl_, at, static_cast<int>(size));
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A message is a 4-byte big-endian length and then the body. A length of 0 or above 1 MiB, or a
// body that does not parse, counts as the end of the connection. On success the caller owns the
// plist.
bool StandInLockdownd::Receive(plist_t* message) {
  *message = nullptr;
  uint32_t length = 0;
  if (!ReadAll(&length, sizeof length)) return false;
  length = ntohl(length);
  if (length == 0 || length > (1u << 20)) return false;
  std::vector<char> body(length);
  if (!ReadAll(body.data(), length)) return false;
  plist_from_memory(body.data(), length, message);
  return *message != nullptr;
}

bool StandInLockdownd::Send(plist_t message) {
  char* xml = nullptr;
  uint32_t size = 0;
  plist_to_xml(message, &xml, &size);
  if (!xml) return false;
  const uint32_t length = htonl(size);
  const bool sent = WriteAll(&length, sizeof length) && WriteAll(xml, size);
  std::free(xml);
  return sent;
}

// Waits for the host's handshake. On failure ssl_ goes back to null, so the object never holds a
// half-open session.
bool StandInLockdownd::StartTls() {
  ssl_ = SSL_new(ServerContext());
  if (!ssl_) return false;
  SSL_set_fd(ssl_, fd_);
  if (SSL_accept(ssl_) == 1) return true;
  SSL_free(ssl_);
  ssl_ = nullptr;
  return false;
}

void StandInLockdownd::EndTls() {
  // The host ends TLS with its close alert and talks in the clear again; no
  // alert of ours follows, which it would read as plain bytes.
  char byte;
  // Discards what is left until the close alert, so that the next plain read starts at a message
  // length.
  while (SSL_read(ssl_, &byte, 1) > 0) {
  }
  SSL_set_quiet_shutdown(ssl_, 1);
  SSL_free(ssl_);
  ssl_ = nullptr;
}

void StandInLockdownd::Serve() {
  for (;;) {
    plist_t raw = nullptr;
    if (!Receive(&raw)) return;
    // Takes ownership at once, so each return and continue below frees the request; raw stays
    // valid for this round.
    Plist request(raw);
    const std::string name = StringOf(raw, "Request");
    const std::string key = StringOf(raw, "Key");
    seen_(name == "GetValue" ? name + " " + key : name);

    Plist answer(plist_new_dict());
    plist_t out = answer.get();
    plist_dict_set_item(out, "Request", plist_new_string(name.c_str()));
    auto error = phone_.errors.find(name);
    // An empty text means success. A configured error comes before the built-in refusals of Pair
    // and ValidatePair, which apply only while it is empty. The major version decides the latter:
    // "17.4" gives 17 and is refused, "9.3" gives 9 and succeeds.
    std::string failure = error != phone_.errors.end() ? error->second : std::string();
    if (name == "Pair" && failure.empty()) failure = "UserDeniedPairing";
    // lockdownd lost ValidatePair with iOS 11 and calls it an invalid request.
    if (name == "ValidatePair" && failure.empty() && std::atoi(phone_.productVersion.c_str()) >= 11)
      failure = "InvalidRequest";
    // ProductVersion is the only value on offer, and an empty version counts as having none.
    if (name == "GetValue" && !(key == "ProductVersion" && !phone_.productVersion.empty())) failure = "MissingValue";
    if (name.empty()) failure = "InvalidRequest";
    if (!failure.empty()) {
      plist_dict_set_item(out, "Error", plist_new_string(failure.c_str()));
      if (!Send(out)) return;
      continue;
    }
    if (name == "QueryType") {
      plist_dict_set_item(out, "Type", plist_new_string("com.apple.mobile.lockdown"));
    } else if (name == "GetValue") {
      plist_dict_set_item(out, "Key", plist_new_string(key.c_str()));
      plist_dict_set_item(out, "Value", plist_new_string(phone_.productVersion.c_str()));
    } else if (name == "StartSession") {
      plist_dict_set_item(out, "Result", plist_new_string("Success"));
      plist_dict_set_item(out, "SessionID", plist_new_string("STAND-IN-SESSION"));
      plist_dict_set_item(out, "EnableSessionSSL", plist_new_bool(1));
      // The answer must go out in the clear first, as the host starts its handshake only after
      // reading it.
      if (!Send(out) || !StartTls()) return;
      continue;
    } else if (name == "StopSession") {
      plist_dict_set_item(out, "Result", plist_new_string("Success"));
      // This answer still travels inside TLS; the session is taken down afterwards. Without a
      // session the request is just answered.
      if (!Send(out)) return;
      if (ssl_) EndTls();
      continue;
    } else if (name == "StartService") {
      plist_dict_set_item(out, "Result", plist_new_string("Success"));
      // Any service name is echoed and gets the same port, without TLS on the new connection.
      plist_dict_set_item(out, "Service", plist_new_string(StringOf(raw, "Service").c_str()));
      plist_dict_set_item(out, "Port", plist_new_uint(StandInPhone::kAfcPort));
      plist_dict_set_item(out, "EnableServiceSSL", plist_new_bool(0));
    } else {
      // Goodbye ends up here too, and the loop then waits for the host to close.
      plist_dict_set_item(out, "Result", plist_new_string("Success"));
    }
    if (!Send(out)) return;
  }
}
