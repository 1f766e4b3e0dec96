#include "shell/command_worker.hpp"

#include <QMetaObject>

namespace pennaro {

CommandWorker::CommandWorker() : context_(new QObject) {
  thread_.setObjectName(QStringLiteral("pennaro-commands"));
  thread_.setStackSize(kCommandStackBytes);
  context_->moveToThread(&thread_);
  QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
  thread_.start();
}

CommandWorker::~CommandWorker() { finish(); }

void CommandWorker::post(std::function<void()> job) {
  if (finished_) return;
  QMetaObject::invokeMethod(context_, std::move(job), Qt::QueuedConnection);
}

void CommandWorker::finish() {
  if (finished_) return;
  finished_ = true;
  // Queued behind every job already posted, so a command the page sent just before the window
  // closed (the session, a save) still reaches the disk.
  QThread* thread = &thread_;
  QMetaObject::invokeMethod(context_, [thread] { thread->quit(); }, Qt::QueuedConnection);
  thread_.wait();  // the context is deleted as the thread ends (finished → deleteLater)
}

}  // namespace pennaro
