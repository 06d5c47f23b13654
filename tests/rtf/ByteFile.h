/*
 * Gives reader tests a real file to parse from a string of bytes.
 */
#pragma once
// A temporary file holding bytes, opened for reading; removed with the object.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "framework/core/BinaryStream.h"
#include "framework/core/FolderItem.h"

class ByteFile {
 public:
  explicit ByteFile(const std::string& bytes) {
    char path[] = "/tmp/rtfbytesXXXXXX";
    // Replaces the X's in path with a unique name, which is why path is a writable array.
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    path_ = path;
    stream = fw::BinaryStream::Open(fw::FolderItem(path_));
  }
  ~ByteFile() {
    // Drops this object's stream before its file is removed.
    stream.reset();
    ::unlink(path_.c_str());
  }
  // A copy would remove the same file twice.
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;
  fw::Ref<fw::BinaryStream> stream;

 private:
  std::string path_;
};
