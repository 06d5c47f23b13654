/*
 * Answers usbmuxd clients on a UNIX socket. An acceptor thread gives each client a thread of its
 * own, which reads framed property lists and replies until the client leaves; a successful Connect
 * turns that same socket into a raw stream to the played lockdownd or file service. The control
 * methods change shared tables under mutex_, and news for listeners goes out through Tell after
 * that lock is released. Where both locks are needed, mutex_ comes before a client's write lock. A
 * served socket is closed by its own thread; others only shut it down, which ends a blocked read.
 */
#include "tests/mobiledevice/StandInUsbmuxd.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "tests/mobiledevice/StandInAfc.h"
#include "tests/mobiledevice/StandInCertificate.h"
#include "tests/mobiledevice/StandInSocket.h"

namespace {

// usbmuxd's framing: a little-endian header, then an XML property list.
struct Header {
  uint32_t length;  // with the header
  uint32_t version;
  uint32_t message;
  uint32_t tag;
};
constexpr uint32_t kPlistMessage = 8;
constexpr uint16_t kLockdownPort = 62078;
// usbmuxd's result numbers.
constexpr uint32_t kOk = 0, kBadCommand = 1, kBadDevice = 2, kRefused = 3, kNoRecord = 2;

std::string StringOf(plist_t dict, const char* key) {
  plist_t node = plist_dict_get_item(dict, key);
  // A missing key or another node type gives an empty string, so a request without a MessageType
  // matches no branch in Serve and gets kBadCommand.
  if (!node || plist_get_node_type(node) != PLIST_STRING) return std::string();
  char* text = nullptr;
  // libplist allocates this copy, which is why it is freed once it is in the string.
  plist_get_string_val(node, &text);
  std::string value = text ? text : "";
  ::free(text);
  return value;
}

uint64_t NumberOf(plist_t dict, const char* key) {
  plist_t node = plist_dict_get_item(dict, key);
  uint64_t value = 0;
  // Anything but an unsigned number reads as 0. Attach counts its ids from 1, so a Connect without
  // a DeviceID finds no entry.
  if (node && plist_get_node_type(node) == PLIST_UINT) plist_get_uint_val(node, &value);
  return value;
}

plist_t Result(uint32_t number) {
  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "MessageType", plist_new_string("Result"));
  plist_dict_set_item(dict, "Number", plist_new_uint(number));
  return dict;
}

plist_t Data(const std::string& bytes) { return plist_new_data(bytes.data(), bytes.size()); }

}  // namespace

StandInUsbmuxd::StandInUsbmuxd() {
  // A writable array, because mkdtemp replaces the X's in place.
  char folder[] = "/tmp/kp-usbmuxd-XXXXXX";
  if (!::mkdtemp(folder)) throw std::runtime_error("stand-in usbmuxd: no folder");
  folder_ = folder;
  path_ = folder_ + "/usbmuxd";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 16) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0)
    throw std::runtime_error("stand-in usbmuxd: no socket");
  StandInCertificate::Get();  // made before any client waits on it
  acceptor_ = std::thread([this] {
    StandInSocket::BlockSigpipe();
    Accept();
  });
}

StandInUsbmuxd::~StandInUsbmuxd() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Accept tests stopping_ under this same lock before it adds a client, so a connection is
    // either in clients_ and shut here, or closed by Accept.
    for (const auto& client : clients_) Shut(*client);
  }
  // The acceptor sleeps in poll without a time-out; a byte in the pipe is what wakes it.
  const char stop = 0;
  (void)!::write(wake_[1], &stop, 1);
  // Joined before threads_ is taken, since the acceptor is what adds to it.
  acceptor_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Serve takes mutex_ on its way out, so joining with the lock held would deadlock. The threads
    // are moved out and joined without it.
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
  ::close(listenFd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
  ::unlink(path_.c_str());
  ::rmdir(folder_.c_str());
}

std::string StandInUsbmuxd::Address() const { return "UNIX:" + path_; }

// The caller's lock guards threads_. Finished threads stay in it until the destructor joins them.
void StandInUsbmuxd::Start(std::function<void()> body) {
  threads_.emplace_back([body = std::move(body)] {
    StandInSocket::BlockSigpipe();
    body();
  });
}

void StandInUsbmuxd::Accept() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the listening socket, so that a stop wins over a client waiting to be
    // accepted.
    if (fds[1].revents) return;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    auto client = std::make_shared<Client>();
    client->fd = fd;
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    clients_.insert(client);
    Start([this, client] { Serve(client); });
  }
}

