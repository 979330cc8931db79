/*
 * Turns the text of a where clause into a tree of nodes by recursive descent. ReadToken() cuts the
 * next token at a cursor; the grammar rules share that cursor by reference, look one token ahead
 * and put the cursor back when the token belongs to their caller. Rules hand back a node index and
 * a ReturnCode in which eSuccess tests as false, so `if (auto failure = ...)` passes an error
 * straight up. A parenthesis may open a condition or a value, so its content can be read twice,
 * and parsedOperands_ keeps the first reading for the second. Nesting is counted in depth_, which
 * bounds the recursion.
 */
#include <algorithm>
#include <cmath>
#include <new>
#include <span>
#include <utility>

#include "morvath/core/values/timestamps.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/sql/simple/sql_query.h"
#include "morvath/sql/tree/node.h"

// The vocabulary, the tokens and the grammar of the simple where-clause engine.

namespace morvath {
namespace {

// Measured after the quotes are stripped and doubled quotes joined, so it limits the text of a
// name or literal and not its spelling in the clause.
constexpr size_t kMaxTokenLength = 255;

// Words such as ESCAPE, DATE or YEAR are left out on purpose of the grammar: they arrive as
// identifiers, can still name a column, and are picked out by IsWord() where a rule expects them.
constexpr const char16_t* kKeywords[] = {u"AND", u"AS", u"ASC",  u"BY",  u"DESC", u"FOR", u"FROM",
                                         u"IN",  u"IS", u"LIKE", u"NOT", u"NULL", u"OR",  u"ORDER"};

// These fail only at the start of a token; `a#b` is read as one word.
constexpr TextView kForbiddenStarts = u"!#%&@[]^`{}~";
// ReadToken() has to deal with each of these before it comes to words. The loop there stops at
// once on such a character, and the empty token it left would make the call of back() undefined.
// The point is not among them, so an unquoted `Orders.Total` is a single word.
constexpr TextView kWordEnds = u"\"'()*+,-/;<=>?";

bool IsKeyword(TextView word) {
  for (const char16_t* keyword : kKeywords) {
    if (EqualsNoCase(word, keyword)) return true;
  }
  return false;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

/// The same white space whatever the process's locale, as in the full SQL lexer.
bool IsSpace(char16_t c) { return IsWhiteSpace(c); }

}  // namespace

// A row holds the name, the id, the result type, the number of arguments, their types, and the
// keywords that may stand in place of the comma before the second and later arguments. A call node
// stores the index of its row in `op`. CAST has eDataUnknown as its result here, and
// ParseFunction() replaces it with the type of the target.
const std::array<SqlQuery::FunctionDef, 31> SqlQuery::FunctionDefs = {{
    {u"ABS", qeltSQL_ABS, eDataNumeric, 1, {eDataNumeric}, {}},
    {u"ACOS", qeltSQL_ACOS, eDataNumeric, 1, {eDataNumeric}, {}},
    {u"ASIN", qeltSQL_ASIN, eDataNumeric, 1, {eDataNumeric}, {}},
    {u"ATAN", qeltSQL_ATAN, eDataNumeric, 1, {eDataNumeric}, {}},
    {u"CEILING", qeltSQL_CEILING, eDataNumeric, 1, {eDataNumeric}, {}},
    {u"COS", qeltSQL_COS, eDataNumeric, 1, {eDataNumeric}, {}},
    {u"COSH", qeltSQL_COSH, eDataNumeric, 1, {eDataNumeric}, {}},
    {u"FLOOR", qeltSQL_FLOOR, eDataNumeric, 1, {eDataNumeric}, {}},
    {u"LOG", qeltSQL_LOG, eDataNumeric, 1, {eDataNumeric}, {}},
    {u"LOG10", qeltSQL_LOG10, eDataNumeric, 1, {eDataNumeric}, {}},
    {u"MOD", qeltSQL_MOD, eDataNumeric, 2, {eDataNumeric, eDataNumeric}, {}},
    {u"POWER", qeltSQL_POWER, eDataNumeric, 2, {eDataNumeric, eDataNumeric}, {}},
    {u"ROUND", qeltSQL_ROUND, eDataNumeric, 2, {eDataNumeric, eDataNumeric}, {}},
    {u"SIGN", qeltSQL_SIGN, eDataNumeric, 1, {eDataNumeric}, {}},
    {u"SIN", qeltSQL_SIN, eDataNumeric, 1, {eDataNumeric}, {}},
    {u"SINH", qeltSQL_SINH, eDataNumeric, 1, {eDataNumeric}, {}},
    {u"TAN", qeltSQL_TAN, eDataNumeric, 1, {eDataNumeric}, {}},
    {u"TANH", qeltSQL_TANH, eDataNumeric, 1, {eDataNumeric}, {}},
    {u"TRUNCATE", qeltSQL_TRUNCATE, eDataNumeric, 2, {eDataNumeric, eDataNumeric}, {}},
    {u"CHAR_LENGTH", qeltSQL_CHAR_LENGTH, eDataNumeric, 1, {eDataString}, {}},
    {u"CONCAT", qeltSQL_CONCAT, eDataString, 2, {eDataString, eDataString}, {}},
    {u"LOWER", qeltSQL_LOWER, eDataString, 1, {eDataString}, {}},
    {u"POSITION", qeltSQL_POSITION, eDataNumeric, 2, {eDataString, eDataString}, {u"IN"}},
    {u"SUBSTRING",
     qeltSQL_SUBSTRING,
     eDataString,
     3,
     {eDataString, eDataNumeric, eDataNumeric},
     {u"FROM", u"FOR"}},
    {u"TRIM", qeltSQL_TRIM, eDataString, 2, {eDataString, eDataString}, {u"FROM"}},
    {u"UPPER", qeltSQL_UPPER, eDataString, 1, {eDataString}, {}},
    {u"CURRENT_DATE", qeltSQL_CURRENT_DATE, eDataDatetime, 0, {}, {}},
    {u"CURRENT_TIME", qeltSQL_CURRENT_TIME, eDataDatetime, 0, {}, {}},
    {u"CURRENT_TIMESTAMP", qeltSQL_CURRENT_TIMESTAMP, eDataDatetime, 0, {}, {}},
    {u"EXTRACT", qeltSQL_EXTRACT, eDataNumeric, 1, {eDataDatetime}, {}},
    {u"CAST", qeltSQL_CAST, eDataUnknown, 1, {eDataUnknown}, {u"AS"}},
}};

/// Counts one level of nesting while a rule runs.
class SqlQuery::Level {
 public:
  // The count goes up even when the limit is passed, so the destructor can take one away in either
  // case.
  explicit Level(SqlQuery& query) : query_(query) { ++query_.depth_; }
  ~Level() { --query_.depth_; }
  // A copy would lower the count twice for a single rise.
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

