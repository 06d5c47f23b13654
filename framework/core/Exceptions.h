#pragma once
// The layer's failures. Program code catches NilObjectException and
// OutOfBoundsException by name and shows where they happened.
#include <stdexcept>
#include <string>

namespace fw {

class RuntimeException : public std::runtime_error {
 public:
  explicit RuntimeException(const std::string& what) : std::runtime_error(what) {}
};

// A nil object was used: a file that cannot be opened, an item that cannot be formed.
class NilObjectException : public RuntimeException {
 public:
  explicit NilObjectException(const std::string& what = "nil object") : RuntimeException(what) {}
};

// The program's temporary folder was refused (not ours);
// SpecialFolder::TemporaryRefusal says why.
class TemporaryRefusedException : public NilObjectException {
 public:
  TemporaryRefusedException() : NilObjectException("no temporary folder") {}
};

// An index or byte offset outside its array, block or stream.
class OutOfBoundsException : public RuntimeException {
 public:
  explicit OutOfBoundsException(const std::string& what = "out of bounds") : RuntimeException(what) {}
};

// A reading or writing failure of a file or stream.
class IOException : public RuntimeException {
 public:
  explicit IOException(const std::string& what) : RuntimeException(what) {}
};

// A function looked up by name in a library that is not there.
class FunctionNotFoundException : public RuntimeException {
 public:
  explicit FunctionNotFoundException(const std::string& what) : RuntimeException(what) {}
};

}  // namespace fw
