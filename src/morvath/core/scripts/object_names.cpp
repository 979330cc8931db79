/*
 * Finds the tables, sequences and edit classes that a script names, and gathers or renames them
 * without running the script. FindNames turns the text into spans for one keyword. The gathering
 * functions put those spans into sets; the renaming ones go through Rename, which asks a callback
 * for each new name. Renaming works on a copy of the script, which replaces the caller's text
 * after the last pass has succeeded. The workspace's own interfaces parse and qualify the names of
 * edit classes.
 */
#include "morvath/core/scripts/object_names.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "morvath/core/scripts/table_name_scanner.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"

namespace morvath::TamzoKivUtils {
namespace {

constexpr TextView kAttributes = u"attributes";

enum class Keyword { kTableById, kTableByName, kTableByRelationship, kSequence, kClassName };

// Gathering and renaming both loop over this list, so they cover the same table calls.
constexpr Keyword kTableKeywords[] = {Keyword::kTableById, Keyword::kTableByName,
                                      Keyword::kTableByRelationship};

TextView WordOf(Keyword keyword) {
  switch (keyword) {
    case Keyword::kTableById:
      return kFeatureSetByID;
    case Keyword::kTableByName:
      return kFeatureSetByName;
    case Keyword::kTableByRelationship:
      return kFeatureSetByRelationshipClass;
    case Keyword::kSequence:
      return kNextSequenceValue;
    case Keyword::kClassName:
      return kClassNameKey;
  }
  return {};
}

bool IsQuote(char16_t unit) { return unit == u'\'' || unit == u'"'; }

/// The position behind `expected`, when that comes next; else -1.
int32_t Pass(const BlankSkipper& text, int32_t start, char16_t expected) {
  const int32_t next = text.Skip(start);
  return next >= 0 && text.Text()[next] == expected ? next + 1 : -1;
}

/// The opening quote of a quoted value that comes next; else -1.
int32_t QuoteAt(const BlankSkipper& text, int32_t start) {
  const int32_t next = text.Skip(start);
  return next >= 0 && IsQuote(text.Text()[next]) ? next : -1;
}

/// Behind a dictionary key whose closing quote comes next: where its value starts, past the ":".
int32_t KeyValueStart(const BlankSkipper& text, int32_t behindKey) {
  // The word may end short of the key's quote, as in "ClassNames"; no quote comes next then, and
  // the match is dropped.
  const int32_t closing = QuoteAt(text, behindKey);
  return closing < 0 ? -1 : Pass(text, closing + 1, u':');
}

/// The opening quote of the name that the keyword ending at `behind` introduces; else -1.
int32_t NameQuote(const BlankSkipper& text, int32_t behind, Keyword keyword) {
  // A second argument that is a variable or an expression gives no name to read, as in
  // `FeatureSetByName($datastore, layer)`; the call is then passed over.
  const auto quoted = [&](int32_t at) { return at >= 0 && IsQuote(text.Text()[at]) ? at : -1; };
  switch (keyword) {
    case Keyword::kTableById:
    case Keyword::kTableByName:
      return quoted(FindSecondArgument(text, behind, kDatastore).second);
    case Keyword::kTableByRelationship:
      // The empty expectation accepts whatever stands before the first comma.
      return quoted(FindSecondArgument(text, behind, {}).second);
    case Keyword::kSequence:
      return QuoteAt(text, Pass(text, behind, u'('));
    case Keyword::kClassName:
      // In `"ClassName": "Pole"` the keyword ends at the key's closing quote. KeyValueStart passes
      // that quote and the colon, and the result is the quote that opens "Pole".
      return QuoteAt(text, KeyValueStart(text, behind));
  }
  return -1;
}

/// The span of an "attributes" dictionary of an edit, from the key to its "}" (npos: to the end).
struct Block {
  size_t open;
  size_t close;
};

/// The first "attributes" opens a block wherever it stands; a later one only as the key of a
/// dictionary.
std::vector<Block> AttributeBlocks(const BlankSkipper& skipper) {
  const TextView text = skipper.Text();
  std::vector<Block> blocks;
  size_t open = text.find(kAttributes);
  if (open == text.npos) return blocks;
  blocks.push_back({open, text.find(u'}', open)});
  // An unclosed block reaches to the end of the text, so no other block can follow it.
  while (blocks.back().close != text.npos) {
    // Each search starts behind the end of the block before, so the blocks ascend and don't
    // overlap. FindNames relies on that order.
    for (open = text.find(kAttributes, blocks.back().close + 1); open != text.npos;
         open = text.find(kAttributes, open + 1)) {
      const int32_t value = KeyValueStart(skipper, static_cast<int32_t>(open + kAttributes.size()));
      const int32_t brace = skipper.Skip(value);
      // A later "attributes" in plain text or as a variable lacks the quote, the colon or the "{"
      // behind it and opens nothing.
      if (brace >= 0 && text[brace] == u'{') {
        blocks.push_back({open, text.find(u'}', brace)});
        break;
      }
    }
    if (open == text.npos) break;
  }
  return blocks;
}

struct Span {
  int32_t start;
  int32_t length;
};

/// The names that a keyword introduces, in the order of the text. The "ClassName" keys of the
/// edits' "attributes" are field names, and the placeholders under "ClassName" are no classes.
std::vector<Span> FindNames(TextView text, Keyword keyword) {
  const TextView word = WordOf(keyword);
  const bool isClass = keyword == Keyword::kClassName;
  const BlankSkipper skipper(text);
  // Blocks concern class names alone; for the other keywords the empty list turns the check in the
  // loop off.
  const std::vector<Block> blocks = isClass ? AttributeBlocks(skipper) : std::vector<Block>{};
  // Matches and blocks both ascend, so this index moves forward only and the blocks are walked
  // once.
  size_t block = 0;
  std::vector<Span> names;
  for (int32_t at = 0; (at = FindNoCase(text, word, at)) >= 0;) {
    const int32_t behind = at + static_cast<int32_t>(word.size());
    while (block < blocks.size() && blocks[block].close < static_cast<size_t>(behind)) ++block;
    // The match lies inside a block, so the search resumes behind its "}", or ends if the block
    // has none.
    if (block < blocks.size() && blocks[block].open <= static_cast<size_t>(behind)) {
      if (blocks[block].close == text.npos) break;
      at = static_cast<int32_t>(blocks[block].close) + 1;
      continue;
    }
    // Set before the checks below, so that a `continue` resumes behind this keyword and cannot
    // find it again.
    at = behind;
    const int32_t quote = NameQuote(skipper, behind, keyword);
    if (quote < 0) continue;
    const int32_t closingQuote = skipper.Find(text[quote], quote + 1);
    const size_t closing = closingQuote < 0 ? text.npos : closingQuote;
    const bool isTable = !isClass && keyword != Keyword::kSequence;
    // A table name without a closing quote runs to the end of the text. A sequence or class name
    // without one ends the scan, and the names found before it are kept.
    if (closing == text.npos && !isTable) break;
    // With the opening quote at 10 and the closing one at 16, the name starts at 11 and is 5 units
    // long.
    const Span name{quote + 1, static_cast<int32_t>(std::min(closing, text.size())) - quote - 1};
    if (isClass && IsTableNameSentinalValue(String(text.substr(name.start, name.length)))) continue;
    names.push_back(name);
    // Resumes at the closing quote, so that a keyword inside a name is not taken for another call.
    at = name.start + name.length;
  }
  return names;
}

String NameAt(TextView text, const Span& span) {
  return String(text.substr(span.start, span.length));
}

/// Gives a name's replacement; an empty text leaves it as it is.
using Renaming = std::function<HRESULT(const String& name, String& renamed)>;

/// Renames the names of one keyword; `text` changes only when every renaming succeeds.
HRESULT Rename(String& text, Keyword keyword, const Renaming& rename, bool& changed) {
  String renamedText;
  size_t copied = 0;
  bool renamedAny = false;
  // The spans are positions in `text` as it was, so the new text is built aside and moved in after
  // the loop.
  for (const Span& span : FindNames(text, keyword)) {
    const String name = NameAt(text, span);
    String renamed;
    RETURN_IF_FAILED(rename(name, renamed));
    // `copied` stays where it is, so a name that is kept goes over with the stretch copied next.
    if (renamed.empty() || renamed == name) continue;
    renamedText.append(text, copied, span.start - copied).append(renamed);
    copied = span.start + span.length;
    renamedAny = true;
  }
  if (!renamedAny) return S_OK;
  changed = true;
  renamedText.append(text, copied);
  text = std::move(renamedText);
  return S_OK;
}

/// The value of the first entry, in key order, whose key is either name without regard to case.
struct NameParts {
  BString database;
  BString owner;
  BString table;
};

HRESULT ParseTableName(IWorkspace* workspace, TextView name, NameParts& parts) {
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax) return E_NOINTERFACE;
  return syntax->ParseTableName(name, &parts.database, &parts.owner, &parts.table);
}

HRESULT FullyQualifiedName(IWorkspace* workspace, TextView name, BString& qualified) {
  const IWorkspaceSchemaImplPtr schema(workspace);
  if (!schema) return E_NOINTERFACE;
  return schema->GetFullyQualifiedName(name, &qualified);
}

// Without a parser the answer is the name itself, so a lookup by both forms compares the same text
// twice.
HRESULT UnqualifiedName(IDatasetNameParser* parser, TextView name, String& unqualified) {
  unqualified = name;
  if (!parser) return S_OK;
  BString answer;
  RETURN_IF_FAILED(parser->GetUnqualifiedName(name, &answer));
  unqualified = answer.View();
  return S_OK;
}

}  // namespace

