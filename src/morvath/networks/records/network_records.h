#pragma once

// The records that name network features for edits, errors and associations. Identity is the
// global ID alone: equality and hashing ignore every other field.

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/com/guid_hash.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// One network feature: its network source and its global ID.
struct BaseNetworkRecord {
  /// The network source of the association table itself.
  static constexpr int32_t kAssociationsSourceID = 1;

  int32_t networkSourceID = -1;
  GUID globalID{};

  BaseNetworkRecord() = default;
  BaseNetworkRecord(int32_t sourceId, const GUID& id) : networkSourceID(sourceId), globalID(id) {}
  /// The text is read in its braced form; anything else leaves the null GUID.
  BaseNetworkRecord(int32_t sourceId, TextView globalIdText);
  BaseNetworkRecord(const BaseNetworkRecord&) = default;
  BaseNetworkRecord& operator=(const BaseNetworkRecord&) = default;
  virtual ~BaseNetworkRecord() = default;

  bool operator==(const BaseNetworkRecord& other) const { return globalID == other.globalID; }
};

/// What an edit of a network feature carries.
struct BaseNetworkEditRecord : BaseNetworkRecord {
  /// Given by the creator and combined by OR; no single bit means anything here.
  int32_t flags = 0;
  /// Never null entries.
  std::vector<IGeometryPtr> otherGeometries;
  /// May be null.
  IGeometryPtr geometry;

  explicit BaseNetworkEditRecord(const BaseNetworkRecord& record) : BaseNetworkRecord(record) {}
  BaseNetworkEditRecord(const BaseNetworkRecord& record, int32_t flags)
      : BaseNetworkRecord(record), flags(flags) {}
  BaseNetworkEditRecord(int32_t sourceId, const GUID& id, int32_t flags)
      : BaseNetworkRecord(sourceId, id), flags(flags) {}
  BaseNetworkEditRecord(int32_t sourceId, const GUID& id, int32_t flags, IGeometry* geometry)
      : BaseNetworkRecord(sourceId, id), flags(flags), geometry(geometry) {}
  /// `geometry` becomes the record's own; `first`, when given, the only other one.
  BaseNetworkEditRecord(int32_t sourceId, const GUID& id, int32_t flags, IGeometry* first,
                        IGeometry* geometry);
  BaseNetworkEditRecord(const BaseNetworkEditRecord&) = default;
  BaseNetworkEditRecord& operator=(const BaseNetworkEditRecord&) = default;

  virtual int64_t GetErrorCode() const { return 0; }
  virtual std::unordered_set<int32_t> GetDecodedErrors() const { return {}; }
  virtual String GetErrorMessage() const { return {}; }
  virtual String GetContextualErrorMessage() const { return {}; }

  /// ORs the flags and gathers the other record's geometries; nothing is deduplicated.
  void Merge(const BaseNetworkEditRecord& other);
};

/// The errors found on a network feature. Once encoded, `errorCode` is a mask with bit n set for
/// code n, and `contextualErrorMessage` a list of entries, each ending in ";".
struct BaseNetworkErrorRecord : BaseNetworkEditRecord {
  BaseNetworkRecord relatedRecord;
  int64_t errorCode = -1;  ///< -1: none
  String errorMessage;
  String contextualErrorMessage;
  bool isEncoded = false;

  explicit BaseNetworkErrorRecord(const BaseNetworkRecord& record)
      : BaseNetworkEditRecord(record) {}
  explicit BaseNetworkErrorRecord(const BaseNetworkEditRecord& record)
      : BaseNetworkEditRecord(record) {}
  BaseNetworkErrorRecord(int32_t sourceId, const GUID& id, int64_t errorCode, String errorMessage,
                         String contextualMessage);
  BaseNetworkErrorRecord(int32_t sourceId, const GUID& id, int32_t relatedSourceId,
                         const GUID& relatedId, int64_t errorCode, String errorMessage);
  BaseNetworkErrorRecord(const BaseNetworkErrorRecord&) = default;
  BaseNetworkErrorRecord& operator=(const BaseNetworkErrorRecord&) = default;

  int64_t GetErrorCode() const override { return errorCode; }
  std::unordered_set<int32_t> GetDecodedErrors() const override;
  String GetErrorMessage() const override { return errorMessage; }
  String GetContextualErrorMessage() const override { return contextualErrorMessage; }

  /// The record's one error as an entry of the list, or the list itself once encoded.
  String GetEncodedContextualMessage() const;
  /// Turns an unencoded record with a code of 0 or more into its encoded form.
  void EncodeErrorCodeAndMessage();
  /// Encodes this record first, then adds the other's errors and its entries that the list does
  /// not hold yet.
  void Merge(const BaseNetworkErrorRecord& other);
};

/// One row of the association table. The base part is the row's own key.
struct BaseNetworkAssociationRecord : BaseNetworkRecord {
  BaseNetworkRecord fromRecord;
  BaseNetworkRecord toRecord;
  int32_t status = 0;
  int64_t errorCode = 0;

  BaseNetworkAssociationRecord() = default;
  BaseNetworkAssociationRecord(const GUID& associationId, int32_t fromSourceId, const GUID& fromId,
                               int32_t toSourceId, const GUID& toId, int32_t status,
                               int64_t errorCode = -1)
      : BaseNetworkRecord(kAssociationsSourceID, associationId),
        fromRecord(fromSourceId, fromId),
        toRecord(toSourceId, toId),
        status(status),
        errorCode(errorCode) {}
  BaseNetworkAssociationRecord(const BaseNetworkAssociationRecord&) = default;
  BaseNetworkAssociationRecord(BaseNetworkAssociationRecord&&) = default;
  BaseNetworkAssociationRecord& operator=(const BaseNetworkAssociationRecord&) = default;
  BaseNetworkAssociationRecord& operator=(BaseNetworkAssociationRecord&&) = default;
};

/// Hashes a record by its global ID, as every set of records and of bare GUIDs does.
struct NetworkRecordHash {
  size_t operator()(const BaseNetworkRecord& record) const noexcept {
    return std::hash<GUID>()(record.globalID);
  }
};

using NetworkRecordSet = std::unordered_set<BaseNetworkRecord, NetworkRecordHash>;
using NetworkAssociationRecordSet =
    std::unordered_set<BaseNetworkAssociationRecord, NetworkRecordHash>;
using GuidSet = std::unordered_set<GUID>;

}  // namespace morvath

template <>
struct std::hash<morvath::BaseNetworkRecord> : morvath::NetworkRecordHash {};
template <>
struct std::hash<morvath::BaseNetworkAssociationRecord> : morvath::NetworkRecordHash {};
