#pragma once

namespace morvath {

class FdbClass;

/// Inside a transaction that is still open, the edits of a class's subtypes, defaults, domains,
/// rules and contingent values are stored at once, yet the transaction may still be rolled back.
/// This keeps, until it ends, what the class holds of them now: the catalog definition, the subtype
/// field and the fields' own defaults and domains are put back with a rollback, and what was read
/// of subtypes, defaults, rules and contingent values is read again from storage when next needed.
/// Outside a transaction it keeps nothing.
void KeepRulesUntilRollback(FdbClass& table);

}  // namespace morvath