// The caret is part of the name: "^un_association" counts, "UN_Association" does not. FindNames
// leaves these out under "ClassName", so they are neither qualified nor renamed there.
bool IsTableNameSentinalValue(String name) {
  return CompareNoCase(name, u"^UN_Association") == 0 ||
         CompareNoCase(name, u"^UN_SubNetwork") == 0;
}

// Both results are handed over together at the end and then belong to the caller. A failure on the
// way leaves them null, so there is never one without the other.
HRESULT QualifyClassName(TextView name, IWorkspace* workspace, BSTR* qualified, BSTR* tablePart) {
  if (!qualified || !tablePart) return E_POINTER;
  *qualified = *tablePart = nullptr;
  if (!workspace) return E_INVALIDARG;

  BString qualifiedName;
  BString table;
  // The name's own qualifier is taken off first, and the schema then qualifies the bare table name
  // in its own way.
  if (KivCoreUtil::IsSqliteKIVWorkspace(workspace)) {
    IDatasetNameParserPtr parser;
    RETURN_IF_FAILED(CreateObject(kServerNameParserClass, &parser));
    RETURN_IF_FAILED(parser->GetUnqualifiedName(name, &table));
    RETURN_IF_FAILED(FullyQualifiedName(workspace, table, qualifiedName));
  } else {
    NameParts parts;
    RETURN_IF_FAILED(ParseTableName(workspace, name, parts));
    table = parts.table;
    // Outside an enterprise workspace the table part is the whole name. Inside one, a name with an
    // owner stays as written, and a name without an owner is completed by the schema.
    if (!KivCoreUtil::IsEnterpriseWorkspace(workspace)) {
      qualifiedName = table;
    } else if (!parts.owner.empty()) {
      qualifiedName = name;
    } else {
      RETURN_IF_FAILED(FullyQualifiedName(workspace, name, qualifiedName));
    }
  }
  *qualified = qualifiedName.Detach();
  *tablePart = table.Detach();
  return S_OK;
}

