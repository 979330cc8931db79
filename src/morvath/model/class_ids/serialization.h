/*
 * Lists the class ids of the streams, readers, writers and converters that turn objects into XML,
 * JSON, AMF or Base64 and back, along with the record set.
 */
#pragma once

#include "morvath/platform/com/guid.h"

namespace morvath {

inline constexpr GUID kMemoryBlobStreamClass = "{BC929960-E736-11D0-9A93-080009EC734B}"_guid;
// The XML stream, reader, writer, serializer and document are separate classes, so code that needs
// several of them creates each by its own id.
inline constexpr GUID kXmlStreamClass = "{DB2CDE6F-A264-4129-A4CE-99F9A47F1830}"_guid;
inline constexpr GUID kXmlReaderClass = "{B853965E-FD52-4ED2-80C2-F0E27A2C6E8A}"_guid;
inline constexpr GUID kXmlSerializerClass = "{4FE5C28E-35E6-403F-8431-E16B1F99AE4E}"_guid;
inline constexpr GUID kXmlDocumentClass = "{F6D90F11-9C73-11D3-B32E-00C04F990BB4}"_guid;
inline constexpr GUID kJSONObjectClass = "{DB25E387-8D9F-4D79-B1DF-8F65694465F0}"_guid;
inline constexpr GUID kJSONArrayClass = "{7F763998-814E-45BD-9EBD-28CDA2A10FC6}"_guid;
// Writing and reading JSON use different classes, this one and kJSONReaderClass.
inline constexpr GUID kJSONWriterClass = "{BEC303DC-37AE-4EB3-92F5-397E5B6E7509}"_guid;
inline constexpr GUID kJSONReaderClass = "{B4578901-05DE-4BDA-AAEB-849EC52102B1}"_guid;
inline constexpr GUID kJSONConverterGeometryClass = "{AD041A31-21A7-4FB7-9309-3836A7333E6C}"_guid;
inline constexpr GUID kAMFWriterClass = "{E312A49E-4A72-4766-9E5B-4B3FE8CA2EEC}"_guid;
inline constexpr GUID kBase64ConverterClass = "{DCB0F748-2D17-40B5-90C2-7D0B39660405}"_guid;
inline constexpr GUID kRecordSetClass = "{B517E8C7-6EC0-46E0-80BB-D61ED691C5CE}"_guid;
inline constexpr GUID kFileStreamClass = "{EF195801-6CDC-4F72-97E4-32B8D60AD421}"_guid;
inline constexpr GUID kXmlWriterClass = "{B5341E1A-6A1B-4CC8-B420-454D15DDE738}"_guid;

}  // namespace morvath
