/*
 * Forks the process and keeps the two sides in step over a socket pair, on which one byte means
 * "go on". Pause sends a byte from the child and blocks until the parent sends one back or shuts
 * down its side; WaitUntilPaused and Resume are the parent's halves of that exchange. Join and
 * Kill both finish in Reap, which leaves socket_ at -1, so that a later call of either does
 * nothing.
 */
#include "support/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace morvath {
namespace {

// Without MSG_NOSIGNAL, a write to a side that has ended would raise SIGPIPE and end the writer.
void Signal(int socket) { ::send(socket, "!", 1, MSG_NOSIGNAL); }

// False when the other side closes first, as recv then returns 0.
bool AwaitSignal(int socket) {
  char signal = 0;
  return TEMP_FAILURE_RETRY(::recv(socket, &signal, 1, 0)) == 1;
}

[[noreturn]] void BeTheChild(const std::function<void(ChildProcess::Parent&)>& body, int socket) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  bool passed = false;
  try {
    ChildProcess::Parent parent(socket);
    body(parent);
    passed = !testing::Test::HasFailure();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "the child process threw: %s\n", error.what());
  }
  std::fflush(nullptr);
  ::_exit(passed ? 0 : 1);
}

}  // namespace

void ChildProcess::Parent::Pause() const {
  Signal(socket_);
  AwaitSignal(socket_);
}

ChildProcess::ChildProcess(const std::function<void(Parent&)>& body) {
  int ends[2];
  // Text still in the stdio buffers would be copied by the fork and printed by both processes.
  std::fflush(nullptr);
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 || (id_ = ::fork()) < 0) {
    throw std::runtime_error("can't start a child process");
  }
  ::close(ends[id_ == 0 ? 0 : 1]);
  if (id_ == 0) BeTheChild(body, ends[1]);
  socket_ = ends[0];
}

bool ChildProcess::WaitUntilPaused() const { return AwaitSignal(socket_); }

void ChildProcess::Resume() const { Signal(socket_); }

bool ChildProcess::Join() {
  if (socket_ < 0) return false;
  ::shutdown(socket_, SHUT_WR);
  return Reap();
}

void ChildProcess::Kill() {
  if (socket_ < 0) return;
  ::kill(id_, SIGKILL);
  Reap();
}

bool ChildProcess::Reap() {
  int status = -1;
  TEMP_FAILURE_RETRY(::waitpid(id_, &status, 0));
  ::close(std::exchange(socket_, -1));
  // The raw wait status is 0 only after an exit with code 0; a death by signal gives another
  // value.
  return status == 0;
}

bool RunInChildProcess(const std::function<void()>& body) {
  return ChildProcess([&](ChildProcess::Parent&) { body(); }).Join();
}

}  // namespace morvath
