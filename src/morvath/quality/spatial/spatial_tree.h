#pragma once

// The in-memory envelope index of the data-quality checks: an R*-tree over staged features, built
// once, searched many times and then dropped. It has no deletion.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/platform/com/hresult.h"
#include "morvath/quality/features/feature_collection.h"

namespace morvath {

/// One node of the tree. A leaf holds copies of the inserted features; a branch holds one entry
/// for each child, whose object id is the child's page id and whose envelope bounds all that lies
/// below it.
struct VettorTreePage {
  static constexpr uint32_t kSlots = 32;

  uint64_t pageId = 0;
  uint64_t pageSize = 0;
  /// 0 for a leaf; the children of a node at level L are at level L - 1.
  uint32_t level = 0;
  uint32_t count = 0;
  /// Widened along each insertion path and reset by splits and reinsertions; searches don't read
  /// it.
  VettorEnvelope envelope;
  std::array<std::unique_ptr<VettorFeature>, kSlots> entries;

  /// The bounds and tolerance of each entry in use, beside the page, so that a search reads no
  /// entry that it does not take. `Sync` copies them after an entry or its envelope changed.
  struct Bounds {
    double xmin, ymin, xmax, ymax, tolerance;
  };
  std::array<Bounds, kSlots> bounds{};

  void Sync(uint32_t slot) {
    const VettorEnvelope& e = entries[slot]->envelope;
    bounds[slot] = {e.xmin, e.ymin, e.xmax, e.ymax, e.tolerance};
  }
};

/// Where a tree keeps its root.
struct VettorStorage {
  VettorTreePage* root = nullptr;
};

class VettorSpatialTree {
 public:
  /// The storage is not owned; the tree reads and replaces its root.
  explicit VettorSpatialTree(VettorStorage* storage);
  VettorSpatialTree(const VettorSpatialTree&) = delete;
  VettorSpatialTree& operator=(const VettorSpatialTree&) = delete;
  ~VettorSpatialTree();

  /// Makes the empty root. A node overflows when it holds `maxEntries`, which may be 4 to 32; the
  /// checks use 32. The tolerance is kept but not used: searches go by each entry's own.
  /// E_INVALIDARG for another count, E_OUTOFMEMORY when the page can't be had.
  HRESULT create(uint32_t maxEntries, double tolerance);
  /// Inserts a copy of the feature, shape included. E_OUTOFMEMORY when a page can't be had.
  HRESULT insertData(const VettorFeature* feature);
  /// Places a copy of the entry in a node of the level and treats the overflows on the way. A
  /// top-level insertion passes level 0 and a zeroed flag for each level up to the root's.
  HRESULT insertAtLevel(const VettorFeature* entry, uint32_t level, uint8_t* reinsertedLevels);
  /// Adds to the result a copy of every feature at or below the node whose envelope meets the query
  /// within the feature's tolerance, depth first and in slot order. S_OK.
  HRESULT searchNode(VettorFeatureCollection* result, const VettorEnvelope* query,
                     const VettorTreePage* node) const;
  /// The same features as a search from the root finds, in the same order, without copying them.
  /// They are the tree's own and live as long as it does.
  void FindEntries(const VettorEnvelope& query, std::vector<VettorFeature*>& found) const;

  const VettorTreePage* root() const { return storage_->root; }
  /// The page that an entry of a branch node refers to.
  const VettorTreePage* child(const VettorFeature& branch) const { return Child(branch); }
  uint32_t pageCount() const { return pageCount_; }

 private:
  using Path = std::vector<std::pair<VettorTreePage*, uint32_t>>;

  VettorTreePage* NewPage(uint32_t level);
  VettorTreePage* Child(const VettorFeature& entry) const;
  uint32_t ChooseSubtree(const VettorTreePage& node, const VettorEnvelope& envelope) const;
  uint32_t ChooseLeafParentEntry(const VettorTreePage& node, const VettorEnvelope& envelope) const;
  HRESULT TreatOverflows(Path& path, uint8_t* reinsertedLevels);
  HRESULT reinsert(VettorTreePage& node, const Path& above, uint32_t index,
                   uint8_t* reinsertedLevels);
  HRESULT splitNode(VettorTreePage& node, std::unique_ptr<VettorFeature>& first,
                    std::unique_ptr<VettorFeature>& second);
  void fillNode(VettorTreePage& node, std::vector<std::unique_ptr<VettorFeature>>& sorted,
                size_t begin, size_t end, VettorFeature& branch);
  void recomputeEnvelope(VettorTreePage& node) const;
  void Find(const VettorTreePage& node, const VettorEnvelope& query,
            std::vector<VettorFeature*>& found) const;

  VettorStorage* storage_;
  uint64_t pageSize_ = 328;
  uint32_t maxEntries_ = 0;
  double tolerance_ = 0;
  uint32_t pageCount_ = 0;
  std::vector<std::unique_ptr<VettorTreePage>> pages_;
};

}  // namespace morvath
