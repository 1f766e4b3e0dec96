// The one thread the program's commands run on, so that a slow file, a remote image or a
// long export never holds up the window. Jobs run one at a time in the order posted.
#pragma once

#include <QObject>
#include <QThread>

#include <functional>

namespace pennaro {

// The commands get the same stack as the window's thread has.
inline constexpr unsigned kCommandStackBytes = 8u * 1024u * 1024u;

class CommandWorker {
 public:
  CommandWorker();
  ~CommandWorker();  // finishes every job posted so far, then stops
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  // Queues `job` behind every job posted before it.
  void post(std::function<void()> job);

  // Runs every job posted so far to its end and stops the thread; later posts run nothing.
  void finish();

 private:
  QThread thread_;
  QObject* context_;  // lives on the worker thread; jobs are queued to it
  bool finished_ = false;
};

}  // namespace pennaro
