/*
 * Sends an object through its stream form, its XML form and a clone, and compares what comes back
 * with the original. A step that fails is reported through `EXPECT_OK` and the helper carries on,
 * so a caller may still get null.
 */
#include <utility>

#include "morvath/core/persistence/blobs.h"
#include "morvath/core/persistence/xml_form.h"
#include "morvath/core/values/cloning.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "support/errors.h"
#include "support/round_trip.h"

namespace morvath {
namespace {

// Returns a second blob built from the written bytes, so that a load depends on those bytes and
// not on the state of the blob that was written to.
IMemoryBlobStreamPtr Saved(IUnknown* object) {
  const IMemoryBlobStreamPtr blob = NewBlob();
  EXPECT_OK(SaveObject(blob, object));
  return NewBlob(BlobBytes(blob));
}

}  // namespace

IUnknownPtr ThroughStream(IUnknown* object) {
  IUnknownPtr loaded;
  EXPECT_OK(LoadObject(Saved(object), &loaded));
  return loaded;
}

IUnknownPtr ThroughXml(IUnknown* object) {
  BString xml;
  EXPECT_OK(ObjectToXml(object, &xml));
  IUnknownPtr loaded;
  EXPECT_OK(ObjectFromXml(Variant(xml), &loaded)) << xml;
  return loaded;
}

testing::AssertionResult SurvivesCopying(IUnknown* object) {
  IUnknownPtr clone;
  EXPECT_OK(CloneObject(object, &clone));
  const std::pair<const char*, IUnknownPtr> copies[] = {
      {"clone", clone}, {"stream", ThroughStream(object)}, {"XML", ThroughXml(object)}};
  for (const auto& [way, copy] : copies) {
    // Identity is tested first, because an object handed back as its own copy would pass any test
    // of equality.
    if (IsSameObject(copy, object) || !AreEqualObjects(object, copy)) {
      return testing::AssertionFailure() << "the " << way << " gave no equal copy";
    }
  }

  const IMemoryBlobStreamPtr saved = Saved(object);
  const std::span<const uint8_t> bytes = BlobBytes(saved);
  // Tries each shorter prefix: 4 saved bytes give the sizes 0, 1, 2 and 3.
  for (size_t size = 0; size < bytes.size(); ++size) {
    IUnknownPtr loaded;
    const HRESULT result = LoadObject(NewBlob(bytes.first(size)), &loaded);
    TakeErrorText();
    if (SUCCEEDED(result)) return testing::AssertionFailure() << size << " bytes were enough";
  }
  return testing::AssertionSuccess();
}

}  // namespace morvath
