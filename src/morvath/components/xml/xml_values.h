#pragma once

#include <pugixml.hpp>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/com/variant.h"

// The XML form of one value, as the content and the attributes of one element. docs/xml.md
// describes it. A failure to read is chained with the element's path.

namespace morvath {

/// Declares the namespace prefixes that the forms use.
void DeclareXmlNamespaces(pugi::xml_node root);
/// The namespace of the types of the document that an element belongs to.
const char* DocumentNamespaceOf(pugi::xml_node element);

void SetXmlType(pugi::xml_node element, TextView namespaceUri, TextView typeName);
/// The type that an element names, without its prefix; empty when it names none.
std::string_view XmlTypeOf(pugi::xml_node element);
bool IsXmlNil(pugi::xml_node element);

void WriteXmlValue(pugi::xml_node element, TextView value);
void WriteXmlValue(pugi::xml_node element, bool value);
void WriteXmlValue(pugi::xml_node element, int64_t value);
void WriteXmlValue(pugi::xml_node element, double value);

HRESULT ReadXmlValue(pugi::xml_node element, BString& value);
HRESULT ReadXmlValue(pugi::xml_node element, bool& value);
HRESULT ReadXmlValue(pugi::xml_node element, int32_t& value);
HRESULT ReadXmlValue(pugi::xml_node element, int64_t& value);
HRESULT ReadXmlValue(pugi::xml_node element, double& value);

/// A value with its type. What has no form of its own, objects included, is written as the Base64
/// of its stream form.
HRESULT WriteXmlVariant(pugi::xml_node element, const VARIANT& value);
/// S_FALSE when the element names a type that `WriteXmlVariant` does not write. One that names no
/// type is a text.
HRESULT ReadXmlVariant(pugi::xml_node element, Variant& value);

/// Chains a failure with the path of the element.
HRESULT ReportAt(pugi::xml_node element, HRESULT code, TextView problem);

}  // namespace morvath
