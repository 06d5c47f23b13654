/* The C functions of our MobileDevice library (libMobileDevice.so), which the
 * program binds at run time by name. Every handle is a typed pointer; nothing
 * is passed as a 32-bit address. A result of 0 is success, any other value a
 * failure code, except AMDeviceIsPaired (non-zero: paired).
 *
 * Two backends stand behind it: a real one on libimobiledevice (usbmuxd,
 * lockdownd with its TLS session, the AFC service), and, when the setting
 * KESTROVA_FOLDER_DEVICE names a folder, that folder presented as one
 * attached, paired device whose AFC root it is.
 *
 * No call lets SIGPIPE end the host program when a device's connection has
 * gone: the signal is held off the calling thread (and the library's own)
 * while they talk to a device, whatever the host's disposition of it. */
#ifndef KESTROVA_MOBILEDEVICE_API_H
#define KESTROVA_MOBILEDEVICE_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct am_device am_device;                           /* one attached device */
typedef struct am_device_notification am_device_notification; /* a subscription */
typedef struct am_service am_service;                         /* a started device service */
typedef struct afc_connection afc_connection;                 /* an open AFC connection */
typedef struct afc_dictionary afc_dictionary;                 /* key/value pairs being read */

/* Failure codes (any other non-zero value is a failure too: the real
 * backend passes other libimobiledevice failures on as 1000 + n (lockdownd),
 * 2000 + n (AFC) and 3000 + n (the device link)). A NULL argument gives
 * kAFCInvalidArgument, a handle the library did not hand out (or freed)
 * kAFCBadHandle. Once a device has left, every call with a handle from before
 * fails with kAMDNotConnectedError; the closing calls still free it. */
enum {
  kAMDSuccess = 0,
  kAMDUndefinedError = 1,
  kAMDNotConnectedError = 2,   /* the device left, or was never connected */
  kAMDInvalidPairRecordError = 3, /* the device refused this host's pairing: trust revoked or
                                     declined, or no (usable) pairing record: pair again */
  kAMDSessionInactiveError = 4,
  kAMDServiceError = 5,
  kAMDPasswordProtectedError = 6, /* the device is locked with a passcode: unlock it */
  kAMDTrustPendingError = 7,      /* the device still asks its user whether to trust this host */
  kAFCInvalidArgument = 10,
  kAFCNotFound = 11,           /* no such file, or a path refused */
  kAFCReadError = 12,
  kAFCBadHandle = 13
};

enum { ADNCI_MSG_CONNECTED = 1, ADNCI_MSG_DISCONNECTED = 2 };

typedef struct am_device_notification_callback_info {
  am_device* dev;
  uint32_t msg; /* ADNCI_MSG_CONNECTED or ADNCI_MSG_DISCONNECTED */
} am_device_notification_callback_info;

/* Called on any thread, the library's own among them. info is valid for the
 * call only; info->dev until AMDeviceRelease when the callee retained it. */
typedef void (*am_device_notification_callback)(const am_device_notification_callback_info* info, void* context);

/* Subscribes to arrivals and departures; devices attached already are
 * announced as arrivals. A device that becomes paired while attached (its
 * user tapped "Trust") is announced as arriving again, with the same handle.
 * Only USB connections count: a network (Wi-Fi) entry of a device is no
 * device of its own, and its leaving is no departure. unused0 and unused1
 * must be 0. */
int32_t AMDeviceNotificationSubscribe(am_device_notification_callback callback, uint32_t unused0, uint32_t unused1,
                                      void* context, am_device_notification** subscription);
/* Ends the subscription; no callback runs once it has returned. When the
 * last subscription ends nothing watches the devices any more: every device
 * handed out counts as gone (a later subscription announces new handles). */
int32_t AMDeviceNotificationUnsubscribe(am_device_notification* subscription);

/* Reference counting of a device handle (a device stays valid, if gone,
 * while referenced). */
am_device* AMDeviceRetain(am_device* device);
void AMDeviceRelease(am_device* device);
/* The device's unique identifier (UDID), zero-terminated and cut to size
 * bytes; its full length, 0 when there is none. */
