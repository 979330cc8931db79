#pragma once

#include <pugixml.hpp>

#include "morvath/model/xml/xml_streams.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

class XmlReader final : public Implements<IXMLReader, IXMLReaderText> {
 public:
  HRESULT ReadFrom(IStream* stream) override;
  HRESULT ReadFromString(TextView xml) override;
  HRESULT OpenElement() override;
  HRESULT NextElement() override;
  HRESULT CloseElement() override;
  HRESULT get_LocalName(BSTR* name) override;
  HRESULT ReadValue(VARIANT* value) override;

  /// Null until a document has been read.
  pugi::xml_node DocumentElement() const { return tree_.document_element(); }

 private:
  pugi::xml_document tree_;
  pugi::xml_node reached_;  ///< The tree itself before the first step; null outside a walk.
};

}  // namespace morvath
