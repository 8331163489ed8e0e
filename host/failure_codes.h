// The failure codes that stream operations record and the fatal stop reports.
#ifndef HOST_FAILURE_CODES_H_
#define HOST_FAILURE_CODES_H_

#include <cstdint>

namespace host {

constexpr uint16_t kNoFailure = 0;
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kNoFreeHandle = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kDiskFull = 101;
constexpr uint16_t kNotBound = 102;
constexpr uint16_t kNotOpen = 103;
constexpr uint16_t kNotOpenForReading = 104;
constexpr uint16_t kNotOpenForWriting = 105;
constexpr uint16_t kMalformedNumber = 106;
// Device-level failures: 150 plus the drive's critical-error number.
constexpr uint16_t kWriteProtected = 150;
constexpr uint16_t kWriteFault = 160;
constexpr uint16_t kReadFault = 161;
constexpr uint16_t kGeneralFailure = 162;

}  // namespace host

#endif  // HOST_FAILURE_CODES_H_
