/*
 * Keeps copies of features in a height-balanced tree of pages, in the manner of an R*-tree, and
 * finds those whose envelopes meet a query. An insertion descends to a page, widening envelopes on
 * its way, then treats full pages from the bottom up, by reinserting distant entries or by
 * splitting, which may add a new root. An entry above the leaves is a feature whose objectId is
 * the page id of its child. Searches test the `bounds` of a page rather than its entries'
 * envelopes, so Sync must follow each change to an entry's envelope or slot.
 */
#include "morvath/quality/spatial/spatial_tree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>

namespace morvath {
namespace {

// Used as an absolute limit on areas: an enlargement or overlap no larger than this counts as
// none.
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kLargest = std::numeric_limits<double>::max();

/// The union of the bounds; an empty side takes the other's.
void Widen(VettorEnvelope& target, const VettorEnvelope& by) {
  // Only the four bounds are taken over, so the target keeps its own tolerance; callers that need
  // another one set it afterwards.
  if (target.IsEmpty()) {
    target.xmin = by.xmin;
    target.ymin = by.ymin;
    target.xmax = by.xmax;
    target.ymax = by.ymax;
    return;
  }
  target.ExpandToInclude(by);
}

/// The union of the envelopes of a run of entries, with the first one's tolerance.
template <class Entries>
VettorEnvelope UnionOf(const Entries& entries, size_t begin, size_t end) {
  VettorEnvelope bounds;
  for (size_t i = begin; i < end; ++i) Widen(bounds, entries[i]->envelope);
  if (begin < end) bounds.tolerance = entries[begin]->envelope.tolerance;
  return bounds;
}

// Copies the bounds and the tolerance and touches nothing else in the target.
void SetBounds(VettorEnvelope& target, const VettorEnvelope& source) {
  target.xmin = source.xmin;
  target.ymin = source.ymin;
  target.xmax = source.xmax;
  target.ymax = source.ymax;
  target.tolerance = source.tolerance;
}

// The perimeter: an envelope 3 wide and 2 high gives 10.
double Margin(const VettorEnvelope& e) { return 2 * ((e.xmax - e.xmin) + (e.ymax - e.ymin)); }

/// The area that two envelopes share; 0 when they share no width or no height.
double OverlapArea(const VettorEnvelope& a, const VettorEnvelope& b) {
  const double w = std::min(a.xmax, b.xmax) - std::max(a.xmin, b.xmin);
  if (!(w > 0)) return 0;
  const double h = std::min(a.ymax, b.ymax) - std::max(a.ymin, b.ymin);
  if (!(h > 0)) return 0;
  return w * h;
}

// The entry's tolerance is applied on both sides of each comparison, so gaps of up to twice the
// tolerance still meet: with 0.5, an entry starting at x = 10 meets a query ending at x = 9, as
// 9.5 >= 9.5. An entry with NaN bounds meets nothing, because comparisons with NaN are false.
bool Meets(const VettorTreePage::Bounds& e, const VettorEnvelope& q) {
  const double t = e.tolerance;
  return t + q.xmax >= e.xmin - t && t + e.xmax >= q.xmin - t && t + q.ymax >= e.ymin - t &&
         t + e.ymax >= q.ymin - t;
}

// The envelope is left for fillNode to set; until then the entry only names its page.
std::unique_ptr<VettorFeature> BranchEntry(uint64_t pageId) {
  auto entry = std::make_unique<VettorFeature>();
  entry->objectId = pageId;
  return entry;
}

}  // namespace

VettorSpatialTree::VettorSpatialTree(VettorStorage* storage) : storage_(storage) {}

VettorSpatialTree::~VettorSpatialTree() = default;

// The page id is the page's index in `pages_`, which is how Child finds it, so pages must not be
// removed or reordered. Growing the vector moves the owning pointers but not the pages, so raw
// page pointers stay valid. Callers update `pageCount_` themselves.
VettorTreePage* VettorSpatialTree::NewPage(uint32_t level) {
  try {
    auto page = std::make_unique<VettorTreePage>();
    page->pageId = pages_.size();
    page->pageSize = pageSize_;
    page->level = level;
    pages_.push_back(std::move(page));
    return pages_.back().get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Valid only for entries of pages above level 0; in a leaf, objectId is the feature's own id and
// not an index.
VettorTreePage* VettorSpatialTree::Child(const VettorFeature& entry) const {
  return pages_[entry.objectId].get();
}

HRESULT VettorSpatialTree::create(uint32_t maxEntries, double tolerance) {
  // A node holds its overflowing entry in a slot of its page, and a reinsertion must take at least
  // one entry out of it (30 per cent, rounded down), or the node would grow past its page.
  if (maxEntries < 4 || maxEntries > VettorTreePage::kSlots) return E_INVALIDARG;
  VettorTreePage* root = NewPage(0);
  if (!root) return E_OUTOFMEMORY;
  storage_->root = root;
  maxEntries_ = maxEntries;
  tolerance_ = tolerance;
  pageCount_ = 1;
  return S_OK;
}

// Needs the root that create makes. There is one flag for each level from the leaves to the
// current root, shared by all the nested insertions that this one causes, so a level reinserts at
// most once and splits after that. This is what ends the recursion.
HRESULT VettorSpatialTree::insertData(const VettorFeature* feature) {
  std::vector<uint8_t> reinsertedLevels(storage_->root->level + 1, 0);
  return insertAtLevel(feature, 0, reinsertedLevels.data());
}

// Features enter at level 0. A reinserted branch entry enters at the level of the page it came
// from, which keeps all leaves at the same depth. The path records each page with its slot in the
// parent; the 0 given for the root is only a placeholder.
HRESULT VettorSpatialTree::insertAtLevel(const VettorFeature* entry, uint32_t level,
                                         uint8_t* reinsertedLevels) {
  try {
    Path path{{storage_->root, 0}};
    VettorTreePage* node = storage_->root;
    while (node->level > level) {
      // Pages at level 1 point to leaves, and there the choice weighs overlap between siblings;
      // higher up, the cheaper comparison of enlargement is used.
      const uint32_t chosen = node->level >= 2 ? ChooseSubtree(*node, entry->envelope)
                                               : ChooseLeafParentEntry(*node, entry->envelope);
      VettorFeature& branch = *node->entries[chosen];
      Widen(branch.envelope, entry->envelope);
      node->Sync(chosen);
      Widen(node->envelope, entry->envelope);
      node = Child(branch);
      path.emplace_back(node, chosen);
    }
    // The tree stores its own copy, so the caller keeps the entry passed in. A free slot exists
    // because a page that reaches `maxEntries_` is reinserted from or split before the insertion
    // ends.
    node->entries[node->count] = std::make_unique<VettorFeature>(*entry);
    node->Sync(node->count++);
    Widen(node->envelope, entry->envelope);
    return TreatOverflows(path, reinsertedLevels);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

uint32_t VettorSpatialTree::ChooseSubtree(const VettorTreePage& node,
                                          const VettorEnvelope& envelope) const {
  uint32_t chosen = 0;
  double leastEnlargement = kLargest, leastArea = kLargest;
  for (uint32_t i = 0; i < node.count; ++i) {
    const VettorEnvelope& e = node.entries[i]->envelope;
    const double enlargement = e.Enlargement(envelope);
    const double area = e.Area();
    // Equal enlargements go to the smaller area, and a full tie stays with the lowest slot.
    if (enlargement < leastEnlargement || (enlargement == leastEnlargement && area < leastArea)) {
      chosen = i;
      leastEnlargement = enlargement;
      leastArea = area;
    }
  }
  return chosen;
}

uint32_t VettorSpatialTree::ChooseLeafParentEntry(const VettorTreePage& node,
                                                  const VettorEnvelope& envelope) const {
  std::array<double, VettorTreePage::kSlots> enlargements{};
  uint32_t leastEnlarged = 0;
  for (uint32_t i = 0; i < node.count; ++i) {
    enlargements[i] = node.entries[i]->envelope.Enlargement(envelope);
    if (enlargements[i] < enlargements[leastEnlarged]) leastEnlarged = i;
  }
  // When some entry takes the new envelope with practically no enlargement, it is chosen at once
  // and the pairwise overlap comparison is skipped.
  if (std::abs(enlargements[leastEnlarged]) <= kEpsilon) return leastEnlarged;

  // A page holds at most 32 entries, so every entry is a candidate. Each refers to a page of its
  // own, so the others of a candidate are the entries of the other slots.
  const auto& bounds = node.bounds;
  const auto overlap = [](double xmin, double ymin, double xmax, double ymax,
                          const VettorTreePage::Bounds& o) {
    const double w = std::min(xmax, o.xmax) - std::max(xmin, o.xmin);
    if (!(w > 0)) return 0.0;
    const double h = std::min(ymax, o.ymax) - std::max(ymin, o.ymin);
    return h > 0 ? w * h : 0.0;
  };
  uint32_t chosen = 0;
  double leastIncrease = kLargest, leastEnlargement = kLargest, leastArea = kLargest;
  for (uint32_t c = 0; c < node.count; ++c) {
    const VettorTreePage::Bounds& own = bounds[c];
    // The candidate widened by the new envelope; an empty one takes the new envelope's bounds.
    const bool empty = std::isnan(own.xmin);
    const double gxmin = empty ? envelope.xmin : std::min(own.xmin, envelope.xmin);
    const double gymin = empty ? envelope.ymin : std::min(own.ymin, envelope.ymin);
    const double gxmax = empty ? envelope.xmax : std::max(own.xmax, envelope.xmax);
    const double gymax = empty ? envelope.ymax : std::max(own.ymax, envelope.ymax);
    double increase = 0;
    // Sums how much more the candidate would overlap its siblings once widened. If [0,2]x[0,2]
    // grows to [0,4]x[0,2] beside a sibling [3,5]x[0,2], the overlap goes from 0 to 2, so the
    // increase is 2.
    for (uint32_t o = 0; o < node.count; ++o) {
      if (o == c) continue;
      const double a = overlap(gxmin, gymin, gxmax, gymax, bounds[o]);
      if (a <= kEpsilon) continue;
      increase += a - overlap(own.xmin, own.ymin, own.xmax, own.ymax, bounds[o]);
      // No term is negative, as the widened candidate overlaps each other entry at least as
      // much as the candidate does, so one that has passed the best so far can't win.
      if (increase > leastIncrease) break;
    }
    const double area = (own.xmax - own.xmin) * (own.ymax - own.ymin);
    // The order is overlap increase, then enlargement, then area; a full tie keeps the earlier
    // slot.
    const bool better =
        increase < leastIncrease ||
        (increase == leastIncrease && (enlargements[c] < leastEnlargement ||
                                       (enlargements[c] == leastEnlargement && area < leastArea)));
    if (better) {
      chosen = c;
      leastIncrease = increase;
      leastEnlargement = enlargements[c];
      leastArea = area;
    }
  }
  return chosen;
}

// Walks from the page that took the entry up to the root. After the pop, the back of the path is
// the parent of `node`, which both reinsertion and splitting rely on.
HRESULT VettorSpatialTree::TreatOverflows(Path& path, uint8_t* reinsertedLevels) {
  while (!path.empty()) {
    const auto [node, index] = path.back();
    path.pop_back();
    // A page is treated as soon as it holds `maxEntries_` entries, so between insertions it holds
    // at most one fewer.
    if (node->count != maxEntries_) continue;
    const bool isRoot = node == storage_->root;
    // The root has no parent to reinsert through, so it is split at once. Testing `isRoot` first
    // also avoids reading a flag for a root that was added during this insertion, whose level lies
    // beyond the array.
    if (!isRoot && !reinsertedLevels[node->level]) {
      // Set before the call, since the nested insertions may fill a page on this same level and
      // must then split it.
      reinsertedLevels[node->level] = 1;
      RETURN_IF_FAILED(reinsert(*node, path, index, reinsertedLevels));
      continue;
    }
    std::unique_ptr<VettorFeature> first, second;
    RETURN_IF_FAILED(splitNode(*node, first, second));
    if (!isRoot) {
      VettorTreePage& parent = *path.back().first;
      // The slot is found by page id because entries can change slots. The page keeps its id
      // through the split, so `first` replaces its old branch entry.
      for (uint32_t i = 0; i < parent.count; ++i) {
        if (parent.entries[i]->objectId == node->pageId) {
          parent.entries[i] = std::move(first);
          parent.Sync(i);
          break;
        }
      }
      // The parent gains one entry and may now be full itself; the next turn of the loop handles
      // that. Its envelope needs no change, as the two halves cover the same entries as before.
      parent.entries[parent.count] = std::move(second);
      parent.Sync(parent.count++);
      continue;
    }
    // This is the only place where the tree gains height. The storage is pointed at the new root
    // once both halves are in it.
    VettorTreePage* root = NewPage(node->level + 1);
    if (!root) return E_OUTOFMEMORY;
    SetBounds(root->envelope, first->envelope);
    Widen(root->envelope, second->envelope);
    root->entries[0] = std::move(first);
    root->entries[1] = std::move(second);
    root->Sync(0);
    root->Sync(1);
    root->count = 2;
    storage_->root = root;
    ++pageCount_;
  }
  return S_OK;
}

// Takes the entries farthest from the centre out of a full page and inserts them again from the
// root, so that they may land in better-fitting pages. `above` must not be empty, and its last
// page must hold the branch entry of `node` at `index`.
HRESULT VettorSpatialTree::reinsert(VettorTreePage& node, const Path& above, uint32_t index,
                                    uint8_t* reinsertedLevels) {
  VettorTreePage& parent = *above.back().first;
  VettorFeature& branch = *parent.entries[index];
  const double cx = (branch.envelope.xmin + branch.envelope.xmax) / 2;
  const double cy = (branch.envelope.ymin + branch.envelope.ymax) / 2;

  struct Distant {
    VettorFeature* entry;
    double distance;
  };
  std::vector<Distant> sorted;
  for (uint32_t i = 0; i < node.count; ++i) {
    const VettorEnvelope& e = node.entries[i]->envelope;
    const double dx = (e.xmin + e.xmax) / 2 - cx, dy = (e.ymin + e.ymax) / 2 - cy;
    // Squared distances order the entries just as true distances would, without a square root.
    sorted.push_back({node.entries[i].get(), dx * dx + dy * dy});
  }
  std::sort(sorted.begin(), sorted.end(),
            [](const Distant& a, const Distant& b) { return a.distance > b.distance; });

  // With `maxEntries_` at 32 this is floor(9.6) = 9, which leaves 23 entries in the page.
  const size_t taken = static_cast<size_t>(std::floor(0.3 * maxEntries_));
  std::vector<std::unique_ptr<VettorFeature>> removed;
  for (size_t k = 0; k < taken; ++k) {
    // The last entry fills the freed slot, so slot order is not kept. The pointers in `sorted`
    // stay valid because only ownership moves, not the features themselves.
    for (uint32_t slot = 0; slot < node.count; ++slot) {
      if (node.entries[slot].get() != sorted[k].entry) continue;
      removed.push_back(std::move(node.entries[slot]));
      node.entries[slot] = std::move(node.entries[node.count - 1]);
      --node.count;
      // When the removed entry was the last one, its slot is now past the count and there is
      // nothing to refresh.
      if (slot < node.count) node.Sync(slot);
      break;
    }
  }
  VettorEnvelope kept;
  for (size_t k = taken; k < sorted.size(); ++k) Widen(kept, sorted[k].entry->envelope);
  if (taken < sorted.size()) kept.tolerance = sorted[taken].entry->envelope.tolerance;
  // The branch entry is narrowed before the ancestors are recomputed, because the parent's union
  // is built from its entries' envelopes.
  SetBounds(branch.envelope, kept);
  parent.Sync(index);
  SetBounds(node.envelope, kept);

  for (auto ancestor = above.rbegin(); ancestor != above.rend(); ++ancestor) {
    VettorTreePage& page = *ancestor->first;
    if (page.envelope.AnyBoundWithinTolerance(kept)) recomputeEnvelope(page);
  }
  // Starts only after the page has been narrowed, so that the descent compares against the new
  // bounds. insertAtLevel makes copies; the removed originals are freed when this function
  // returns.
  for (const auto& entry : removed) {
    RETURN_IF_FAILED(insertAtLevel(entry.get(), node.level, reinsertedLevels));
  }
  return S_OK;
}

// Divides a full page in two. The axis is chosen by the smallest sum of perimeters over all
// allowed divisions, and the division within it by least overlap, then least total area.
HRESULT VettorSpatialTree::splitNode(VettorTreePage& node, std::unique_ptr<VettorFeature>& first,
                                     std::unique_ptr<VettorFeature>& second) {
  const size_t count = node.count;
  // Each half gets at least this many entries. For 32 it is floor(12.8) = 12, and the loop below
  // tries k from 12 to 19, so the second half gets between 20 and 13.
  const size_t least = static_cast<size_t>(std::floor(0.4 * maxEntries_));
  using Key = double VettorEnvelope::*;
  const Key keys[2][2] = {{&VettorEnvelope::xmin, &VettorEnvelope::xmax},
                          {&VettorEnvelope::ymin, &VettorEnvelope::ymax}};

  std::vector<VettorFeature*> bestSequence;
  size_t bestSplit = least;
  double bestAxisValue = kLargest;
  for (const auto& axis : keys) {
    double axisMargin = kLargest;
    std::vector<VettorFeature*> axisSequence;
    size_t axisSplit = least;
    // The upper-bound sequence is kept when the two margins are equal.
    for (int side = 1; side >= 0; --side) {
      const Key key = axis[side];
      std::vector<VettorFeature*> sequence;
      for (size_t i = 0; i < count; ++i) sequence.push_back(node.entries[i].get());
      std::sort(sequence.begin(), sequence.end(),
                [key](const VettorFeature* a, const VettorFeature* b) {
                  return a->envelope.*key < b->envelope.*key;
                });
      // `before[k]` covers the first k entries and `after[k]` the rest, so each division is
      // measured without building its unions again.
      std::vector<VettorEnvelope> before(count + 1), after(count + 1);
      for (size_t i = 0; i < count; ++i) {
        before[i + 1] = before[i];
        Widen(before[i + 1], sequence[i]->envelope);
      }
      for (size_t i = count; i > 0; --i) {
        after[i - 1] = after[i];
        Widen(after[i - 1], sequence[i - 1]->envelope);
      }
      double marginSum = 0, leastOverlap = kLargest, leastArea = kLargest;
      size_t split = least;
      for (size_t k = least; k + least < count; ++k) {
        const VettorEnvelope& b1 = before[k];
        const VettorEnvelope& b2 = after[k];
        marginSum += Margin(b1) + Margin(b2);
        const double overlap = OverlapArea(b1, b2);
        const double area = b1.Area() + b2.Area();
        if (overlap < leastOverlap || (overlap == leastOverlap && area < leastArea)) {
          leastOverlap = overlap;
          leastArea = area;
          split = k;
        }
      }
      if (side == 1 || marginSum < axisMargin) {
        axisMargin = marginSum;
        axisSequence = std::move(sequence);
        axisSplit = split;
      }
    }
    if (axisMargin < bestAxisValue) {
      bestAxisValue = axisMargin;
      bestSequence = std::move(axisSequence);
      bestSplit = axisSplit;
    }
  }

  // The sibling is made before any entry is moved, so the page is still intact when this fails.
  VettorTreePage* sibling = NewPage(node.level);
  if (!sibling) return E_OUTOFMEMORY;
  ++pageCount_;
  std::vector<std::unique_ptr<VettorFeature>> sorted;
  // Moves ownership into the chosen order. A slot that has been emptied is null and can't match a
  // later entry.
  for (VettorFeature* entry : bestSequence) {
    for (size_t i = 0; i < count; ++i) {
      if (node.entries[i].get() == entry) sorted.push_back(std::move(node.entries[i]));
    }
  }
  // The first half stays in the page under its old id, and only the second half goes to the new
  // page.
  first = BranchEntry(node.pageId);
  second = BranchEntry(sibling->pageId);
  fillNode(node, sorted, 0, bestSplit, *first);
  fillNode(*sibling, sorted, bestSplit, sorted.size(), *second);
  return S_OK;
}

void VettorSpatialTree::fillNode(VettorTreePage& node,
                                 std::vector<std::unique_ptr<VettorFeature>>& sorted, size_t begin,
                                 size_t end, VettorFeature& branch) {
  // The union must be taken before the loop below, which moves the entries out of `sorted` and
  // leaves null pointers behind.
  SetBounds(branch.envelope, UnionOf(sorted, begin, end));
  SetBounds(node.envelope, branch.envelope);
  node.count = 0;
  for (size_t i = begin; i < end; ++i) {
    node.entries[node.count] = std::move(sorted[i]);
    node.Sync(node.count++);
  }
  for (uint32_t i = node.count; i < VettorTreePage::kSlots; ++i) node.entries[i].reset();
}

// Reads the entries' own envelopes, so those must be up to date. The branch entry that the parent
// holds for this page is not changed.
void VettorSpatialTree::recomputeEnvelope(VettorTreePage& node) const {
  SetBounds(node.envelope, UnionOf(node.entries, 0, node.count));
}

HRESULT VettorSpatialTree::searchNode(VettorFeatureCollection* result, const VettorEnvelope* query,
                                      const VettorTreePage* node) const {
  for (uint32_t i = 0; i < node->count; ++i) {
    if (!Meets(node->bounds[i], *query)) continue;
    const VettorFeature& entry = *node->entries[i];
    if (node->level == 0) {
      result->AddFeature(&entry);
    } else {
      searchNode(result, query, Child(entry));
    }
  }
  return S_OK;
}

// Appends to `found` without clearing it, and finds nothing when there is no root.
void VettorSpatialTree::FindEntries(const VettorEnvelope& query,
                                    std::vector<VettorFeature*>& found) const {
  if (storage_->root) Find(*storage_->root, query, found);
}

void VettorSpatialTree::Find(const VettorTreePage& node, const VettorEnvelope& query,
                             std::vector<VettorFeature*>& found) const {
  for (uint32_t i = 0; i < node.count; ++i) {
    if (!Meets(node.bounds[i], query)) continue;
    VettorFeature& entry = *node.entries[i];
    if (node.level == 0) {
      // The pointer refers to the tree's own copy. A later insertion may invalidate it, since
      // reinsertion replaces entries with new copies. Changing the envelope through it would not
      // reach the `bounds` that searches test.
      found.push_back(&entry);
    } else {
      Find(*Child(entry), query, found);
    }
  }
}

}  // namespace morvath
