#pragma once
// A stand-in for the usbmuxd daemon, for tests of the real backend. It
// listens on a UNIX socket in a private temporary folder (USBMUXD_SOCKET_ADDRESS
// points libusbmuxd there; the system's own socket is never touched), speaks
// usbmuxd's property-list protocol (Listen with its Attached, Detached and
// Paired messages, ListDevices, ReadBUID, Read/Save/DeletePairRecord and
// Connect, answered or refused) and plays each device's lockdownd on the
// connections made to its port 62078 (StandInLockdownd) and its file
// service on the connections to the port lockdownd hands out (StandInAfc).
// One device may be listed twice, over USB and over the network, as usbmuxd
// lists a phone that is on the same Wi-Fi.
// Every thread of its own holds SIGPIPE blocked: a signal in the test is the
// backend's. All of it is safe to call from any thread.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/mobiledevice/StandInLockdownd.h"
#include "tests/mobiledevice/StandInPhone.h"

class StandInUsbmuxd {
 public:
  enum class Link { USB, Network };

  // Listens at once; std::runtime_error when the socket cannot be made.
  StandInUsbmuxd();
  // Closes every connection and the socket, and removes its folder.
  ~StandInUsbmuxd();
  StandInUsbmuxd(const StandInUsbmuxd&) = delete;
  StandInUsbmuxd& operator=(const StandInUsbmuxd&) = delete;

  // The value for USBMUXD_SOCKET_ADDRESS: "UNIX:" and the socket's path.
  std::string Address() const;

  // How the device udid answers connections made from now on.
  void SetPhone(const std::string& udid, const StandInPhone& phone);
  // Whether this computer holds a pair record for udid (none at first).
  void SetPairRecord(const std::string& udid, bool present);
  // Connect requests are refused while set.
  void RefuseConnections(bool refuse);

  // Lists an entry of udid and tells the listeners; its DeviceID.
  uint32_t Attach(const std::string& udid, Link link = Link::USB);
  // Ends the entry as a pulled cable does: the listeners are told, every
  // connection to it is closed.
  void Detach(uint32_t id);
  // Tells the listeners that the device of the entry is now paired (usbmuxd
  // does once its user has tapped "Trust").
  void SendPaired(uint32_t id);
  // Closes the lockdownd connections of udid, leaving it attached (and its
  // file service open): what lockdownd's idle time-out does.
  void DropConnections(const std::string& udid);

  // What came: the lockdownd requests of udid in order; its lockdownd
  // connections open now and made so far; the DeviceIDs of the Connect
  // requests; the clients listening now.
  std::vector<std::string> Requests(const std::string& udid) const;
  void ClearRequests(const std::string& udid);
  int OpenConnections(const std::string& udid) const;
  int ConnectionsMade(const std::string& udid) const;
  std::vector<uint32_t> ConnectTargets() const;
  int Listeners() const;

  // Polls done every few milliseconds until it holds or ms have passed.
  static bool WaitUntil(const std::function<bool()>& done, int ms = 5000);

 private:
  struct Entry {
    std::string udid;
    Link link;
  };
  struct Client {
    int fd;
    std::mutex write;  // messages to a listener come from several threads
  };

  void Accept();
  void Serve(std::shared_ptr<Client> client);
  void ServeDevice(const std::shared_ptr<Client>& client, uint32_t id, uint16_t port);
  void SendTo(Client& client, uint32_t tag, plist_t message);
  void Tell(plist_t message);  // to every listener; takes the message
  static void Shut(Client& client);
  static plist_t AttachedMessage(uint32_t id, const Entry& entry);
  static plist_t PairRecord();
  void Start(std::function<void()> body);  // with mutex_ held

  std::string folder_, path_;
  int listenFd_ = -1;
  int wake_[2] = {-1, -1};

  mutable std::mutex mutex_;
  std::map<uint32_t, Entry> entries_;
  uint32_t nextId_ = 1;
  std::map<std::string, StandInPhone> phones_;
  std::set<std::string> pairRecords_;
  bool refuse_ = false;
  std::set<std::shared_ptr<Client>> clients_;  // every open connection
  std::set<std::shared_ptr<Client>> listeners_;
  struct Open {
    uint32_t id;
    std::string udid;
    bool lockdownd;  // else the file service
    std::shared_ptr<Client> client;
  };
  std::vector<Open> devices_;  // the connections to devices
  std::map<std::string, std::vector<std::string>> requests_;
  std::map<std::string, int> made_;
  std::vector<uint32_t> connectTargets_;
  bool stopping_ = false;
  std::thread acceptor_;
  std::vector<std::thread> threads_;
};
