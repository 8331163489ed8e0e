// The host's file calls over files held in memory, for the tests' runs
// inside their own process; any call can be made to fail at any occurrence.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "host/failure_codes.h"
#include "host/memory.h"

namespace host::memory {
namespace {

// Serves the host's file calls from strings in a map, so a test can fill files beforehand, look at
// them afterwards and plan which calls fail. Opening a name finds or creates its string and
// appends an OpenFile to the handle table; the index in that table is the handle the other calls
// take. Calls that can be made to fail pass through CountCall first, which counts them and looks
// for a planned code. All of this shares one global state, which ResetFiles empties between runs.
struct OpenFile {
  std::string* bytes;
  int64_t place;
};

// Occurrences count from 1 since the last reset, not from when the failure was planned: after two
// reads, a failure planned for occurrence 3 hits the next one.
struct PlannedFailure {
  Call call;
  int occurrence;
  uint16_t code;
};

// Everything the memory host's files hold, set back between runs.
struct MemoryFiles {
  // OpenFile points into these strings. A std::map never moves its values when others are added,
  // so open handles outlast later creations; a container that relocates its values would leave
  // them dangling.
  std::map<std::string, std::string> files;
  // Grows only, until a reset: a released slot stays, so no handle's index shifts or is given out
  // twice.
  std::vector<OpenFile> handles;
  std::array<int, kCallKinds> calls_made{};
  std::vector<PlannedFailure> planned;
};
MemoryFiles state;

OpenFile& Opened(FileHandle handle) {
  return state.handles[static_cast<size_t>(handle)];
}

// Overwrites from the handle's place and keeps what lies beyond the written bytes. With 4 bytes
// held, place 10 and count 3, the string grows to 13 and bytes 4 to 9 read as zero.
void Store(OpenFile& file, const uint8_t* bytes, int count) {
  size_t at = static_cast<size_t>(file.place);
  if (file.bytes->size() < at + static_cast<size_t>(count))
    file.bytes->resize(at + static_cast<size_t>(count));
  std::memcpy(file.bytes->data() + at, bytes, static_cast<size_t>(count));
  file.place += count;
}

int Copy(const OpenFile& file, int64_t place, uint8_t* bytes, int count) {
  const std::string& held = *file.bytes;
  // A place past the end is pulled back to it, so nothing is copied. With 10 bytes held, place 8
  // and count 4 give 2.
  size_t at = std::min(static_cast<size_t>(place), held.size());
  size_t taken = std::min(static_cast<size_t>(count), held.size() - at);
  std::memcpy(bytes, held.data() + at, taken);
  return static_cast<int>(taken);
}

}  // namespace

uint16_t CountCall(Call call) {
  int made = ++state.calls_made[static_cast<int>(call)];
  for (const PlannedFailure& failure : state.planned) {
    if (failure.call == call && failure.occurrence == made) return failure.code;
  }
  return kNoFailure;
}

std::map<std::string, std::string>& Files() { return state.files; }

void FailCall(Call call, int occurrence, uint16_t code) {
  state.planned.push_back({call, occurrence, code});
}

int CallsMade(Call call) { return state.calls_made[static_cast<int>(call)]; }

// Handles from before the reset index nothing afterwards.
void ResetFiles() { state = MemoryFiles{}; }

namespace {

uint16_t Open(const char* name, Access access, bool may_create,
              FileHandle* handle) {
  // Counted before the lookup, so a planned failure neither creates nor empties the file.
  // OpenByName and OpenExisting share this one count.
  if (uint16_t code = CountCall(Call::kOpenByName)) return code;
  auto found = state.files.find(name);
  if (found == state.files.end()) {
    if (!may_create) return kFileNotFound;
    found = state.files.emplace(name, std::string()).first;
  }
  // Other handles on the same file see it emptied too, but keep their places.
  if (access == Access::kEmpty) found->second.clear();
  *handle = static_cast<FileHandle>(state.handles.size());
  state.handles.push_back({&found->second, 0});
  return kNoFailure;
}

uint16_t OpenByName(const char* name, Access access, FileHandle* handle,
                    bool* is_device) {
  *is_device = false;
  return Open(name, access, access != Access::kRead, handle);
}

uint16_t OpenExisting(const char* name, Access access, FileHandle* handle) {
  return Open(name, access, false, handle);
}

// Held open by another program only where the test says so.
bool HeldOpenElsewhere(const char* name, Access, int milliseconds) {
  return FileHeldOpen(name, milliseconds);
}

uint16_t IsSameFile(FileHandle one, FileHandle other, bool* same) {
  *same = Opened(one).bytes == Opened(other).bytes;
  return kNoFailure;
}

// The memory host's files have no owners.
uint16_t SharingOf(FileHandle, Sharing* sharing) {
  *sharing = {false, 0, 0};
  return kNoFailure;
}

uint16_t ShareOpenFile(FileHandle file, FileHandle* copy) {
  *copy = static_cast<FileHandle>(state.handles.size());
  // The copy starts at the same place, then moves independently.
  state.handles.push_back(Opened(file));
  return kNoFailure;
}

// Memory has no client caches to pass: the held file's own handle serves.
uint16_t OpenPastCaches(FileHandle, const char*, FileHandle* fresh) {
  *fresh = kNoHandle;
  return kNoFailure;
}

uint16_t WriteAll(FileHandle handle, const uint8_t* bytes, int count,
                  int* taken) {
  // A failing write takes half the bytes first, as a disk that fills up
  // does, so that what a cut-short write leaves behind is tested too.
  if (uint16_t code = CountCall(Call::kWriteAll)) {
    *taken = count / 2;
    // A count of 5 stores 2 bytes and moves the place by 2, while the planned code is still
    // returned.
    Store(Opened(handle), bytes, *taken);
    return code;
  }
  Store(Opened(handle), bytes, count);
  *taken = count;
  return kNoFailure;
}

uint16_t ReadBlock(FileHandle handle, uint8_t* bytes, int capacity,
                   int* delivered) {
  *delivered = 0;
  if (uint16_t code = CountCall(Call::kReadBlock)) return code;
  OpenFile& file = Opened(handle);
  *delivered = Copy(file, file.place, bytes, capacity);
  file.place += *delivered;
  return kNoFailure;
}

uint16_t WriteBlockToDevice(FileHandle handle, const uint8_t* bytes,
                            int count) {
  // Unlike WriteAll, a planned failure here stores nothing.
  if (uint16_t code = CountCall(Call::kWriteBlockToDevice)) return code;
  Store(Opened(handle), bytes, count);
  return kNoFailure;
}

uint16_t PlaceAndLength(FileHandle handle, int64_t* place, int64_t* length) {
  if (uint16_t code = CountCall(Call::kPlaceAndLength)) return code;
  OpenFile& file = Opened(handle);
  *place = file.place;
  *length = static_cast<int64_t>(file.bytes->size());
  return kNoFailure;
}

uint16_t ReadAt(FileHandle handle, int64_t place, uint8_t* bytes, int count,
                int* delivered) {
  *delivered = 0;
  if (uint16_t code = CountCall(Call::kReadAt)) return code;
  *delivered = Copy(Opened(handle), place, bytes, count);
  return kNoFailure;
}

uint16_t MoveTo(FileHandle handle, int64_t place) {
  if (uint16_t code = CountCall(Call::kMoveTo)) return code;
  Opened(handle).place = place;
  return kNoFailure;
}

uint16_t CutAt(FileHandle handle, int64_t length) {
  if (uint16_t code = CountCall(Call::kCutAt)) return code;
  // A longer length pads with zeros; the place stays put, even beyond the new end.
  Opened(handle).bytes->resize(static_cast<size_t>(length));
  return kNoFailure;
}

uint16_t SyncToDisk(FileHandle) { return CountCall(Call::kSyncToDisk); }

uint16_t ReleaseHandle(FileHandle handle) {
  // Let go even when the planned code reports failure, so the handle must not be read or written
  // again.
  Opened(handle).bytes = nullptr;
  return CountCall(Call::kReleaseHandle);
}

// Files in memory have no modes or groups.
void ModelNewFilesOn(FileHandle) {}

// Names are taken as they are written: there is no folder to read.
void ExpectName(const char*) {}

}  // namespace

const FileCalls kFileCalls = {
    .open_by_name = OpenByName,
    .write_all = WriteAll,
    .read_block = ReadBlock,
    .write_block_to_device = WriteBlockToDevice,
    .place_and_length = PlaceAndLength,
    .read_at = ReadAt,
    .move_to = MoveTo,
    .cut_at = CutAt,
    .sync_to_disk = SyncToDisk,
    .release_handle = ReleaseHandle,
    .expect_name = ExpectName,
    .open_existing = OpenExisting,
    .held_open_elsewhere = HeldOpenElsewhere,
    .model_new_files_on = ModelNewFilesOn,
    .is_same_file = IsSameFile,
    .share_open_file = ShareOpenFile,
    .open_past_caches = OpenPastCaches,
    .sharing_of = SharingOf,
};

}  // namespace host::memory

namespace host {

Host MemoryHost() {
  return {&memory::kFileCalls, &memory::kProcessCalls, &memory::kLockCalls,
          kLongestLockWaitMilliseconds};
}

}  // namespace host
