/*
 * Joins pieces of SQL text onto one string, with a blank wherever two pieces would otherwise open
 * a comment.
 */
#include "morvath/sql/dialect/writer.h"

#include "morvath/sql/text/spelling.h"

namespace morvath {

SqlFormatHelper& DialectOf(SqlFormatHelper* helper) {
  // One shared instance serves all calls without a helper, so a change to it shows everywhere.
  static SqlFormatHelper neutral;
  return helper ? *helper : neutral;
}

SqlWriter& SqlWriter::Text(const char16_t* text) { return Text(TextView(text)); }

SqlWriter& SqlWriter::Text(TextView text) {
  if ((out_.ends_with(u'-') && text.starts_with(u'-')) ||
      (out_.ends_with(u'/') && text.starts_with(u'*'))) {
    out_ += u' ';
  }
  out_.append(text);
  return *this;
}

SqlWriter& SqlWriter::Name(TextView name) { return Text(SpellSqlName(name)); }

}  // namespace morvath
