#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_hold.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/pending_changes.h"

namespace morvath {

class FdbClass;

/// Spans a write of a class that pools its rows and that a listener, a rule or an event may still
/// refuse after a search has flushed what waits: the search writes the rows being written, so that
/// it finds them where they are going, and with them the rows of earlier stores that waited. When
/// the write is then refused, storage, the pending lists and the rows they hold go back to what
/// they were before it: the rows that waited wait again, as their stores left them, and what the
/// refused write queued is dropped.
///
/// Nothing is done unless a flush runs within the span: the first one begins a step of the
/// workspace's transaction (or, outside one, a step of the workspace's own, which takes back
/// nothing written before it), and each class that it flushes keeps the rows of its lists as they
/// were. A row queued within the span, by a listener's store or the write's cascade, is held as it
/// was queued, with what it held before the store: when the step is taken back, every class of the
/// workspace puts off its lists what was queued within the span, noted by a flush or not, and such
/// a row says again what it said before its store, but for the write's own rows, which go back to
/// what the write found. Without a step nothing was written, and what was queued stays queued.
/// Spans of a thread nest,
/// a listener's write within another's: a flush is noted by every open span over the workspace of
/// the class it writes, each of which begins its own step, the outer ones first, so that an inner
/// refusal takes back its own write alone, and an outer one takes back the inner writes too.
class RefusableWrite {
 public:
  /// `own`, a row or a set of rows that the caller keeps while the span is open, is what the write
  /// itself writes.
  explicit RefusableWrite(FdbClass& table, IUnknown* own = nullptr);
  /// Spans work over `workspace` that may fail part way, within a step or a savepoint of its
  /// transaction that its owner keeps or takes back itself; `steps` are the workspace's. `End`,
  /// once the step has ended, puts back the lists of every class and the rows stored within the
  /// span as for a refused write, and keeps no step.
  RefusableWrite(IUnknown* workspace, ITransactionRollbackImpl* steps);
  RefusableWrite(const RefusableWrite&) = delete;
  RefusableWrite& operator=(const RefusableWrite&) = delete;
  /// Keeps what was written, as `End` with success does.
  ~RefusableWrite();

  /// Whether a flush within the span has written, which a failure would take back.
  bool HasWritten() const { return step_ != nullptr; }
  /// Whether no span began on this thread within this one that is still open.
  bool IsInnermost() const;

  /// Runs `write`, which queues the write's own rows: they are left to the write, and the span
  /// holds them only as a flush finds them. What else is queued meanwhile, as by a listener of a
  /// flush that the write makes, is held as anything queued within the span.
  template <class Write>
  HRESULT WritingOwn(Write write) {
    const bool before = std::exchange(writingOwn_, true);
    const HRESULT written = write();
    writingOwn_ = before;
    return written;
  }

  /// Ends the span with the write's `result`, which it answers; a failure takes everything back.
  /// A failure to keep the step is answered in place of a success.
  HRESULT End(HRESULT result);

  /// Before a flush of `table` writes its lists: when a span of the thread is open over the same
  /// workspace, begins its step and notes the rows that the lists hold. Fails when the step can't
  /// be begun, and then nothing is written. S_FALSE when the innermost span over the class could
  /// begin no step, as within work of the storage module's own begun after it: the flush stands
  /// whatever becomes of that span's write, and `ForgetWrittenWithoutStep` follows it.
  static HRESULT BeforeFlush(FdbClass& table);
  /// Before `table` inserts a new row at once, for its id or through an insert cursor, while a span
  /// may be open on this thread: begins the steps of the spans open over the class's workspace, so
  /// that the insert goes with their writes, and a refusal takes it back out of storage, as any
  /// rollback of the workspace that reaches it does, and tells the row, and the object that a
  /// fetch handed out of it. Inline, as every row that an insert cursor writes asks it, which
  /// costs it one look when no span is open.
  static HRESULT BeforeInsertAtOnce(FdbClass& table) {
    RefusableWrite* const span = onThread_.open;
    return span ? span->BeginStepsForInsert(table) : S_OK;
  }
  /// Before `table` queues `row` while a span is open on this thread (`OpenEpoch` is not 0): each
  /// span open over the class's workspace, hidden by `Apart` or not, notes the class and holds the
  /// row at its first queue within the span, unless it is a deletion. Fails, and nothing is
  /// queued, when the row can't be held.
  static HRESULT BeforeQueue(FdbClass& table, IRow* row, bool deletion);
  /// The span open on this thread, told apart from every earlier one; 0 when none is open. The
  /// pending lists note where the rows queued within it begin, and storage marks with it the work
  /// of its own that begins, within which the spans open before that work begin no step.
  static uint64_t OpenEpoch();

