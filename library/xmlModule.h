#pragma once
// Reads an Apple property list, XML or binary, into a tree of xmlDictionary
// objects. Runs without a window: a reason for an empty result is handed
// back to the caller to show, never shown from here.
#include <string>

#include "framework/core/FolderItem.h"
#include "framework/core/Object.h"
#include "library/xmlDictionary.h"

namespace xmlModule {

// Files larger than this are not read (no property list of a device comes near it).
inline constexpr int64_t kMaxFileBytes = 64 << 20;
// Containers nested deeper than this end the walk there: they are left out
// of an XML list, and a binary list holding one is not converted at all
// (its converter follows the nesting recursively).
inline constexpr int kMaxDepth = 64;

// A new dictionary, never nil: the top container's entries (or items), or
// empty when the file is missing (no message), not a regular file, too
// large, not a property list or damaged (message gets the reason, for the
// user, naming the file and what failed, as a sentence to follow the
// caller's own words on what it was reading; it is cleared otherwise). Only
// regular files are opened, so a FIFO in the file's place never blocks. A binary list is converted in process.
// Integers come as int32_t when they fit, else int64_t; a date that does not
// read as one comes as std::monostate. Yields once per element.
fw::Ref<xmlDictionary> plistToDictionary(const fw::FolderItem& file, std::string* message = nullptr);

// A date from "YYYY-MM-DDTHH:MM:SSZ" (universal time with "Z", local time
// without), "YYYY-MM-DD" (midnight), or "YYYY-MM-DDTHH:MM"; a fraction of a
// second after the seconds is dropped, and a "Z" may end any of the forms.
// False, with date untouched, when the text is no such date (a field that
// is no number, out of its range, or a day the month does not have).
bool isoDateStringToDate(const std::string& text, fw::Date& date);

}  // namespace xmlModule