HRESULT GetSequenceInfoFromExpression(TextView script, NameSet& sequences) {
  for (const Span& span : FindNames(script, Keyword::kSequence)) {
    sequences.insert(NameAt(script, span));
  }
  return S_OK;
}

// Names in table calls are added as written, those of edit classes in their qualified form. A null
// workspace therefore fails only for a script that has an edit class to qualify, and the names
// added up to then stay in the sets.
HRESULT GetObjectInfoFromExpression(IWorkspace* workspace, TextView script, NameSet& classes,
                                    NameSet& sequences) {
  for (const Keyword keyword : kTableKeywords) {
    for (const Span& span : FindNames(script, keyword)) classes.insert(NameAt(script, span));
  }
  RETURN_IF_FAILED(GetSequenceInfoFromExpression(script, sequences));
  for (const Span& span : FindNames(script, Keyword::kClassName)) {
    BString qualified;
    BString table;
    RETURN_IF_FAILED(QualifyClassName(NameAt(script, span), workspace, &qualified, &table));
    classes.insert(String(qualified.View()));
  }
  return S_OK;
}

// The first key in map order that equals either name wins. With the keys "pole" and "sde.pole", a
// search for "sde.pole" or "pole" gives the value of "pole", although the other key matches the
// longer name.
String FindClassName(const NameMap& classNames, TextView name, TextView otherName) {
  for (const auto& [key, value] : classNames) {
    if (CompareNoCase(key, name) == 0 || CompareNoCase(key, otherName) == 0) return value;
  }
  return {};
}