  /// Whether a flush of `table` made now would write what a span open on this thread is writing,
  /// or would be taken back by its refusal: the span writes the class, which has rows waiting or
  /// some of whose rows the span noted; or it has begun its step over the class's workspace, and
  /// the class has rows waiting or the span noted some of its rows; or it has not, and the class
  /// has rows queued within it, which a flush made now would keep.
  static bool WouldTakeBackWritesOf(FdbClass& table);

  /// Whether a span open on this thread writes a class of `workspace`.
  static bool IsOpenOver(IUnknown* workspace);
  /// Begins the step of each span open on this thread over `workspace` that has not begun its own,
  /// the outermost first, as a flush would: what is begun within them then ends with them. Inline,
  /// as every row that a cursor writes asks it, which costs it one look when no span is open.
  static HRESULT BeginStepsOver(IUnknown* workspace) {
    RefusableWrite* const span = onThread_.open;
    return span ? span->BeginStepsFromOutermost(workspace) : S_OK;
  }

  /// Before an update cursor of `table` writes `row`, the object that its caller gave it, while a
  /// span may be open on this thread: begins the steps as `BeginStepsOver` does, and has each span
  /// that began its step over the class's workspace hold the row, when its store waits and the span
  /// holds it not yet, as it is before the write. A refusal takes the write back as it takes back a
  /// store within the span: the row says again what its waiting store left, which is still to be
  /// written, and not what the cursor wrote. Of a class that pools no rows, which no class holds,
  /// or an object that the class does not pool, each such span notes the row instead, and the
  /// caller's row that the basic write of one row writes through the cursor: a refusal has them say
  /// what storage then holds, as a pooled row is read again, but for the changes that they were not
  /// told storage has, which they keep. Fails, and nothing is written, when the row can't be held.
  /// Inline, as every row that a cursor writes asks it, which costs it one look when no span is
  /// open.
  static HRESULT BeforeCursorWrite(FdbClass* table, IUnknown* workspace, IRow& row) {
    RefusableWrite* const span = onThread_.open;
    return span ? span->BeginStepsAndHold(table, workspace, row) : S_OK;
  }
  /// Before an update cursor of `table` deletes the row `id`: as `BeforeCursorWrite`, with the
  /// object that the class pools for the row, if any, whose deletion the cursor tells it. A refusal
  /// takes the deletion back, and that object says again what its waiting store left, which is
  /// still to be written. Inline, as every row that a cursor deletes asks it.
  static HRESULT BeforeCursorDeletion(FdbClass* table, IUnknown* workspace, int64_t id) {
    RefusableWrite* const span = onThread_.open;
    return span ? span->BeginStepsAndHoldPooled(table, workspace, id) : S_OK;
  }

  /// Before `table`, which pools no rows, writes `rows` at once as a set, while a span may be open
  /// on this thread: as `BeforeCursorWrite` notes a row of such a class.
  static void BeforeSetWrittenAtOnce(FdbClass& table, std::span<IRow* const> rows) {
    if (RefusableWrite* const span = onThread_.open) [[unlikely]]
      for (IRow* row : rows) span->NoteWrittenAtOnce(&table, row);
  }

  /// After a flush of `table` made apart from the spans open on this thread: the rows that it
  /// wrote of those queued within them stand with it, and the spans that noted no flush of the
  /// class no longer hold them.
  static void ForgetWrittenApart(FdbClass& table);
  /// After a flush of `table` that the innermost span over it could begin no step for: the same
  /// for that span and those around it, up to the first that began its step, which lets go of them
  /// for the spans around it as it keeps its step.
  static void ForgetWrittenWithoutStep(FdbClass& table);

  /// The innermost span open on a thread, and the number of the last one opened. `queuing` is the
  /// innermost too while `Apart` hides it from `open`.
  struct OpenSpans {
    RefusableWrite* open = nullptr;
    RefusableWrite* queuing = nullptr;
    uint64_t epoch = 0;
    uint64_t last = 0;
  };

  /// Hides the spans open on this thread while it lives: what is written meanwhile, a flush that
  /// the caller asked for, is no part of theirs. A row queued meanwhile still counts as queued
  /// within them, so that the lists keep where the rows queued within each span begin.
  class Apart {
   public:
    Apart();
    Apart(const Apart&) = delete;
    Apart& operator=(const Apart&) = delete;
    ~Apart();

