// What the JPEG glue's tests share: a file of the test machine holding a
// stream (and what surrounds it), open at a chosen offset.
#pragma once

#include <string>

#include "platform/kernel/files.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {

class JpegFileTest : public MachineTest {
 protected:
  // A file holding `bytes`, open for reading at `offset`; the test closes it.
  HANDLE OpenAt(const std::string& bytes, LONG offset) {
    HANDLE file = CreateFileA("C:\\image.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    EXPECT_NE(SetFilePointer(file, offset, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    return file;
  }
};

}  // namespace vqxtest