// Uses shutdown rather than close: the client's thread may be blocked reading this descriptor, and
// closing it here could let the number be reused under that thread. The -1 test covers a client
// whose thread has already finished.
void StandInUsbmuxd::Shut(Client& client) {
  std::lock_guard<std::mutex> lock(client.write);
  if (client.fd >= 0) ::shutdown(client.fd, SHUT_RDWR);
}

// Takes ownership of message and frees it even when nothing can be sent.
void StandInUsbmuxd::SendTo(Client& client, uint32_t tag, plist_t message) {
  char* xml = nullptr;
  uint32_t size = 0;
  plist_to_xml(message, &xml, &size);
  plist_free(message);
  if (!xml) return;
  // The length counts the 16 bytes of the header: 500 bytes of XML make 516.
  const Header header{static_cast<uint32_t>(sizeof(Header) + size), 1, kPlistMessage, tag};
  {
    // One lock over header and body, or a Tell from another thread could land between the two and
    // break the framing.
    std::lock_guard<std::mutex> lock(client.write);
    if (client.fd >= 0 && StandInSocket::WriteAll(client.fd, &header, sizeof header))
      StandInSocket::WriteAll(client.fd, xml, size);
  }
  ::free(xml);
}

void StandInUsbmuxd::Tell(plist_t message) {
  std::vector<std::shared_ptr<Client>> to;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy of the list, so mutex_ is not held while sockets are written; the shared pointers
    // keep clients alive that leave meanwhile.
    to.assign(listeners_.begin(), listeners_.end());
  }
  // SendTo frees what it is given, so each listener gets its own copy and the original is freed at
  // the end. Tag 0 marks a message that answers no request.
  for (const auto& client : to) SendTo(*client, 0, plist_copy(message));
  plist_free(message);
}

plist_t StandInUsbmuxd::AttachedMessage(uint32_t id, const Entry& entry) {
  plist_t props = plist_new_dict();
  plist_dict_set_item(props, "DeviceID", plist_new_uint(id));
  plist_dict_set_item(props, "SerialNumber", plist_new_string(entry.udid.c_str()));
  if (entry.link == Link::USB) {
    plist_dict_set_item(props, "ConnectionType", plist_new_string("USB"));
    plist_dict_set_item(props, "ConnectionSpeed", plist_new_uint(480000000));
    // Adding the id keeps entries apart: id 3 gives 0x01100003.
    plist_dict_set_item(props, "LocationID", plist_new_uint(0x01100000u + id));
    plist_dict_set_item(props, "ProductID", plist_new_uint(0x12a8));
    plist_dict_set_item(props, "USBSerialNumber", plist_new_string(entry.udid.c_str()));
  } else {
    // A sockaddr as the Bonjour browser gave it: length, family, port, address.
    const std::string address("\x10\x02\xf2\x7e\xc0\xa8\x01\x14\0\0\0\0\0\0\0\0", 16);
    plist_dict_set_item(props, "ConnectionType", plist_new_string("Network"));
    plist_dict_set_item(props, "EscapedFullServiceName",
                        plist_new_string(("stand-in@" + entry.udid + "._apple-mobdev2._tcp.local.").c_str()));
    plist_dict_set_item(props, "InterfaceIndex", plist_new_uint(2));
    plist_dict_set_item(props, "NetworkAddress", Data(address));
  }
  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "MessageType", plist_new_string("Attached"));
  plist_dict_set_item(dict, "DeviceID", plist_new_uint(id));
  plist_dict_set_item(dict, "Properties", props);
  return dict;
}

// The record is the same for each device: one certificate and one key fill all the roles.
// pairRecords_ holds only which UDIDs have a record, so what a SavePairRecord carries is not kept.
plist_t StandInUsbmuxd::PairRecord() {
  const StandInCertificate& made = StandInCertificate::Get();
  plist_t record = plist_new_dict();
  plist_dict_set_item(record, "DeviceCertificate", Data(made.CertificatePem()));
  plist_dict_set_item(record, "HostCertificate", Data(made.CertificatePem()));
  plist_dict_set_item(record, "HostPrivateKey", Data(made.KeyPem()));
  plist_dict_set_item(record, "RootCertificate", Data(made.CertificatePem()));
  plist_dict_set_item(record, "RootPrivateKey", Data(made.KeyPem()));
  plist_dict_set_item(record, "HostID", plist_new_string("STAND-IN-HOST"));
  plist_dict_set_item(record, "SystemBUID", plist_new_string("STAND-IN-BUID"));
  char* xml = nullptr;
  uint32_t size = 0;
  plist_to_xml(record, &xml, &size);
  plist_free(record);
  plist_t answer = plist_new_dict();
  // The record travels as XML bytes inside the answer, a property list within a property list.
  plist_dict_set_item(answer, "PairRecordData", plist_new_data(xml, size));
  ::free(xml);
  return answer;
}