  // A depth equal to the limit still passes. Rules ask this right after they make their Level,
  // before they read anything.
  bool TooDeep() const { return query_.depth_ > m_maxStackDepth; }

 private:
  SqlQuery& query_;
};

// Appends to what the array already holds.
void SqlQuery::GetKeywords(StringArray& keywords) {
  for (const char16_t* keyword : kKeywords) keywords.push_back(keyword);
}

// A null `name` only asks whether the function is known. For an unknown one the name is cleared,
// so no earlier value stays behind.
bool SqlQuery::GetFunctionName(qeltSQLFunctionName function, String* name) {
  for (const FunctionDef& row : FunctionDefs) {
    if (row.id != function) continue;
    if (name) *name = row.name;
    return true;
  }
  if (name) name->clear();
  return false;
}

// Values other than 1 to 4 store 0 and return false; `character` may be null.
bool SqlQuery::GetSpecialCharacter(qeltSQLSpecialCharacters kind, char* character) {
  char answer = 0;
  switch (static_cast<int32_t>(kind)) {
    case 1:
      answer = '%';
      break;
    case 2:
      answer = '_';
      break;
    case 3:
    case 4:
      answer = '"';
      break;
    default:
      break;
  }
  if (character) *character = answer;
  return answer != 0;
}

// No rule tests for kError by itself. It matches nothing that a rule looks for, so it either fails
// there or is put back and found by Parse(), which accepts only kEnd after the predicate. The
// cursor stays at the start of a bad token, except when the token is merely too long.
void SqlQuery::ReadToken(Cursor& in, Token& token) {
  token.text.clear();
  while (in.position < in.end && *in.position && IsSpace(*in.position)) ++in.position;
  if (in.position >= in.end || !*in.position || *in.position == u';') {
    in.position = in.end;  // what follows a semicolon is never read
    token.kind = TokenKind::kEnd;
    return;
  }
  const auto fail = [&] { token.kind = TokenKind::kError; };
  const auto has = [&](size_t ahead) { return in.position + ahead < in.end; };
  const char16_t first = *in.position;
  if (kForbiddenStarts.find(first) != TextView::npos) return fail();

  if (first == u'"') {
    const char16_t* closing = std::find(in.position + 1, in.end, u'"');
    // An unclosed or empty name fails. A quoted word also skips the keyword test below, so
    // `"ORDER"` can name a column.
    if (closing == in.end || closing == in.position + 1) return fail();
    token.text.assign(in.position + 1, closing);
    in.position = closing + 1;
    token.kind = TokenKind::kIdentifier;
  } else if (first == u'\'') {
    const char16_t* at = in.position + 1;
    // Two quotes in a row are one quote of the text and a single one ends it: `'it''s'` gives
    // it's, and `''` gives an empty string.
    for (;; ++at) {
      if (at >= in.end) return fail();
      if (*at != u'\'') {
        token.text.push_back(*at);
      } else if (at + 1 < in.end && at[1] == u'\'') {
        token.text.push_back(u'\'');
        ++at;
      } else {
        break;
      }
    }
    in.position = at + 1;
    token.kind = TokenKind::kString;
  } else if (TextView(u"()*+,-/=?").find(first) != TextView::npos) {
    token.text.assign(1, first);
    ++in.position;
    token.kind = TokenKind::kSymbol;
  } else if (first == u'<' || first == u'>') {
    token.text.assign(1, first);
    ++in.position;
    // Joins only <=, >= and <>, so the parser sees each comparison as one symbol.
    if (in.position < in.end && (*in.position == u'=' || (first == u'<' && *in.position == u'>'))) {
      token.text.push_back(*in.position++);
    }
    token.kind = TokenKind::kSymbol;
  } else if (first == u'.' && !(has(1) && IsDigit(in.position[1]))) {
    // A point with no digit after it parts a qualifier from a name, while `.5` goes on to the
    // number branch.
    token.text = u".";
    ++in.position;
    token.kind = TokenKind::kSymbol;
  } else if (IsDigit(first) || first == u'.') {
    const char16_t* at = in.position;
    bool point = false;
    for (; at < in.end && (IsDigit(*at) || *at == u'.'); ++at) {
      if (*at != u'.') continue;
      // A second point spoils the whole token, so `1.2.3` is not split into 1.2 and .3.
      if (point) return fail();
      point = true;
    }
    if (at < in.end && TextView(u"eEdD").find(*at) != TextView::npos) {
      // The exponent belongs to the number only if a digit follows. `1e5` is one token, but `1e`
      // gives the number 1 and leaves `e` to be read next.
      const char16_t* exponent = at + 1;
      if (exponent < in.end && (*exponent == u'+' || *exponent == u'-')) ++exponent;
      if (exponent < in.end && IsDigit(*exponent)) {
        while (exponent < in.end && IsDigit(*exponent)) ++exponent;
        at = exponent;
      }
    }
    token.text.assign(in.position, at);
    in.position = at;
    token.kind = TokenKind::kNumber;
  } else {
    const char16_t* at = in.position;
    while (at < in.end && *at && !IsSpace(*at) && kWordEnds.find(*at) == TextView::npos) ++at;
    token.text.assign(in.position, at);
    in.position = at;
    // The word holds at least one character here, as the branches above took the characters that
    // end a word.
    if (token.text.back() == u'.') return fail();
    token.kind = IsKeyword(token.text) ? TokenKind::kKeyword : TokenKind::kIdentifier;
  }
  if (token.text.size() > kMaxTokenLength) fail();
}

namespace {

bool IsSymbol(const SqlQuery::Token& token, TextView symbol) {
  return token.kind == SqlQuery::TokenKind::kSymbol && token.text == symbol;
}

bool IsKeywordToken(const SqlQuery::Token& token, TextView keyword) {
  return token.kind == SqlQuery::TokenKind::kKeyword && EqualsNoCase(token.text, keyword);
}

// Takes keywords and identifiers alike, for words that have a meaning only in certain places.
bool IsWord(const SqlQuery::Token& token, TextView word) {
  return (token.kind == SqlQuery::TokenKind::kKeyword ||
          token.kind == SqlQuery::TokenKind::kIdentifier) &&
         EqualsNoCase(token.text, word);
}

}  // namespace

// The predicate must use up the text as far as its end or a semicolon. An empty clause is a syntax
// error, because the grammar needs a condition.
SqlQuery::ReturnCode SqlQuery::Parse() {
  rootIndex_ = NO_SQLNODE;
  // The text as a C string would be read: up to its first NUL.
  const TextView text(clause_.data(), std::char_traits<char16_t>::length(clause_.c_str()));
  // The cursor points into clause_ itself, and so do the keys of parsedOperands_, so clause_ must
  // not change while the rules run.
  Cursor in{text.data(), text.data() + text.size()};
  Token token;
  int32_t root = NO_SQLNODE;
  ReturnCode result = ParsePredicate(in, &root, token);
  if (result == eSuccess) {
    ReadToken(in, token);
    if (token.kind != TokenKind::kEnd) result = eSyntaxError;
  }
  // The stored readings hold positions and node indices of this run alone, so they go before the
  // tree is either kept or freed.
  parsedOperands_ = {};
  if (result != eSuccess) {
    // A clause that fails keeps no partial tree; the header node and the texts go with it.
    FreeTree();
    return result;
  }
  rootIndex_ = root;
  // ROOT_SQLNODE is the header node, and its `left` leads to the root.
  ToNode(ROOT_SQLNODE)->left = root;
  return eSuccess;
}

// The condition is required and the order is optional. The root holds the condition in `left` and
// the sort key, or NO_SQLNODE, in `right`.
SqlQuery::ReturnCode SqlQuery::ParsePredicate(Cursor& in, int32_t* node, Token& token) {
  int32_t condition = NO_SQLNODE;
  if (auto failure = ParseBoolean(in, &condition, token)) return failure;
  int32_t orderBy = NO_SQLNODE;
  bool descending = false;
  const Cursor before = in;
  ReadToken(in, token);
  in = before;
  if (IsKeywordToken(token, u"ORDER")) {
    if (auto failure = ParseOrderby(in, &orderBy, &descending, token)) return failure;
  }
  *node = AllocateNode(eRootNode);
  // The pointer is fetched after the allocation, here and in the rules below; across calls only
  // indices are kept.
  SqlNode* root = ToNode(*node);
  if (!root) return eOutOfMemory;
  root->left = condition;
  root->right = orderBy;
  root->descending = descending;
  return eSuccess;
}

// Reads a single sort key. A comma after it is left unread and makes Parse() fail.
SqlQuery::ReturnCode SqlQuery::ParseOrderby(Cursor& in, int32_t* node, bool* descending,
                                            Token& token) {
  ReadToken(in, token);
  if (!IsKeywordToken(token, u"ORDER")) return eSyntaxError;
  ReadToken(in, token);
  if (!IsKeywordToken(token, u"BY")) return eSyntaxError;

  Cursor before = in;
  ReadToken(in, token);
  // Only plain digits count as a number: `ORDER BY 2` gives a number node of 2, while `2.5` goes
  // to ParseColumn() and fails there.
  const bool digitsOnly = token.kind == TokenKind::kNumber &&
                          std::all_of(token.text.begin(), token.text.end(), IsDigit);
  if (digitsOnly) {
    *node = AllocateNode(eNumberNode);
    SqlNode* number = ToNode(*node);
    if (!number) return eOutOfMemory;
    number->literal = ParseDouble(token.text).value_or(0);
    number->dataType = eDataNumeric;
  } else {
    in = before;
    if (auto failure = ParseColumn(in, node, token)) return failure;
  }
  before = in;
  ReadToken(in, token);
  // ASC is read and dropped, because the caller starts with `descending` false. Another token goes
  // back to the text.
  if (IsKeywordToken(token, u"DESC")) {
    *descending = true;
  } else if (!IsKeywordToken(token, u"ASC")) {
    in = before;
  }
  return eSuccess;
}

// The right side calls this rule again, so with three conditions `x OR y OR z` nests as x OR (y OR
// z), and each OR costs one more level of depth.
SqlQuery::ReturnCode SqlQuery::ParseBoolean(Cursor& in, int32_t* node, Token& token) {
  const Level level(*this);
  if (level.TooDeep()) return eSemanticError;
  int32_t left = NO_SQLNODE;
  if (auto failure = ParseAnd(in, &left, token)) return failure;
  const Cursor before = in;
  ReadToken(in, token);
  if (!IsKeywordToken(token, u"OR")) {
    in = before;
    *node = left;
    return eSuccess;
  }
  int32_t right = NO_SQLNODE;
  if (auto failure = ParseBoolean(in, &right, token)) return failure;
  *node = AllocateNode(eBooleanNode);
  SqlNode* boolean = ToNode(*node);
  if (!boolean) return eOutOfMemory;
  *boolean = {.kind = eBooleanNode, .op = eOpOr, .left = left, .right = right};
  return eSuccess;
}

// Works as ParseBoolean() does, but supplies its operands, which is what makes AND bind tighter:
// `x OR y AND z` becomes x OR (y AND z).
SqlQuery::ReturnCode SqlQuery::ParseAnd(Cursor& in, int32_t* node, Token& token) {
  const Level level(*this);
  if (level.TooDeep()) return eSemanticError;
  int32_t left = NO_SQLNODE;
  if (auto failure = ParseNot(in, &left, token)) return failure;
  const Cursor before = in;
  ReadToken(in, token);
  if (!IsKeywordToken(token, u"AND")) {
    in = before;
    *node = left;
    return eSuccess;
  }
  int32_t right = NO_SQLNODE;
  if (auto failure = ParseAnd(in, &right, token)) return failure;
  *node = AllocateNode(eBooleanNode);
  SqlNode* boolean = ToNode(*node);
  if (!boolean) return eOutOfMemory;
  *boolean = {.kind = eBooleanNode, .op = eOpAnd, .left = left, .right = right};
  return eSuccess;
}

// NOT covers one comparison or one condition in parentheses, so `NOT a = 1 AND b = 2` means (NOT a
// = 1) AND b = 2. A second NOT straight after the first fails, since ParseComparison() does not
// accept one.
SqlQuery::ReturnCode SqlQuery::ParseNot(Cursor& in, int32_t* node, Token& token) {
  const Level level(*this);
  if (level.TooDeep()) return eSemanticError;
  const Cursor before = in;
  ReadToken(in, token);
  if (!IsKeywordToken(token, u"NOT")) {
    in = before;
    return ParseComparison(in, node, token);
  }
  int32_t operand = NO_SQLNODE;
  if (auto failure = ParseComparison(in, &operand, token)) return failure;
  *node = AllocateNode(eBooleanNode);
  SqlNode* boolean = ToNode(*node);
  if (!boolean) return eOutOfMemory;
  *boolean = {.kind = eBooleanNode, .op = eOpNot, .left = operand};
  return eSuccess;
}

// An opening parenthesis may start a condition, as in `(a = 1)`, or a value, as in `(a + 1) > 2`.
// The condition is tried first. In the second example it reads `a + 1`, meets `)` where a
// comparison has to follow and fails, and the cursor goes back to read the whole as an expression.
SqlQuery::ReturnCode SqlQuery::ParseComparison(Cursor& in, int32_t* node, Token& token) {
  const Cursor start = in;
  ReadToken(in, token);
  if (IsSymbol(token, u"(")) {
    const ReturnCode inner = ParseBoolean(in, node, token);
    if (inner == eSuccess) {
      ReadToken(in, token);
      // Once a full condition has been read inside, a missing `)` is final and no second reading
      // is tried.
      return IsSymbol(token, u")") ? eSuccess : eSyntaxError;
    }
    // Too deep or out of memory stays so, however the text is read again.
    if (inner == eSemanticError || inner == eOutOfMemory) return inner;
  }
  in = start;

  int32_t left = NO_SQLNODE;
  if (auto failure = ParseExpression(in, &left, token)) return failure;
  ReadToken(in, token);
  SqlOperator op = eOpEqual;
  int32_t right = NO_SQLNODE;
  char16_t escape = 0;
  // IS is taken only after a plain column. After another expression it drops to the keyword branch
  // below and fails.
  if (token.kind == TokenKind::kKeyword && EqualsNoCase(token.text, u"IS") &&
      ToNode(left)->kind == eColumnNode) {
    ReadToken(in, token);
    if (IsKeywordToken(token, u"NOT")) {
      // IS NULL and IS NOT NULL become = and <> against a null node, the form that
      // AddNumberSteps() turns into a null test.
      op = eOpNotEqual;
      ReadToken(in, token);
    }
    if (!IsKeywordToken(token, u"NULL")) return eSyntaxError;
    right = AllocateNode(eNullNode);
    if (right == NO_SQLNODE) return eOutOfMemory;
  } else if (token.kind == TokenKind::kSymbol) {
    static constexpr struct {
      TextView symbol;
      SqlOperator op;
    } kComparisons[] = {{u">", eOpGreater},      {u">=", eOpGreaterOrEqual}, {u"<", eOpLess},
                        {u"<=", eOpLessOrEqual}, {u"=", eOpEqual},           {u"<>", eOpNotEqual}};
    const auto* found = std::find_if(std::begin(kComparisons), std::end(kComparisons),
                                     [&](const auto& entry) { return token.text == entry.symbol; });
    // A value in parentheses that was first tried as a condition ends up here with its `)`, and
    // this error starts the second reading.
    if (found == std::end(kComparisons)) return eSyntaxError;
    op = found->op;
    if (auto failure = ParseExpression(in, &right, token)) return failure;
  } else if (token.kind == TokenKind::kKeyword) {
    const bool negated = IsKeywordToken(token, u"NOT");
    // After NOT only LIKE and IN are accepted.
    if (negated) ReadToken(in, token);
    if (IsKeywordToken(token, u"LIKE")) {
      op = negated ? eOpNotLike : eOpLike;
      if (auto failure = ParseExpression(in, &right, token)) return failure;
      const Cursor before = in;
      ReadToken(in, token);
      if (IsWord(token, u"ESCAPE")) {
        ReadToken(in, token);
        // The escape has to be exactly one UTF-16 unit. Without an ESCAPE part the node keeps 0.
        if (token.kind != TokenKind::kString || token.text.size() != 1) return eSyntaxError;
        escape = token.text[0];
      } else {
        in = before;
      }
    } else if (IsKeywordToken(token, u"IN")) {
      op = negated ? eOpNotIn : eOpIn;
      ReadToken(in, token);
      if (!IsSymbol(token, u"(")) return eSyntaxError;
      if (auto failure = ParseValueList(in, &right, token)) return failure;
      ReadToken(in, token);
      if (!IsSymbol(token, u")")) return eSyntaxError;
    } else {
      return eSyntaxError;
    }
  } else {
    return eSyntaxError;
  }
  *node = AllocateNode(eComparisonNode);
  SqlNode* comparison = ToNode(*node);
  if (!comparison) return eOutOfMemory;
  *comparison = {.kind = eComparisonNode, .op = op, .left = left, .right = right, .escape = escape};
  return eSuccess;
}

// The list is a chain that is built and walked in a loop, so that its length costs no stack.
SqlQuery::ReturnCode SqlQuery::ParseValueList(Cursor& in, int32_t* node, Token& token) {
  // One level covers the whole list. Each entry node holds its element in `left` and the next
  // entry in `right`, so `(1, NULL)` makes two elements and two entries. `()` fails, because an
  // element is read before the end is looked for.
  const Level level(*this);
  if (level.TooDeep()) return eSemanticError;
  int32_t last = NO_SQLNODE;
  for (;;) {
    int32_t element = NO_SQLNODE;
    const Cursor before = in;
    ReadToken(in, token);
    // NULL needs its own test, since ParseExpression() does not accept the keyword.
    if (IsKeywordToken(token, u"NULL")) {
      element = AllocateNode(eNullNode);
      if (element == NO_SQLNODE) return eOutOfMemory;
    } else {
      in = before;
      if (auto failure = ParseExpression(in, &element, token)) return failure;
    }
    const int32_t entry = AllocateNode(eValueListNode);
    if (entry == NO_SQLNODE) return eOutOfMemory;
    ToNode(entry)->left = element;
    if (last == NO_SQLNODE) {
      *node = entry;
    } else {
      // `last` is an index and is looked up afresh, because the allocations since the previous
      // round may have moved its node.
      ToNode(last)->right = entry;
    }
    last = entry;

    // A comma is used up and the loop goes on; another token is put back for the caller, which
    // expects `)`.
    const Cursor afterElement = in;
    ReadToken(in, token);
    if (!IsSymbol(token, u",")) {
      in = afterElement;
      return eSuccess;
    }
  }
}

namespace {

/// The operator of a symbol among `symbols`, or 0.
SqlOperator OperatorOf(const SqlQuery::Token& token,
                       std::span<const std::pair<TextView, SqlOperator>> symbols) {
  // 0 stands for no match, so an operator with that value could not be used in these tables.
  if (token.kind != SqlQuery::TokenKind::kSymbol) return SqlOperator(0);
  for (const auto& [symbol, op] : symbols) {
    if (token.text == symbol) return op;
  }
  return SqlOperator(0);
}

}  // namespace

SqlQuery::ReturnCode SqlQuery::ParseExpression(Cursor& in, int32_t* node, Token& token) {
  static constexpr std::pair<TextView, SqlOperator> kOperators[] = {{u"+", eOpAdd},
                                                                    {u"-", eOpSubtract}};
  // Only an operand right after a "(" is ever read twice. At another depth the limit may fall
  // elsewhere, so only the same depth takes up the first reading.
  const char16_t* start = in.position;
  // In `((a)) = 1` the operand `a` would be read three times: by the innermost condition and by
  // the retry at each parenthesis. Both routes from a `(` to its operand add three levels,
  // ParseBoolean(), ParseAnd() and ParseNot() on one side, ParseExpression(), ParseTimes() and
  // ParseNeg() on the other. So the depths agree and the first reading is found. A Level added on
  // one side alone would end this reuse.
  const bool opened = FollowsParenthesis(start);
  if (const auto parsed = opened ? parsedOperands_.find(start) : parsedOperands_.end();
      parsed != parsedOperands_.end() && parsed->second.depth == depth_) {
    // Moves the cursor to where the first reading stopped. `token` is left as it is, since callers
    // read a new one after an expression.
    in.position = parsed->second.end;
    *node = parsed->second.node;
    return parsed->second.result;
  }
  const ReturnCode result = ParseChain(in, node, token, kOperators, &SqlQuery::ParseTimes);
  if (!opened) return result;
  try {
    // Failures are stored too, so a text that cannot be an expression is not worked through again.
    // A reading at another depth replaces the one before.
    parsedOperands_.insert_or_assign(start, ParsedOperand{in.position, result, *node, depth_});
  } catch (const std::bad_alloc&) {
    return eOutOfMemory;
  }
  return result;
}

// Skips white space backwards and stops at the first character of the clause, so position[-1]
// stays within the text.
bool SqlQuery::FollowsParenthesis(const char16_t* position) const {
  const char16_t* first = clause_.data();
  while (position > first && IsSpace(position[-1])) --position;
  return position > first && position[-1] == u'(';
}

// Supplies the operands of ParseExpression(), so `2 + 3 * 4` is built as 2 + (3 * 4).
SqlQuery::ReturnCode SqlQuery::ParseTimes(Cursor& in, int32_t* node, Token& token) {
  static constexpr std::pair<TextView, SqlOperator> kOperators[] = {{u"*", eOpMultiply},
                                                                    {u"/", eOpDivide}};
  return ParseChain(in, node, token, kOperators, &SqlQuery::ParseNeg);
}

// Each operator of a chain nests the tree one level deeper, and counts as one.
SqlQuery::ReturnCode SqlQuery::ParseChain(Cursor& in, int32_t* node, Token& token,
                                          std::span<const std::pair<TextView, SqlOperator>> ops,
                                          Rule operand) {
  // The loop makes operators of the same rank group from the left. For `10 - 4 - 3`, *node is
  // first 10, then (10 - 4), then ((10 - 4) - 3), which is 3; grouping from the right would give
  // 9.
  const Level level(*this);
  if (level.TooDeep()) return eSemanticError;
  if (auto failure = (this->*operand)(in, node, token)) return failure;
  // Level takes back only its own step. The steps added for each operator have to be undone on
  // every way out of the loop, which is why those returns go through finish().
  const int32_t depthBefore = depth_;
  const auto finish = [&](ReturnCode result) {
    depth_ = depthBefore;
    return result;
  };
  for (;;) {
    const Cursor before = in;
    ReadToken(in, token);
    const SqlOperator op = OperatorOf(token, ops);
    if (!op) {
      in = before;
      return finish(eSuccess);
    }
    if (++depth_ > m_maxStackDepth) return finish(eSemanticError);
    int32_t right = NO_SQLNODE;
    if (auto failure = (this->*operand)(in, &right, token)) return finish(failure);
    // What has been built so far becomes the left operand of the new node.
    const int32_t left = *node;
    *node = AllocateNode(eExpressionNode);
    SqlNode* expression = ToNode(*node);
    if (!expression) return finish(eOutOfMemory);
    *expression = {.kind = eExpressionNode, .op = op, .left = left, .right = right};
  }
}

SqlQuery::ReturnCode SqlQuery::ParseNeg(Cursor& in, int32_t* node, Token& token) {
  const Level level(*this);
  if (level.TooDeep()) return eSemanticError;
  const Cursor before = in;
  ReadToken(in, token);
  // A leading plus leaves no node behind.
  if (IsSymbol(token, u"+")) return ParseTerm(in, node, token);
  if (!IsSymbol(token, u"-")) {
    in = before;
    return ParseTerm(in, node, token);
  }
  int32_t operand = NO_SQLNODE;
  if (auto failure = ParseTerm(in, &operand, token)) return failure;
  // The minus is folded into the literal, so `-5` is a plain number node. AddNumberSteps() accepts
  // only such a node as a constant, not a negation.
  if (ToNode(operand)->kind == eNumberNode) {
    // A new node, since an earlier reading of the text may hold the one that was read.
    *node = AllocateNode(eNumberNode);
    if (*node == NO_SQLNODE) return eOutOfMemory;
    SqlNode& negated = *ToNode(*node);
    negated = *ToNode(operand);
    negated.literal = -negated.literal;
    return eSuccess;
  }
  *node = AllocateNode(eExpressionNode);
  SqlNode* negation = ToNode(*node);
  if (!negation) return eOutOfMemory;
  *negation = {.kind = eExpressionNode, .op = eOpNegate, .left = operand};
  return eSuccess;
}

// Tries a literal, a parenthesis, a function and a column in turn, each from the same start. Nodes
// of an attempt that failed stay in nodes_ with nothing pointing to them.
SqlQuery::ReturnCode SqlQuery::ParseTerm(Cursor& in, int32_t* node, Token& token) {
  const Cursor start = in;
  ReturnCode result = ParseSimpleterm(in, node, token);
  // Running out of memory ends the search, as another form of term could not cure it.
  if (result == eSuccess || result == eOutOfMemory) return result;

  in = start;
  ReadToken(in, token);
  if (IsSymbol(token, u"(")) {
    if (auto failure = ParseExpression(in, node, token)) return failure;
    ReadToken(in, token);
    return IsSymbol(token, u")") ? eSuccess : eSyntaxError;
  }
  in = start;
  result = ParseFunction(in, node, token);
  // A semantic error here comes from an argument that nests too deep; trying the name as a column
  // would hide it.
  if (result == eSuccess || result == eOutOfMemory || result == eSemanticError) return result;
  // A word that names a function is a call, and its failure is the answer.
  in = start;
  ReadToken(in, token);
  if (token.kind == TokenKind::kIdentifier) {
    for (const FunctionDef& row : FunctionDefs) {
      if (EqualsNoCase(token.text, row.name)) return result;
    }
  }
  in = start;
  return ParseColumn(in, node, token);
}

SqlQuery::ReturnCode SqlQuery::ParseSimpleterm(Cursor& in, int32_t* node, Token& token) {
  const Cursor start = in;
  ReadToken(in, token);
  if (token.kind == TokenKind::kString) {
    int32_t string = NO_STRING;
    if (auto failure = GetString(token, &string)) return failure;
    *node = AllocateNode(eStringNode);
    SqlNode* literal = ToNode(*node);
    if (!literal) return eOutOfMemory;
    literal->position = string;
    literal->dataType = eDataString;
    return eSuccess;
  }

  bool negative = false;
  // ParseNeg() has already taken a first sign, so this is a second one: `- -5` becomes -5 here and
  // 5 there.
  if (IsSymbol(token, u"+") || IsSymbol(token, u"-")) {
    negative = token.text == u"-";
    ReadToken(in, token);
  }
  if (token.kind == TokenKind::kNumber) {
    String text = token.text;
    // ReadToken() also lets D mark the exponent, and it is turned into e for ParseDouble():
    // `1.5D3` becomes 1.5e3, which is 1500.
    for (char16_t& c : text) {
      if (c == u'd' || c == u'D') c = u'e';
    }
    if (const auto value = ParseDouble(text)) {
      *node = AllocateNode(eNumberNode);
      SqlNode* literal = ToNode(*node);
      if (!literal) return eOutOfMemory;
      literal->literal = negative ? -*value : *value;
      literal->dataType = eDataNumeric;
      return eSuccess;
    }
  }
  in = start;
  // A column called DATE fails in this call for want of a string after it, and ParseTerm() then
  // goes on to read it as a column.
  return GetDate(in, token, node);
}

SqlQuery::ReturnCode SqlQuery::GetDate(Cursor& in, Token& token, int32_t* node) {
  ReadToken(in, token);
  // The three words are treated alike; only the text of the string is handed on to be parsed.
  if (!IsWord(token, u"DATE") && !IsWord(token, u"TIME") && !IsWord(token, u"TIMESTAMP")) {
    return eSyntaxError;
  }
  ReadToken(in, token);
  if (token.kind != TokenKind::kString) return eSyntaxError;
  const auto parsed = DatetimeFormat::DateStringToVariantDate(token.text);
  if (!parsed) return eSyntaxError;
  *node = AllocateNode(eDateNode);
  SqlNode* literal = ToNode(*node);
  if (!literal) return eOutOfMemory;
  literal->dataType = eDataDatetime;
  literal->literal = parsed->date;
  if (parsed->hasOffset) {
    // A time with an offset is kept twice: the date in `literal`, and an object that also carries
    // the offset in `literalObject`, marked by `isObject`.
    ITimestampOffsetPtr timestamp = MakeTimestampOffset(parsed->date, parsed->offsetMinutes);
    if (!timestamp) return eSyntaxError;
    literal->literalObject = IUnknownPtr(timestamp.Get());
    literal->isObject = true;
  }
  return eSuccess;
}

SqlQuery::ReturnCode SqlQuery::ParseFunction(Cursor& in, int32_t* node, Token& token) {
  // A call node keeps the position of its word in one of these lists as `part`, so a change in
  // their order changes the stored value.
  static constexpr const char16_t* kParts[] = {u"YEAR",          u"MONTH",          u"DAY",
                                               u"HOUR",          u"MINUTE",         u"SECOND",
                                               u"TIMEZONE_HOUR", u"TIMEZONE_MINUTE"};
  static constexpr const char16_t* kTrimModes[] = {u"BOTH", u"LEADING", u"TRAILING"};
  static constexpr struct {
    const char16_t* word;
    DataType type;
  } kCastTargets[] = {
      {u"NUMERIC", eDataNumeric}, {u"CHARACTER", eDataString}, {u"DATE", eDataDatetime}};

  ReadToken(in, token);
  if (token.kind != TokenKind::kIdentifier) return eSyntaxError;
  const auto row = std::find_if(FunctionDefs.begin(), FunctionDefs.end(), [&](const auto& entry) {
    return EqualsNoCase(token.text, entry.name);
  });
  if (row == FunctionDefs.end()) return eSyntaxError;
  const auto wordIndex = [&](const auto& words) {
    ReadToken(in, token);
    for (size_t i = 0; i < std::size(words); ++i) {
      if (IsWord(token, words[i])) return static_cast<int32_t>(i);
    }
    return -1;
  };

  const Cursor afterName = in;
  ReadToken(in, token);
  const bool opened = IsSymbol(token, u"(");
  // Only functions without arguments may drop the parentheses. `CURRENT_DATE` and `CURRENT_DATE()`
  // both pass, and for the first the token just read is put back.
  if (!opened) {
    if (row->argumentCount != 0) return eSyntaxError;
    in = afterName;
  }
  // The call is built in a local and moved into its node at the end, because parsing the arguments
  // allocates nodes and may move those already there.
  SqlNode call{.kind = eFunctionNode,
               .dataType = row->result,
               .op = static_cast<int32_t>(row - FunctionDefs.begin())};
  // EXTRACT and TRIM have a word before their first argument, as in `EXTRACT(YEAR FROM d)` and
  // `TRIM(BOTH 'x' FROM name)`. The FROM of EXTRACT is read here, as it comes before the only
  // argument; that of TRIM parts two arguments and is left to the loop.
  if (row->id == qeltSQL_EXTRACT) {
    call.part = wordIndex(kParts);
    if (call.part < 0) return eSyntaxError;
    ReadToken(in, token);
    if (!IsKeywordToken(token, u"FROM")) return eSyntaxError;
  } else if (row->id == qeltSQL_TRIM) {
    call.part = wordIndex(kTrimModes);
    if (call.part < 0) return eSyntaxError;
  }
  for (int32_t i = 0; i < row->argumentCount; ++i) {
    if (i > 0) {
      ReadToken(in, token);
      // The keyword at i - 1 belongs before argument i, so `SUBSTRING(name FROM 2 FOR 3)` and
      // `SUBSTRING(name, 2, 3)` yield the same arguments.
      const char16_t* keyword = row->keywords[i - 1];
      if (!IsSymbol(token, u",") && !(keyword && IsKeywordToken(token, keyword))) {
        return eSyntaxError;
      }
    }
    if (auto failure = ParseExpression(in, &call.arguments[i], token)) return failure;
  }
  if (row->id == qeltSQL_CAST) {
    // The target of CAST is a word and not an expression, so it is read after the loop.
    ReadToken(in, token);
    if (!IsKeywordToken(token, u"AS") && !IsSymbol(token, u",")) return eSyntaxError;
    ReadToken(in, token);
    const auto target = std::find_if(std::begin(kCastTargets), std::end(kCastTargets),
                                     [&](const auto& entry) { return IsWord(token, entry.word); });
    if (target == std::end(kCastTargets)) return eSyntaxError;
    call.part = static_cast<int32_t>(target - std::begin(kCastTargets));
    call.dataType = target->type;
  }
  if (opened) {
    ReadToken(in, token);
    if (!IsSymbol(token, u")")) return eSyntaxError;
  }
  if (call.dataType == eDataString) {
    try {
      // Each call with a text result gets a slot of its own; the size before the push is the index
      // of that slot.
      call.resultSlot = static_cast<int32_t>(functionResults_.size());
      functionResults_.emplace_back();
    } catch (const std::bad_alloc&) {
      return eOutOfMemory;
    }
  }
  *node = AllocateNode(eFunctionNode);
  if (*node == NO_SQLNODE) return eOutOfMemory;
  *ToNode(*node) = std::move(call);
  return eSuccess;
}

// In a column node `left` and `right` are indices of texts in the pool, not of nodes, and `left`
// is NO_STRING when there is no qualifier.
SqlQuery::ReturnCode SqlQuery::ParseColumn(Cursor& in, int32_t* node, Token& token) {
  ReadToken(in, token);
  if (token.kind != TokenKind::kIdentifier) return eSyntaxError;
  int32_t first = NO_STRING;
  if (auto failure = GetIdentifier(token, &first)) return failure;
  int32_t qualifier = NO_STRING;
  int32_t name = first;
  const Cursor before = in;
  ReadToken(in, token);
  // The point is a token of its own after a quoted name or white space, as in `"Orders"."Total"`.
  // An unquoted `Orders.Total` arrives as one identifier and is stored whole as the name.
  if (IsSymbol(token, u".")) {
    ReadToken(in, token);
    if (token.kind != TokenKind::kIdentifier) return eSyntaxError;
    qualifier = first;
    if (auto failure = GetIdentifier(token, &name)) return failure;
  } else {
    in = before;
  }
  *node = AllocateNode(eColumnNode);
  SqlNode* column = ToNode(*node);
  if (!column) return eOutOfMemory;
  column->left = qualifier;
  column->right = name;
  return eSuccess;
}

// The text is copied into the pool, because the next ReadToken() overwrites the token.
SqlQuery::ReturnCode SqlQuery::GetIdentifier(const Token& token, int32_t* string) {
  *string = AllocateString(token.text);
  return *string == NO_STRING ? eOutOfMemory : eSuccess;
}

// Literals share the pool with names. An empty literal still gets a valid index, since its closing
// zero takes up one character.
SqlQuery::ReturnCode SqlQuery::GetString(const Token& token, int32_t* string) {
  return GetIdentifier(token, string);
}

}  // namespace morvath