   private:
    RefusableWrite* open_;
  };

 private:
  /// What flushes found on the lists of one class, and the rows it queued within the span. Each
  /// entry noted tells the span innermost when it was noted: an inner span that takes back its
  /// flushes has put back what they wrote, and the spans around it forget what they noted of them.
  struct Flushed {
    IUnknownPtr holder;  ///< keeps the class while it is needed
    FdbClass* table = nullptr;
    /// Whether a flush noted the lists, and `waiting` holds them; otherwise the class only queued
    /// rows within the span, and its lists were not written since it began.
    bool noted = false;
    /// The rows queued before the span, list by list, in their order, which go back on the lists.
    std::array<std::vector<IRowPtr>, 3> waiting;
    /// The rows queued within the span that the flushes wrote, list by list, which are dropped.
    struct Queued {
      IRowPtr row;
      uint64_t within = 0;
    };
    std::array<std::vector<Queued>, 3> queued;
    /// Every row found, once, with its values and marks as they were before the flush wrote them,
    /// or as the row was first queued within the span. `stored` tells the span innermost when the
    /// row was first queued within this one (0 for never), whose store a refusal takes back.
    struct Held {
      IRowPtr row;
      HeldRow values;
      uint64_t within = 0;
      uint64_t stored = 0;
    };
    std::vector<Held> held;
    /// The rows found, each with its place in `held`, or kNotHeld for one that can't be held.
    static constexpr size_t kNotHeld = SIZE_MAX;
    std::unordered_map<IRow*, size_t> seen;
    /// The rows that queuing had put into the pool, each once with the row the pool held before.
    std::vector<std::pair<IRowPtr, IRowPtr>> pooled;
    std::vector<uint64_t> pooledWithin;
    std::unordered_set<IRow*> seenPooled;
    /// The objects that the deletions on the lists had told that they are deleted, other objects of
    /// the deleted rows' ids, each once, which a flush writes with the deletions.
    struct Told {
      PendingChanges::OtherObjectDeleted told;
      uint64_t within = 0;
    };
    std::vector<Told> toldDeleted;
    std::unordered_set<IRow*> seenTold;
    /// The rows on the deleted lists, as the step is taken back, that the class made at once and
    /// had not yet forgotten: one that the rollback tells it is in no storage stays deleted.
    std::unordered_set<IRow*> deletedMadeAtOnce;
    /// The rows that the class, pooling none, wrote at once within the step, each once, which a
    /// refusal has say what storage holds.
    std::vector<IRowPtr> writtenAtOnce;
    std::unordered_set<IRow*> seenWrittenAtOnce;
  };

