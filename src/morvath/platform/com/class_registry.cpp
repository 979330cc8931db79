/*
 * Keeps one table for the process, from class id to the registrations made for it, and makes
 * objects from it. A ClassRegistration adds its entry when built and takes it out when destroyed,
 * both under the exclusive lock. Lookups share the lock and read the last entry of a list, so
 * ending the latest registration brings back the one before. They hand out shared entries, so a
 * creator runs after the lock is released, may use the registry itself, and stays alive even if
 * its registration ends meanwhile.
 */
#include "morvath/platform/com/class_registry.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/guid_hash.h"

namespace morvath {
namespace {

// Not changed once it is in the registry, so it can be read without the lock. `owner` serves to
// find the entry again and is not followed.
struct RegisteredClass {
  const ClassRegistration* owner;
  uint64_t order;
  ClassCreator create;
  std::u16string progId;
  std::vector<GUID> categories;
};
using ClassEntry = std::shared_ptr<const RegisteredClass>;

struct Registry {
  std::shared_mutex mutex;
  std::unordered_map<GUID, std::vector<ClassEntry>> classes;  // never an empty list; the last holds
  // Counts up and is not lowered by removals, so each order is unique. With A as 0 and B as 1, an
  // A that is removed and registered again gets 2 and is listed after B.
  uint64_t registrations = 0;
};

// Built on first use, so static registrations in other source files work in whatever order they
// are initialized. It is complete before the first of them is, and therefore destroyed after them.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

/// Null for a class that is unknown or unavailable.
ClassEntry FindClass(const GUID& classId) {
  Registry& registry = TheRegistry();
  std::shared_lock lock(registry.mutex);
  const auto found = registry.classes.find(classId);
  // An empty creator in the last entry hides the older ones too; there is no fallback to them.
  if (found == registry.classes.end() || !found->second.back()->create) return nullptr;
  return found->second.back();
}

/// The available classes that `wanted` accepts, in the order of their registration.
std::vector<GUID> FindClasses(const std::function<bool(const RegisteredClass&)>& wanted) {
  Registry& registry = TheRegistry();
  std::shared_lock lock(registry.mutex);
  std::map<uint64_t, GUID> inOrder;
  for (const auto& [classId, entries] : registry.classes) {
    const RegisteredClass& entry = *entries.back();
    // `wanted` runs under the shared lock, so it must not register or remove classes. The map
    // sorts by order, since the hash table has none of its own.
    if (entry.create && wanted(entry)) inOrder.emplace(entry.order, classId);
  }
  std::vector<GUID> classIds;
  for (const auto& [order, classId] : inOrder) classIds.push_back(classId);
  return classIds;
}

// Folds A to Z alone; other letters have to match exactly.
bool IsSameProgId(TextView a, TextView b) {
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; };
  return std::ranges::equal(a, b, {}, lower, lower);
}

HRESULT Create(const ClassEntry& entry, IUnknown* outer, const GUID& iid, void** object) {
  RETURN_IF_FAILED(ClearOut(object));
  if (!entry) return REGDB_E_CLASSNOTREG;
  // An outer object needs the inner one's own IUnknown to control it, so no other interface may be
  // asked for at creation.
  if (outer && iid != IUnknown::kId) return CLASS_E_NOAGGREGATION;
  return entry->create(outer, iid, object);
}

// Holds the entry and not the class id: it goes on making the class it was obtained for, even
// after another registration takes over the id.
class ClassFactory final : public Implements<IClassFactory> {
 public:
  explicit ClassFactory(ClassEntry entry) : entry_(std::move(entry)) {}

  HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** object) override {
    return Create(entry_, outer, iid, object);
  }

 private:
  ClassEntry entry_;
};

}  // namespace

ClassRegistration::ClassRegistration(const GUID& classId, ClassCreator create,
                                     const ClassOptions& options)
    : classId_(classId) {
  Registry& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  registry.classes[classId].push_back(std::make_shared<const RegisteredClass>(
      RegisteredClass{this, registry.registrations++, std::move(create),
                      std::u16string(options.progId), options.categories}));
}

ClassRegistration::~ClassRegistration() {
  ClassEntry removed;  // outlives the lock: the creator may own objects that use the registry
  Registry& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  std::vector<ClassEntry>& entries = registry.classes[classId_];
  const auto own = std::ranges::find(entries, this, &RegisteredClass::owner);
  removed = std::move(*own);
  entries.erase(own);
  // FindClass and FindClasses call back() without a check, so an empty list must not stay behind.
  if (entries.empty()) registry.classes.erase(classId_);
}

HRESULT PumCreateInstance(const GUID& classId, IUnknown* outer, uint32_t /*context*/,
                          const GUID& iid, void** object) {
  return Create(FindClass(classId), outer, iid, object);
}

HRESULT CoCreateInstance(const GUID& classId, IUnknown* outer, uint32_t context, const GUID& iid,
                         void** object) {
  return PumCreateInstance(classId, outer, context, iid, object);
}

HRESULT CoGetClassObject(const GUID& classId, IClassFactory** factory) {
  RETURN_IF_FAILED(ClearOut(factory));
  ClassEntry entry = FindClass(classId);
  return entry ? Answer(factory, MakeObject<ClassFactory>(std::move(entry))) : REGDB_E_CLASSNOTREG;
}

HRESULT ProgIDFromCLSID(const GUID& classId, BSTR* progId) {
  RETURN_IF_FAILED(ClearOut(progId));
  const ClassEntry entry = FindClass(classId);
  if (!entry || entry->progId.empty()) return REGDB_E_CLASSNOTREG;
  return Answer(progId, entry->progId);
}

HRESULT CLSIDFromProgID(TextView progId, GUID* classId) {
  RETURN_IF_FAILED(ClearOut(classId));
  // Classes without a ProgID are stored with an empty one, and an empty search would match them.
  if (progId.empty()) return CO_E_CLASSSTRING;
  const std::vector<GUID> found =
      FindClasses([&](const RegisteredClass& entry) { return IsSameProgId(entry.progId, progId); });
  // When several classes share the ProgID, the latest registered wins: of orders 3 and 7, it is 7.
  return found.empty() ? CO_E_CLASSSTRING : Answer(classId, found.back());
}

// Takes the list once: classes registered later are not walked. One that names the category twice
// is still listed once.
CategoryMgr::CategoryMgr(const GUID& category)
    : classIds_(FindClasses([&](const RegisteredClass& entry) {
        return std::ranges::count(entry.categories, category) > 0;
      })) {}

}  // namespace morvath
