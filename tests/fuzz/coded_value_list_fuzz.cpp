/*
 * Decodes the input as the stored form of a coded value domain, looking for bytes that crash the
 * decoder or the encoder after it.
 */
#include <vector>

#include "morvath/catalog/per_kind/domains/coded_value_list.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/schema/domain.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"

using namespace morvath;

// The first byte chooses the domain's field type. Whatever is accepted is encoded again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The type byte must exist; an input of one byte leaves an empty blob to decode.
  if (size == 0) return 0;
  const auto domain = CreateObject<ICodedValueDomain>(kCodedValueDomainClass);
  // The remainder keeps the type within 0 to 16, so a byte of 20 gives 3.
  IDomainPtr(domain)->put_FieldType(static_cast<qeltFieldType>(data[0] % 17));
  const Variant stored = NewBlob({data + 1, size - 1});
  if (FAILED(KivCoreUtil::DecodeCodedValueDomainInfo(stored, domain))) return 0;
  std::vector<uint8_t> bytes;
  KivCoreUtil::EncodeCodedValueDomainInfo(domain, bytes);
  return 0;
}