  /// Notes the flush of `table` in this span and in those around it, the outermost first;
  /// `innermost` is the span within which the flush runs.
  HRESULT NoteFlush(FdbClass& table, uint64_t innermost);
  HRESULT Note(FdbClass& table, uint64_t innermost);
  /// The entry of `table`, made when the span is over its workspace; null when it is not.
  Flushed* EntryOver(FdbClass& table);
  /// Notes a queue of `row` within the span; `held` is made once for every span that holds it.
  /// `direct` when no span within this one is open.
  HRESULT NoteQueued(FdbClass& table, IRow* row, bool deletion, bool direct, uint64_t innermost,
                     std::optional<HeldRow>& held);
  /// Whether `row` of `table` is one of the write's own rows.
  bool IsOwn(const FdbClass& table, IRow* row) const;
  /// Begins the step unless it has begun; S_FALSE when the workspace has none to begin, or none
  /// now.
  HRESULT BeginStep();
  /// Begins the steps of this span and of those around it over `workspace`.
  HRESULT BeginStepsFromOutermost(IUnknown* workspace);
  /// `BeforeCursorWrite` once a span is open.
  HRESULT BeginStepsAndHold(FdbClass* table, IUnknown* workspace, IRow& row);
  /// `BeforeCursorDeletion` once a span is open.
  HRESULT BeginStepsAndHoldPooled(FdbClass* table, IUnknown* workspace, int64_t id);
  /// Notes `row`, written at once by `table`, which pools no rows, in this span and those around it
  /// that began their steps over the class's workspace.
  void NoteWrittenAtOnce(FdbClass* table, IRow* row);
  /// Before an update cursor of `table`, which pools its rows, writes `row`, whose store does not
  /// wait: notes it as `NoteWrittenAtOnce` does unless it is the object that the pool holds for its
  /// id. S_OK.
  HRESULT NoteUnpooledWrittenAtOnce(FdbClass& table, IRow& row);
  /// Once the step is taken back: has the rows that `entry`'s class wrote at once say what storage
  /// holds.
  static void SayWhatStorageHoldsOfWrittenAtOnce(Flushed& entry);
  /// Whether `held`, a row held within the span, has changes, and none made since the span began:
  /// they are the caller's, which a refusal leaves to it.
  bool HoldsOnlyCallersChanges(const HeldRow& held) const;
  /// `BeforeInsertAtOnce` with this span the innermost open.
  HRESULT BeginStepsForInsert(FdbClass& table);
  bool IsOverWorkspace(IUnknown* workspace);
  /// Notes what the lists of `table` hold; `first` for its first flush within the span.
  HRESULT NoteLists(FdbClass& table, Flushed& entry, bool first, uint64_t innermost) const;
  void TakeBack();
  /// Puts back the lists of one class, and the rows on them; `own` are the write's own rows.
  void TakeBack(Flushed& entry, const std::unordered_set<IUnknown*>& own) const;
  /// Within `TakeBack`, once the lists are put back: what the flushes did to the pool and to the
  /// objects told as they wrote deletions; `made` are the new rows dropped, `lost` the ids of the
  /// deleted rows that storage holds no more, and the rows to ask storage about go into `noted`.
  static void PutBackDeletionsWritten(Flushed& entry, const std::vector<IRowPtr>& made,
                                      const std::unordered_set<int64_t>& lost,
                                      const std::function<bool(IRow*)>& waits,
                                      const std::unordered_set<IRow*>& notedBefore,
                                      std::vector<ObjectPool::DeletedRow>& noted);
  /// Once the lists are put back: has each row that the pool of `table` holds, and that storage
  /// holds no more as the step took back its insert, say that it is deleted, as a new row dropped
  /// unwritten does, so that its next store is refused. `own` are the write's own rows.
  static void TellHeldRowsInNoStorage(FdbClass& table, const std::unordered_set<IUnknown*>& own);
  /// Before the step is taken back: notes which rows on the class's deleted lists it made at once.
  static void NoteDeletedMadeAtOnce(Flushed& entry);
  /// The write's own rows, by their identities.
  std::unordered_set<IUnknown*> OwnRows() const;
  /// Once the step is kept, or stands as it could not be taken back: the spans around, up to the
  /// first that began its step, let go of the rows that the flushes noted here wrote.
  void ForgetWrittenAround();
  /// Lets go, in `from` and the spans around it that noted no flush of `table`, of the rows that
  /// waited to be written no more; when `toStep`, only up to the first span that began its step
  /// over the class.
  static void ForgetWritten(RefusableWrite* from, FdbClass& table, bool toStep);
  /// Forgets what was noted of `table` within the span of `epoch`, or within one inside it.
  void ForgetNotedWithin(const FdbClass& table, uint64_t epoch);
  bool IsOver(FdbClass& table);
  /// Whether the lists of `table` hold rows queued within the span of `epoch`.
  static bool QueuedWithin(FdbClass& table, uint64_t epoch);

  /// Those of this thread.
  static thread_local OpenSpans onThread_;

  /// Null when the span does nothing, or spans work whose step its owner keeps or takes back.
  FdbClass* table_ = nullptr;
  OpenSpans* spans_ = nullptr;       ///< those of the thread, once the span does something
  RefusableWrite* outer_ = nullptr;  ///< the span open when this one began
  /// The span open when this one began, hidden by `Apart` or not: rows queued within this one are
  /// queued within it too.
  RefusableWrite* enclosing_ = nullptr;
  IUnknown* own_ = nullptr;  ///< what the write itself writes; not counted
  IUnknownPtr workspace_;    ///< made at the first flush
  uint64_t epoch_ = 0;
  uint64_t outerEpoch_ = 0;  ///< the thread's open epoch when the span began
  /// The generation of changes that the span opened: a row held with no change since was changed
  /// only by the caller before the write.
  uint64_t changesFrom_ = 0;
  ITransactionRollbackImplPtr step_;
  std::vector<Flushed> flushed_;
  bool ended_ = false;
  bool writingOwn_ = false;
};

inline thread_local RefusableWrite::OpenSpans RefusableWrite::onThread_;

}  // namespace morvath
