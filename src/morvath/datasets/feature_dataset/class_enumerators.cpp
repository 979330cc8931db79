// The enumerations of the member classes of a container.

#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/datasets/dataset_enumerators.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

/// Walks the members of a feature dataset once, so that a whole enumeration is linear in their
/// number; another container is asked position by position.
template <class Item>
class MemberWalk {
 public:
  void Start(IUnknown* container, bool hidePrivate) {
    container_ = container;
    dataset_ = ImplementationOf<FdbDataset>(container);
    hidePrivate_ = hidePrivate;
    next_ = 0;
  }

  /// `open` makes the member at a position of a dataset and tells whether it is an `Item`;
  /// `ask` fetches an item of another container by its position.
  template <class Open, class Ask>
  HRESULT Next(Item** item, Open open, Ask ask) {
    if (!item) return E_POINTER;
    *item = nullptr;
    if (!container_) return E_UNEXPECTED;
    if (!dataset_) {
      const HRESULT asked = ask(static_cast<int32_t>(next_), item);
      if (asked == E_INVALIDARG) return S_FALSE;
      ++next_;
      return asked;
    }
    for (;;) {
      size_t index = 0;
      const HRESULT found = dataset_->FindLiveMember(next_, hidePrivate_, &index);
      if (found != S_OK) return found;
      next_ = index + 1;
      RETURN_IF_FAILED(open(*dataset_, index));
      ComPtr<Item> member(dataset_->Members().classes[index].object);
      if (member) {
        *item = member.Detach();
        return S_OK;
      }
    }
  }

  void Reset() { next_ = 0; }
  IUnknown* Container() const { return container_; }

 private:
  IUnknownPtr container_;
  FdbDataset* dataset_ = nullptr;  ///< the container itself, when it is a feature dataset
  bool hidePrivate_ = false;
  size_t next_ = 0;
};

/// Also an IEnumDataset of the same classes, which the dataset's subsets are made of.
class FeatureClassEnumerator final
    : public Implements<IEnumFeatureClass, IEnumDataset, IFeatureClassEnumeratorInit> {
 public:
  HRESULT Init(VARIANT_BOOL hidePrivate, IFeatureClassContainer* container) override {
    if (!container) return E_POINTER;
    walk_.Start(container, hidePrivate != VARIANT_FALSE);
    hidePrivate_ = hidePrivate != VARIANT_FALSE;
    return S_OK;
  }

  HRESULT Next(IFeatureClass** featureClass) override {
    return walk_.Next(
        featureClass, [](FdbDataset& dataset, size_t index) { return dataset.OpenClass(index); },
        [this](int32_t position, IFeatureClass** item) {
          if (hidePrivate_) {
            return IFeatureClassContainerPtr(walk_.Container())->get_Class(position, item);
          }
          const IFeatureClassContainerExPtr all(walk_.Container());
          return all ? all->get_ClassEx(position, item) : E_NOINTERFACE;
        });
  }

  HRESULT Next(IDataset** dataset) override {
    if (!dataset) return E_POINTER;
    *dataset = nullptr;
    IFeatureClassPtr next;
    const HRESULT found = Next(&next);
    if (found != S_OK) return found;
    return Answer(dataset, IDatasetPtr(next));
  }

  HRESULT Reset() override {
    walk_.Reset();
    return S_OK;
  }

 private:
  MemberWalk<IFeatureClass> walk_;
  bool hidePrivate_ = false;
};

class ObjectClassEnumerator final
    : public Implements<IEnumObjectClass, IObjectClassEnumeratorInit> {
 public:
  HRESULT Init(IObjectClassContainer* container) override {
    if (!container) return E_POINTER;
    walk_.Start(container, false);
    return S_OK;
  }

  HRESULT Next(IObjectClass** objectClass) override {
    return walk_.Next(
        objectClass,
        [](FdbDataset& dataset, size_t index) { return dataset.OpenObjectClass(index); },
        [this](int32_t position, IObjectClass** item) {
          const IObjectClassContainerImplPtr positions(walk_.Container());
          return positions ? positions->get_ObjectClass(position, item) : E_NOINTERFACE;
        });
  }

  HRESULT Reset() override {
    walk_.Reset();
    return S_OK;
  }

 private:
  MemberWalk<IObjectClass> walk_;
};

const auto kFeatureClassesRegistered =
    RegisterClass<FeatureClassEnumerator>(kFeatureClassEnumeratorClass);
const auto kObjectClassesRegistered =
    RegisterClass<ObjectClassEnumerator>(kObjectClassEnumeratorClass);

}  // namespace
}  // namespace morvath
