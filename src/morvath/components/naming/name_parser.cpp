/*
 * Cuts a qualified dataset name down to its last part in one pass over the text, and registers the
 * class that does so.
 */
#include <cstddef>

#include "morvath/model/class_ids/names.h"
#include "morvath/model/naming/name.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

class DatasetNameParser final : public Implements<IDatasetNameParser> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kServerNameParserClass); }

  // Dots inside quotes or brackets don't split: `db.[a.b]` gives `[a.b]`, delimiters kept. A
  // doubled quote closes and reopens, so the scan stays inside the name.
  HRESULT GetUnqualifiedName(TextView name, BSTR* unqualified) override {
    size_t start = 0;
    char16_t closing = 0;
    for (size_t i = 0; i < name.size(); ++i) {
      const char16_t c = name[i];
      if (closing) {
        if (c == closing) closing = 0;
      } else if (c == u'.') {
        start = i + 1;
      } else if (c == u'"' || c == u'`' || c == u'[') {
        closing = c == u'[' ? u']' : c;
      }
    }
    return Answer(unqualified, name.substr(start));
  }
};

const auto kRegistered = RegisterClass<DatasetNameParser>(kServerNameParserClass);

}  // namespace
}  // namespace morvath
