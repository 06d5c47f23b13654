#pragma once
// What the two backends share: the five handle tables under one mutex, the
// dictionaries, and the calls that only look a handle up in those tables.
// Objects holds the backend's own Device (with identifier, presence and
// refs), Service and Connection (each with presence); the backend sees them
// by those names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "mobiledevice/Backend.h"
#include "mobiledevice/HandleTable.h"
#include "mobiledevice/KeyValueList.h"
#include "mobiledevice/Subscription.h"

template <class Objects>
class BackendBase : public Backend, protected Objects {
 public:
  bool Owns(const void* handle) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return subscriptions_.Contains(handle) || devices_.Contains(handle) || services_.Contains(handle) ||
           connections_.Contains(handle) || dictionaries_.Contains(handle);
  }

  int32_t Unsubscribe(am_device_notification* subscription) override {
    std::shared_ptr<Subscription> taken;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      taken = subscriptions_.Take(subscription);
    }
    if (!taken) return kAFCBadHandle;
    taken->Close();
    return kAMDSuccess;
  }

  am_device* Retain(am_device* device) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = devices_.Find(device);
    if (!found) return nullptr;
    ++found->refs;
    return device;
  }

  size_t CopyDeviceIdentifier(am_device* device, char* buffer, size_t size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = devices_.Find(device);
    if (!found) {
      if (buffer && size) buffer[0] = '\0';
      return 0;
    }
    const std::string& id = found->identifier;
    if (buffer && size) {
      const size_t n = std::min(id.size(), size - 1);
      std::memcpy(buffer, id.data(), n);
      buffer[n] = '\0';
    }
    return id.size();
  }

  int32_t ConnectionClose(afc_connection* connection) override {
    if (!connection) return kAFCInvalidArgument;
    std::shared_ptr<Connection> taken;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      taken = connections_.Take(connection);
    }
    if (!taken) return kAFCBadHandle;
    const bool present = taken->presence->load();
    taken.reset();  // closes what it holds once no call holds it
    return present ? kAMDSuccess : kAMDNotConnectedError;
  }

  int32_t KeyValueRead(afc_dictionary* info, const char** key, const char** value) override {
    if (!info || !key || !value) return kAFCInvalidArgument;
    *key = *value = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = dictionaries_.Find(info);
    if (!found) return kAFCBadHandle;
    if (!found->presence->load()) return kAMDNotConnectedError;
    found->pairs.Next(key, value);
    return kAMDSuccess;
  }

  int32_t KeyValueClose(afc_dictionary* info) override {
    if (!info) return kAFCInvalidArgument;
    std::lock_guard<std::mutex> lock(mutex_);
    auto taken = dictionaries_.Take(info);
    if (!taken) return kAFCBadHandle;
    return taken->presence->load() ? kAMDSuccess : kAMDNotConnectedError;
  }

 protected:
  using Device = typename Objects::Device;
  using Service = typename Objects::Service;
  using Connection = typename Objects::Connection;
  struct Dictionary {
    Presence presence;
    KeyValueList pairs;
  };

  BackendBase() = default;

  template <class H>
  static H* Handle(uint64_t number) {
    return HandleTable<int>::As<H>(number);
  }

  // All *Locked members run with mutex_ held.

  // The device, or null with rc set: NULL, not ours, or gone.
  std::shared_ptr<Device> LiveDeviceLocked(am_device* device, int32_t& rc) const {
    return Live(devices_, device, rc);
  }
  std::shared_ptr<Connection> LiveConnectionLocked(afc_connection* connection, int32_t& rc) const {
    return Live(connections_, connection, rc);
  }
  // A reference to device for a notice in flight, released with the last copy.
  std::shared_ptr<void> HoldLocked(uint64_t device) {
    ++devices_.Find(device)->refs;
    return std::shared_ptr<void>(Handle<void>(device), [this](void* d) { Release(static_cast<am_device*>(d)); });
  }
  afc_dictionary* AddDictionaryLocked(const Presence& presence, KeyValueList::Pairs pairs) {
    auto made = std::make_shared<Dictionary>(Dictionary{presence, KeyValueList(std::move(pairs))});
    return Handle<afc_dictionary>(dictionaries_.Add(std::move(made)));
  }

  mutable std::mutex mutex_;
  HandleTable<Subscription> subscriptions_;
  HandleTable<Device> devices_;
  HandleTable<Service> services_;
  HandleTable<Connection> connections_;
  HandleTable<Dictionary> dictionaries_;

 private:
  // The live object of a handle of table whose device is still there; rc says
  // why there is none.
  template <class T>
  static std::shared_ptr<T> Live(const HandleTable<T>& table, const void* handle, int32_t& rc) {
    if (!handle) {
      rc = kAFCInvalidArgument;
      return nullptr;
    }
    auto found = table.Find(handle);
    if (!found) {
      rc = kAFCBadHandle;
      return nullptr;
    }
    if (!found->presence->load()) {
      rc = kAMDNotConnectedError;
      return nullptr;
    }
    rc = kAMDSuccess;
    return found;
  }
};
