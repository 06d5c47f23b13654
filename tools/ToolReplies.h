#pragma once
// The texts the program looks for in the tools' output. It finds them as
// substrings anywhere in what it reads, so nothing else a tool writes may
// contain one of them (see ModelText).
#include <array>
#include <string_view>

namespace ToolReplies {

inline constexpr std::string_view kCallbackRegistered = "Callback Registered, IDLE... ";
inline constexpr std::string_view kPairingIssue = "failed, Pairing Issue";
inline constexpr std::string_view kEstablished = "established.";
inline constexpr std::string_view kRegistered = "True-Registered";
inline constexpr std::string_view kModel = "Model = ";
inline constexpr std::string_view kNotConnected = "False-isconnected";
inline constexpr std::string_view kCopyFinished = "Copy Finished. Bytes Copied: ";
inline constexpr std::string_view kOpenFailed = "File Open Failed";
inline constexpr std::string_view kReadFailed = "Copy Failed. ERROR totalread.";
inline constexpr std::string_view kLocalFileNull = "Failed: Local File NULL";
inline constexpr std::string_view kPutFinished = "Copy to iPhone Finished. Bytes Copied: ";
inline constexpr std::string_view kPutReadFailed = "Copy to iPhone Failed. ERROR totalread.";
inline constexpr std::string_view kCreationFailed = "File Creation Failed";
inline constexpr std::string_view kDisconnected = "Disconnected from Callback";
// After the read failure of a whole file over its limit: its size, or
// kMoreThan and the limit when the device did not tell the size.
inline constexpr std::string_view kFileSize = "File Size: ";
inline constexpr std::string_view kMoreThan = "more than ";

// Every text above as the program matches it (the copy replies without
// their trailing blank, which the program does not look for).
inline constexpr std::array<std::string_view, 15> kAll = {
    kCallbackRegistered,
    kPairingIssue,
    kEstablished,
    kRegistered,
    kModel,
    kNotConnected,
    "Copy Finished. Bytes Copied:",
    kOpenFailed,
    kReadFailed,
    kLocalFileNull,
    "Copy to iPhone Finished. Bytes Copied:",
    kPutReadFailed,
    kCreationFailed,
    kDisconnected,
    "File Size:",
};

}  // namespace ToolReplies
