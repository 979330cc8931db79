#pragma once

#include <sys/types.h>

#include <functional>

namespace morvath {

/// Runs a function in a forked copy of this process:
///
///     ChildProcess holder([&](ChildProcess::Parent& parent) {
///       FileIO file(path);
///       if (file.Create()) parent.Pause();
///     });
///     ASSERT_TRUE(holder.WaitUntilPaused());
///     ...
///     holder.Kill();
///
/// The child ends without running destructors outside the function. One still alive at the end of
/// the scope is killed.
class ChildProcess {
 public:
  /// The child's side.
  class Parent {
   public:
    explicit Parent(int socket) : socket_(socket) {}

    /// Tells the parent that this point was reached, and waits for its `Resume` or `Join`.
    void Pause() const;

   private:
    int socket_;
  };

  explicit ChildProcess(const std::function<void(Parent&)>& body);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Kill(); }

  /// False when the child ended instead.
  bool WaitUntilPaused() const;
  void Resume() const;

  /// Lets the child run to its end. True unless it crashed, threw or failed an expectation.
  bool Join();

  /// Ends the child as a crash would, and waits until it is gone.
  void Kill();

  pid_t Id() const { return id_; }

 private:
  bool Reap();

  pid_t id_ = 0;
  int socket_ = -1;
};

/// Runs `body` in a child and answers as `Join` does.
bool RunInChildProcess(const std::function<void()>& body);

}  // namespace morvath
