#pragma once

#include <cstdint>

#include "morvath/formats/attribute_index/attribute_index.h"

namespace morvath {

/// The attribute index kept beside a table data file. Unlike its base it is little-endian, keeps
/// its root at node 1, ends with a metadata block (key type, entry count, free list) behind the
/// last node, reuses freed nodes, and has a 64-bit form (65536-byte nodes, 64-bit node numbers
/// and object ids) for tables with 64-bit object ids.
class MTIndexNG : public MTIndex {
 public:
  MTIndexNG(TextView path, bool bigObjectIds);
  ~MTIndexNG() override;

  /// Creates the file anew, replacing one that exists.
  HRESULT Create(MTDataType type, int32_t size);
  HRESULT Create(IField* field);
  HRESULT Truncate() override;
  /// The entries in the leaves.
  int64_t GetCount() const { return entryCount_; }
  /// Switches to the 64-bit form. The file is not converted, so the index must be made again.
  void UpgradeToBigObjectID();
  /// Also checks the free list: its nodes are empty and in no level of the tree.
  bool Validate() override;

 protected:
  bool IsLE() const override { return true; }
  void CalculateMaxKeys() override;
  HRESULT SetupCache() override;
  HRESULT ReadMetadata() override;
  HRESULT WriteMetadata() override;
  void ResetEntryCount() override { entryCount_ = 0; }
  void IncrementEntryCount() override { ++entryCount_; }
  void DecrementEntryCount() override {
    if (entryCount_ > 0) --entryCount_;
  }
  HRESULT AssignNewNodeIndex(int64_t& number) override;
  void AddToFreeList(MTNode& node) override;
  HRESULT PrepareToGrowTree(int64_t& left, int64_t& right) override;
  int64_t GetStartBlockForBulkLoad() const override { return 2; }
  HRESULT PostBulkLoad() override;

 private:
  HRESULT RefuseMetadataWrite(TextView message);
  bool SetKeyInfo(uint16_t keyInfo);
  uint16_t KeyInfo() const;

  int64_t entryCount_ = 0;
  int64_t freeListHead_ = 0;
};

}  // namespace morvath