void StandInUsbmuxd::Serve(std::shared_ptr<Client> client) {
  for (;;) {
    Header header{};
    // The lower bound keeps the subtraction below from wrapping round; the upper one, 1 MiB,
    // limits what a bad length can allocate. Either ends the connection, since the next frame
    // could no longer be found.
    if (!StandInSocket::ReadAll(client->fd, &header, sizeof header) || header.length < sizeof header ||
        header.length > (1u << 20))
      break;
    std::string body(header.length - sizeof header, '\0');
    if (!StandInSocket::ReadAll(client->fd, body.data(), body.size())) break;
    plist_t request = nullptr;
    if (header.message == kPlistMessage) plist_from_xml(body.data(), static_cast<uint32_t>(body.size()), &request);
    // Another message kind or unreadable XML is refused, but the frame was read whole, so the
    // connection can go on.
    if (!request) {
      SendTo(*client, header.tag, Result(kBadCommand));
      continue;
    }
    const std::string type = StringOf(request, "MessageType");
    const std::string record = StringOf(request, "PairRecordID");
    const uint32_t id = static_cast<uint32_t>(NumberOf(request, "DeviceID"));
    // The client sends the port in network byte order: on a little-endian machine 62078 arrives as
    // 32498 (0x7EF2) and is swapped back here.
    const uint16_t port = ntohs(static_cast<uint16_t>(NumberOf(request, "PortNumber")));
    plist_free(request);

    if (type == "Listen") {
      SendTo(*client, header.tag, Result(kOk));
      std::vector<plist_t> present;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Joining the listeners and listing the entries under one lock leaves no gap: an entry
        // added earlier is in present, and one added later reaches this client through Tell.
        listeners_.insert(client);
        for (const auto& [number, entry] : entries_) present.push_back(AttachedMessage(number, entry));
      }
      for (plist_t message : present) SendTo(*client, 0, message);
    } else if (type == "Connect") {
      uint32_t result = kOk;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Noted before the checks, so refused requests are in ConnectTargets too.
        connectTargets_.push_back(id);
        // Refusal and port are tested before the device: an unlisted id gives kRefused on port 80,
        // but kBadDevice on port 62078.
        if (refuse_ || (port != kLockdownPort && port != StandInPhone::kAfcPort))
          result = kRefused;
        else if (!entries_.count(id))
          result = kBadDevice;
      }
      SendTo(*client, header.tag, Result(result));
      if (result == kOk) {
        ServeDevice(client, id, port);
        break;  // a connection to a device ends with it
      }
    } else if (type == "ListDevices") {
      plist_t list = plist_new_array();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [number, entry] : entries_) plist_array_append_item(list, AttachedMessage(number, entry));
      }
      plist_t answer = plist_new_dict();
      plist_dict_set_item(answer, "DeviceList", list);
      SendTo(*client, header.tag, answer);
    } else if (type == "ReadBUID") {
      plist_t answer = plist_new_dict();
      plist_dict_set_item(answer, "BUID", plist_new_string("STAND-IN-BUID"));
      SendTo(*client, header.tag, answer);
    } else if (type == "ReadPairRecord") {
      bool present;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        present = pairRecords_.count(record) != 0;
      }
      // kNoRecord and kBadDevice are both 2; the client tells them apart by what it asked.
      SendTo(*client, header.tag, present ? PairRecord() : Result(kNoRecord));
    } else if (type == "SavePairRecord" || type == "DeletePairRecord") {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (type == "SavePairRecord")
          pairRecords_.insert(record);
        else
          pairRecords_.erase(record);
      }
      SendTo(*client, header.tag, Result(kOk));
    } else {
      SendTo(*client, header.tag, Result(kBadCommand));
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  clients_.erase(client);
  listeners_.erase(client);
  // Closing and setting -1 under the write lock keeps a Shut or SendTo that still holds this
  // client from using a stale descriptor.
  std::lock_guard<std::mutex> write(client->write);
  ::close(client->fd);
  client->fd = -1;
}

