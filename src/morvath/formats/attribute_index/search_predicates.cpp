/*
 * Lists the predicates that find nothing for null; one not named here, such as qeltSQL_Between or
 * qeltSQL_NotIN, makes that search fail.
 */
#include "morvath/formats/attribute_index/search_predicates.h"

namespace morvath {

bool NeedsOneValue(qeltSQLPredicates predicate) {
  switch (predicate) {
    case qeltSQL_EQ:
    case qeltSQL_NotEQ:
    case qeltSQL_LT:
    case qeltSQL_GT:
    case qeltSQL_LE:
    case qeltSQL_GE:
    case qeltSQL_IN:
    case qeltSQL_LIKE:
      return true;
    default:
      return false;
  }
}

}  // namespace morvath
