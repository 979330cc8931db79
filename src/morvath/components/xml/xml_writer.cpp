/*
 * Builds an indented XML document as text and hands it to a stream on request. `WriteTo` must come
 * first; start tags then collect in `pending_`, and `Flush` or `EndDocument` sends them on.
 * Elements not written as empty stay on the `open_` stack until `EndDocument` closes them,
 * innermost first.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "morvath/components/xml/xml_tree.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/xml/xml_streams.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/bytes/persistence.h"

namespace morvath {
namespace {

/// A control character that XML does not allow becomes U+FFFD.
void AppendAttributeValue(std::string& xml, TextView value) {
  for (const char c : ToUtf8(value)) {
    // Tabs and line breaks are written as references because a parser turns literal ones in an
    // attribute into spaces; a tab becomes `&#9;`.
    if (std::string_view("<>&\"\t\n\r").find(c) != std::string_view::npos) {
      xml.append("&#").append(std::to_string(c)).append(";");
    } else if (static_cast<uint8_t>(c) < ' ') {
      xml += "\uFFFD";
    } else {
      xml += c;
    }
  }
}

class XmlWriter final : public Implements<IXMLWriter> {
 public:
  HRESULT WriteTo(IStream* stream) override {
    if (!stream) return E_POINTER;
    stream_ = stream;
    // Text and open elements left from an earlier document are discarded, not written.
    open_.clear();
    pending_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    return S_OK;
  }

  HRESULT WriteStartTag(TextView name, std::span<const XmlAttribute> attributes,
                        VARIANT_BOOL isEmpty) override {
    if (!stream_) return E_UNEXPECTED;
    // All names are checked before anything is appended, so a refused tag leaves no partial text.
    if (!IsXmlName(name) || !std::ranges::all_of(attributes, IsXmlName, &XmlAttribute::name)) {
      return E_INVALIDARG;
    }
    Indent().append("<").append(ToUtf8(name));
    for (const XmlAttribute& attribute : attributes) {
      pending_.append(" ").append(ToUtf8(attribute.name)).append("=\"");
      AppendAttributeValue(pending_, attribute.value);
      pending_ += '"';
    }
    pending_ += isEmpty ? "/>\n" : ">\n";
    if (!isEmpty) open_.push_back(ToUtf8(name));
    return S_OK;
  }

  HRESULT Flush() override {
    if (!stream_) return E_UNEXPECTED;
    // The text is taken out before the write, so after a failure a second `Flush` does not send it
    // again.
    const std::string text = std::exchange(pending_, {});
    return PumStreamWrite(stream_, text.data(), text.size());
  }

  HRESULT EndDocument() override {
    while (!open_.empty()) {
      const std::string name = std::move(open_.back());
      // Popped before indenting, so the end tag lines up with its start tag: with a and b open, b
      // gets two spaces and a none.
      open_.pop_back();
      Indent().append("</").append(name).append(">\n");
    }
    const HRESULT result = Flush();
    // The stream is released even when the flush failed, and later calls give E_UNEXPECTED until
    // the next `WriteTo`.
    stream_.Reset();
    return result;
  }

 private:
  std::string& Indent() { return pending_.append(2 * open_.size(), ' '); }

  IStreamPtr stream_;
  std::string pending_;
  std::vector<std::string> open_;
};

const auto kRegistered = RegisterClass<XmlWriter>(kXmlWriterClass);

}  // namespace
}  // namespace morvath
