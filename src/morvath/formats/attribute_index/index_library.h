#pragma once

// The index functions that the shapefile attribute index works through: files of 2048-byte
// big-endian nodes whose root is the last node, the files that `MTreeIndexBuilder` writes among
// them. A file is reached through a handle; every number crosses as a double and every text as
// 8-bit text in the process's code page. Calls for one handle come from one thread at a time.

#include <cstdint>

#include "morvath/formats/attribute_index/index_node.h"

namespace morvath {

/// How a key is described to the index functions: 0, length, kind, decimals.
struct MTreeKeyDescription {
  enum Kind : int32_t {
    kDate = 1,
    kText = 2,
    kDigits = 3,         ///< an integer with a precision (the length)
    kDecimalDigits = 4,  ///< a real with a precision
    kInteger = 5,        ///< 2 or 4 bytes
    kReal = 6,           ///< 4 or 8 bytes
  };

  int32_t reserved = 0;
  int32_t length = 0;
  int32_t kind = 0;
  int32_t decimals = 0;
};

/// How the index functions store the keys of a description: a data type and a key size; type 0
/// for a description they can't store.
struct MTreeKeyStorage {
  MTDataType type = kMTNone;
  int32_t size = 0;
};
MTreeKeyStorage StorageOf(const MTreeKeyDescription& description);

/// Non-zero when the functions can be used.
int32_t baseinitNoExceptionC();
int32_t featinitC();

/// A handle of 1 or more for a new, empty index file, replacing one that exists; below 1 when it
/// can't be made.
int32_t mtcreC(const MTreeKeyDescription* description, const char* path);
/// A handle for an existing file, writable in mode 2; below 1 on failure.
int32_t mtopenC(const MTreeKeyDescription* description, const char* path, int32_t mode);
void mtclsC(int32_t handle);

/// 1 when the entry was added or is present already.
int32_t mtadd2C(int32_t handle, double number, const char* text, int32_t oid);
/// 1 when the entry is gone, also when it was absent.
int32_t mtdelC(int32_t handle, double number, const char* text, int32_t oid);

/// The reads that follow start at the first entry.
void mttopC(int32_t handle);
/// The reads that follow start at the first entry whose key is not below the given one. Non-zero
/// when an entry with that key exists.
int32_t mtseekC(int32_t handle, double number, const char* text, int32_t exact);
/// Non-zero when an entry was read, in key order. A text key is written with its terminator into
/// `text`, which holds the description's length and one more byte.
int32_t mtnextC(int32_t handle, double* number, char* text, int32_t* oid);

}  // namespace morvath