void StandInUsbmuxd::ServeDevice(const std::shared_ptr<Client>& client, uint32_t id, uint16_t port) {
  std::string udid;
  StandInPhone phone;
  const bool lockdownd = port == kLockdownPort;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto entry = entries_.find(id);
    // The lock was free since Connect was answered, so the entry may be gone. Detach either
    // removed it before this check, or finds the connection in devices_ and shuts it.
    if (entry == entries_.end() || stopping_) return;
    udid = entry->second.udid;
    // A copy: a later SetPhone leaves this connection's answers alone. A UDID never set gets a
    // default StandInPhone.
    phone = phones_[udid];
    devices_.push_back(Open{id, udid, lockdownd, client});
    if (lockdownd) ++made_[udid];
  }
  if (lockdownd) {
    // The callback takes mutex_ for each request, so the lock must not be held while Serve runs.
    StandInLockdownd(client->fd, phone, [this, udid](const std::string& request) {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_[udid].push_back(request);
    }).Serve();
  } else {
    StandInAfc(client->fd, phone).Serve();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Found by client, as one DeviceID may have several connections open.
  for (auto it = devices_.begin(); it != devices_.end(); ++it)
    if (it->client == client) {
      devices_.erase(it);
      break;
    }
}

void StandInUsbmuxd::SetPhone(const std::string& udid, const StandInPhone& phone) {
  std::lock_guard<std::mutex> lock(mutex_);
  phones_[udid] = phone;
}

void StandInUsbmuxd::SetPairRecord(const std::string& udid, bool present) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (present)
    pairRecords_.insert(udid);
  else
    pairRecords_.erase(udid);
}

void StandInUsbmuxd::RefuseConnections(bool refuse) {
  std::lock_guard<std::mutex> lock(mutex_);
  refuse_ = refuse;
}

uint32_t StandInUsbmuxd::Attach(const std::string& udid, Link link) {
  plist_t message;
  uint32_t id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A fresh number each time, so a phone plugged in again, or listed over both links, has a
    // different DeviceID for each entry.
    id = nextId_++;
    entries_[id] = Entry{udid, link};
    message = AttachedMessage(id, entries_[id]);
  }
  Tell(message);
  return id;
}

void StandInUsbmuxd::Detach(uint32_t id) {
  std::vector<std::shared_ptr<Client>> connections;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unknown or already detached id does nothing, and listeners hear nothing.
    if (!entries_.erase(id)) return;
    // Matched by id, not UDID: connections through the phone's other entry stay open. They leave
    // devices_ only when their threads finish, so a test waits for OpenConnections to fall.
    for (const Open& open : devices_)
      if (open.id == id) connections.push_back(open.client);
  }
  // As usbmuxd does when the device goes: its connections first, then the news.
  for (const auto& c : connections) Shut(*c);
  plist_t message = plist_new_dict();
  plist_dict_set_item(message, "MessageType", plist_new_string("Detached"));
  plist_dict_set_item(message, "DeviceID", plist_new_uint(id));
  Tell(message);
}

// The id is not checked, so a test can announce an entry that was never listed.
void StandInUsbmuxd::SendPaired(uint32_t id) {
  plist_t message = plist_new_dict();
  plist_dict_set_item(message, "MessageType", plist_new_string("Paired"));
  plist_dict_set_item(message, "DeviceID", plist_new_uint(id));
  Tell(message);
}

void StandInUsbmuxd::DropConnections(const std::string& udid) {
  std::vector<std::shared_ptr<Client>> connections;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Matched by UDID, so this reaches lockdownd connections through any entry of the phone.
    for (const Open& open : devices_)
      if (open.udid == udid && open.lockdownd) connections.push_back(open.client);
  }
  for (const auto& c : connections) Shut(*c);
}

std::vector<std::string> StandInUsbmuxd::Requests(const std::string& udid) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = requests_.find(udid);
  return it == requests_.end() ? std::vector<std::string>() : it->second;
}

void StandInUsbmuxd::ClearRequests(const std::string& udid) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.erase(udid);
}

int StandInUsbmuxd::OpenConnections(const std::string& udid) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  // The comparison adds 1 or 0; file service connections are left out.
  for (const Open& open : devices_) n += open.udid == udid && open.lockdownd;
  return n;
}

int StandInUsbmuxd::ConnectionsMade(const std::string& udid) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = made_.find(udid);
  return it == made_.end() ? 0 : it->second;
}

std::vector<uint32_t> StandInUsbmuxd::ConnectTargets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connectTargets_;
}

int StandInUsbmuxd::Listeners() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(listeners_.size());
}

// Tests done at least once, even with ms at 0. It holds no lock, so done may call the locking
// methods above.
bool StandInUsbmuxd::WaitUntil(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}
