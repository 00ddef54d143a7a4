/*
 * Turns SIGINT and SIGTERM into plain calls on a detached thread that collects them with sigwait,
 * so the callback runs as ordinary code, free of a signal handler's limits.
 */
#include "host/common/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

namespace host {
namespace {

sigset_t stop_signal_set() {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  return stops;
}

}  // namespace

void block_stop_signals() {
  const sigset_t stops = stop_signal_set();
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
}

void take_stop_signals(std::function<void(int status)> on_stop) {
  // Done before the thread starts, so that it inherits the blocked mask sigwait needs.
  block_stop_signals();
  std::thread([on_stop = std::move(on_stop)] {
    const sigset_t stops = stop_signal_set();
    for (;;) {
      int signal = 0;
      if (sigwait(&stops, &signal) != 0) return;
      on_stop(128 + signal);
    }
  }).detach();
}

}  // namespace host
