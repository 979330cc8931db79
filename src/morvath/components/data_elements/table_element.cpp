/*
 * Registers the plain table element, which adds no state or interface to the shared table layer
 * and supplies just the IDs, names and dataset type that set it apart.
 */
#include "morvath/components/data_elements/table_element.h"
#include "morvath/model/class_ids/data_elements.h"

namespace morvath {
namespace {

class DETable final : public TableElement<DETable, TableState> {
 public:
  static constexpr GUID kClassId = kDETableClass;
  static constexpr TextView kTypeName = u"DETable";
  static constexpr TextView kKind = u"Table";
  static constexpr qeltDatasetType kDatasetType = qeltDTTable;
  static constexpr GUID kInfoClassId = kTableInfoClass;
  static constexpr TextView kInfoTypeName = u"DETableInfo";
};

const TableElementRegistration<DETable> kRegistered;

}  // namespace
}  // namespace morvath