HRESULT ReplaceFeatureSetSequenceTableNames(IWorkspace* workspace, String& script,
                                            const NameMap& classNames,
                                            const NameMap& sequenceNames) {
  // Without the parser, a table name is compared only as it is written.
  const auto parser = CreateObject<IDatasetNameParser>(kServerNameParserClass);

  String text = script;
  bool changed = false;
  // A name without an entry is an error here rather than an empty answer, which Rename would take
  // as leave to keep the old name.
  const Renaming renameTable = [&](const String& name, String& renamed) {
    String unqualified;
    RETURN_IF_FAILED(UnqualifiedName(parser, name, unqualified));
    renamed = FindClassName(classNames, name, unqualified);
    return renamed.empty() ? kErrorRuleReferenceNotFound : S_OK;
  };
  // Each pass searches the text that the pass before has left, since earlier renamings may have
  // moved the positions.
  for (const Keyword keyword : kTableKeywords) {
    RETURN_IF_FAILED(Rename(text, keyword, renameTable, changed));
  }
  RETURN_IF_FAILED(Rename(
      text, Keyword::kSequence,
      [&](const String& name, String& renamed) {
        const auto found = sequenceNames.find(name);
        if (found != sequenceNames.end()) renamed = found->second;
        return renamed.empty() ? kErrorSequenceNotFound : S_OK;
      },
      changed));
  RETURN_IF_FAILED(Rename(
      text, Keyword::kClassName,
      [&](const String& name, String& renamed) {
        BString qualified;
        BString table;
        RETURN_IF_FAILED(QualifyClassName(name, workspace, &qualified, &table));
        // The map may hold the class under its qualified name or its bare table name; both are
        // tried.
        renamed = FindClassName(classNames, qualified, table);
        return renamed.empty() ? kErrorRuleReferenceNotFound : S_OK;
      },
      changed));
  // Reached only when all passes succeeded. New names that equal the old ones leave `changed`
  // false and the script untouched.
  if (changed) script = std::move(text);
  return S_OK;
}

HRESULT ReplaceClassNameAsQualified(IWorkspace* workspace, String& script, bool& changed) {
  GUID factory{};
  KivCoreUtil::GetWorkspaceFactoryCLSID(workspace, &factory);
  const bool isFileWorkspace = factory == kFileKIVWorkspaceFactoryClass;

  String text = script;
  // A flag of its own tells whether this call renamed anything, as `changed` may already be true
  // from the caller's earlier work.
  bool rewritten = false;
  RETURN_IF_FAILED(Rename(
      text, Keyword::kClassName,
      [&](const String& name, String& renamed) {
        NameParts parts;
        RETURN_IF_FAILED(ParseTableName(workspace, name, parts));
        // A file workspace gets the bare table name. Elsewhere a name with an owner leaves
        // `renamed` empty and so stays as it is, and one without an owner is qualified by the
        // schema.
        if (isFileWorkspace) {
          renamed = parts.table.View();
        } else if (parts.owner.empty()) {
          BString qualified;
          RETURN_IF_FAILED(FullyQualifiedName(workspace, name, qualified));
          renamed = qualified.View();
        }
        return S_OK;
      },
      rewritten));
  if (!rewritten) return S_OK;
  script = std::move(text);
  changed = true;
  return S_OK;
}

}  // namespace morvath::TamzoKivUtils