size_t AMDeviceCopyDeviceIdentifier(am_device* device, char* buffer, size_t size);

/* IsPaired, ValidatePairing and StartSession need a connected device,
 * StartService a session. Each connect opens a fresh connection to the
 * device's lockdownd (lockdownd drops an idle one); it is closed once the
 * session has started. */
int32_t AMDeviceConnect(am_device* device);
int32_t AMDeviceDisconnect(am_device* device);
/* Non-zero when this host holds a pairing record for the device; 0 for a
 * device that is not connected or has left. */
int32_t AMDeviceIsPaired(am_device* device);
/* 0 when the device accepts the host's pairing record. A real device of
 * iOS 7 or later is checked by starting the session with the record (its
 * lockdownd refuses ValidatePair from iOS 11 on), and StartSession then finds
 * the session started; an earlier one is asked with ValidatePair. A refusal is kAMDInvalidPairRecordError,
 * kAMDPasswordProtectedError or kAMDTrustPendingError. Neither call starts
 * the pairing of a device this host holds no record for. */
int32_t AMDeviceValidatePairing(am_device* device);
int32_t AMDeviceStartSession(am_device* device);
int32_t AMDeviceStopSession(am_device* device);
/* Starts a service by name ("com.apple.afc"); unused may be NULL. */
int32_t AMDeviceStartService(am_device* device, const char* serviceName, am_service** service, uint32_t* unused);

/* Opens AFC over a started service. The service is taken over in every
 * case: the caller never frees it. */
int32_t AFCConnectionOpen(am_service* service, uint32_t ioTimeout, afc_connection** connection);
int32_t AFCConnectionClose(afc_connection* connection);

/* Key/value pairs of the device's file system, or of one file's facts
 * ("st_size", "st_blocks", "st_ifmt" = "S_IFREG" / "S_IFDIR" ...). */
int32_t AFCDeviceInfoOpen(afc_connection* connection, afc_dictionary** info);
int32_t AFCFileInfoOpen(afc_connection* connection, const char* path, afc_dictionary** info);
/* The next pair; key and value both NULL after the last one. The strings
 * stay valid until the next read or the close. */
int32_t AFCKeyValueRead(afc_dictionary* info, const char** key, const char** value);
int32_t AFCKeyValueClose(afc_dictionary* info);

/* mode 1: read. ref receives a non-zero reference on success. */
int32_t AFCFileRefOpen(afc_connection* connection, const char* path, uint64_t mode, uint64_t* ref);
/* whence 0: from the start of the file. */
int32_t AFCFileRefSeek(afc_connection* connection, uint64_t ref, int64_t offset, uint64_t whence);
/* Reads up to *length bytes (at most 64 MiB a call); *length receives the
 * number read (0 at the end). A failed read returns non-zero with *length 0. */
int32_t AFCFileRefRead(afc_connection* connection, uint64_t ref, void* buffer, uint32_t* length);
int32_t AFCFileRefClose(afc_connection* connection, uint64_t ref);

/* --- Test control of the folder backend (no effect on the real one) ------ */
/* Announces the folder device's arrival / departure to the subscribers
 * (an attach while attached announces the same device again; the folder is
 * the setting's, else the last one). */
void KPFolderDeviceAttach(void);
void KPFolderDeviceDetach(void);
/* Makes a step fail with code from now on: "connect", "paired" (reports not
 * paired), "validate", "session", "service", "afc", "deviceinfo",
 * "fileinfo", "open", "seek"; NULL or "" clears every failure. */
void KPFolderDeviceFail(const char* step, int32_t code);
/* Each read delivers at most n bytes (0: as many as asked). */
void KPFolderDeviceSetReadLimit(uint32_t n);
/* Reads of an open file fail once this many of its bytes were delivered
 * (-1: never). */
void KPFolderDeviceSetReadErrorAfter(int64_t bytes);
/* Notifications are delivered on a thread of the library's own (1, as the
 * real backend does) or on the caller's thread inside Attach and Detach. */
void KPFolderDeviceSetNotifyOnOwnThread(int onOwnThread);

#ifdef __cplusplus
}
#endif

#endif
