/*
 * Keeps symbols by number and hands them out one at a time in ascending order of id, each as a
 * small object that pairs the two. Reset goes back to the start, and Next gives S_FALSE at the
 * end.
 */
#include "morvath/model/annotation/symbol_collection.h"

#include <map>

#include "morvath/model/class_ids/schema.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"

namespace morvath {
namespace {

// Holds its own reference to the symbol, so it stays valid after the collection drops or replaces
// the entry.
class SymbolIdentifier final : public Implements<ISymbolIdentifier> {
 public:
  SymbolIdentifier(int32_t id, IUnknown* symbol) : id_(id), symbol_(symbol) {}

  HRESULT get_Symbol(IUnknown** symbol) override { return Answer(symbol, symbol_); }
  HRESULT get_ID(int32_t* id) override { return Answer(id, id_); }

 private:
  int32_t id_;
  IUnknownPtr symbol_;
};

/// The walk goes on from the id after the last handed out, so that changes meanwhile are no harm.
class SymbolCollection final : public Implements<ISymbolCollection> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kSymbolCollectionClass); }

  // A symbol put under an id in use replaces the earlier one.
  HRESULT putref_Symbol(int32_t id, IUnknown* symbol) override {
    symbols_.insert_or_assign(id, IUnknownPtr(symbol));
    return S_OK;
  }

  HRESULT Reset() override {
    started_ = false;
    return S_OK;
  }

  HRESULT Next(ISymbolIdentifier** item) override {
    RETURN_IF_FAILED(ClearOut(item));
    // With ids 1, 4 and 9 and last_ at 4, the next is 9, even if 4 is gone by now.
    const auto next = started_ ? symbols_.upper_bound(last_) : symbols_.begin();
    if (next == symbols_.end()) return S_FALSE;
    started_ = true;
    last_ = next->first;
    return Answer(item, MakeObject<SymbolIdentifier>(next->first, next->second));
  }

  HRESULT RemoveAll() override {
    symbols_.clear();
    started_ = false;
    return S_OK;
  }

 private:
  std::map<int32_t, IUnknownPtr> symbols_;
  bool started_ = false;
  int32_t last_ = 0;
};

const auto kRegistered = RegisterClass<SymbolCollection>(kSymbolCollectionClass);

}  // namespace
}  // namespace morvath
