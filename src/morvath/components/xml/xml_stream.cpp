/*
 * Holds XML as the bytes of a memory blob and converts only at the edges, without parsing. Text
 * comes in as UTF-8, while byte arrays and other blobs go in as they are and are decoded when
 * `SaveToString` asks for text.
 */
#include "morvath/components/streams/memory_blob_stream.h"
#include "morvath/components/xml/xml_tree.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/xml/xml_streams.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

class XmlStream final : public Implements<MemoryBlobStream, IXMLStream> {
 public:
  HRESULT LoadFromString(TextView xml) override {
    const std::string utf8 = ToUtf8(xml);
    return Import({reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()});
  }

  HRESULT SaveToString(BSTR* xml) override { return Answer(xml, DecodeXml(Bytes())); }

  // The type of the variant chooses the route: a string is converted, a byte array is imported
  // unchanged, and anything else must hold a memory blob or is refused.
  HRESULT LoadFromBytes(const VARIANT& bytes) override {
    if (bytes.vt == VT_BSTR) return LoadFromString(TextOf(bytes));
    if (bytes.vt == (VT_ARRAY | VT_UI1)) return Import(BytesOf(bytes));
    const auto blob = ObjectOf<IMemoryBlobStream>(bytes);
    return blob ? Import(BlobBytes(blob)) : E_INVALIDARG;
  }

  HRESULT SaveToBytes(VARIANT* bytes) override { return Answer(bytes, Variant::Bytes(Bytes())); }
};

const auto kRegistered = RegisterClass<XmlStream>(kXmlStreamClass);

}  // namespace
}  // namespace morvath
