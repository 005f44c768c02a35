#include "platform/mp_task.h"

#include <sched.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

struct MPQueue {
  std::mutex mutex;
  std::condition_variable arrived;
  intptr_t words[kMPQueueCapacity][3];
  size_t head = 0;  // oldest message
  // Messages waiting: changed under the lock, read without it by a waiter
  // that watches the queue before it sleeps.
  std::atomic<size_t> count{0};
  std::atomic<uint32_t> watchMicroseconds{0};
};

struct MPTask {
  pthread_t thread{};
  MPTaskProc entry = nullptr;
  void* parameter = nullptr;
  MPQueue* notifyQueue = nullptr;
  intptr_t terminationWord = 0;
  std::atomic<bool> terminate{false};
  std::atomic<MPQueue*> waitingOn{nullptr};
};

namespace {

thread_local MPTask* tCurrentTask = nullptr;

void* taskMain(void* arg) {
  MPTask* task = static_cast<MPTask*>(arg);
  tCurrentTask = task;
  int32_t result = task->entry(task->parameter);
  tCurrentTask = nullptr;
  // An ending thread has no one to tell that its notice found the queue full.
  if (task->notifyQueue) QVIgnoreStatus(MPNotifyQueue(task->notifyQueue, task->terminationWord, result, 0));
  return nullptr;
}

}  // namespace

QVStatus MPCreateQueue(MPQueue** outQueue) {
  if (!outQueue) return kQVErrParam;
  *outQueue = new (std::nothrow) MPQueue;
  return *outQueue ? kQVNoErr : kQVErrMemory;
}

void MPDeleteQueue(MPQueue* queue) { delete queue; }

QVStatus MPNotifyQueue(MPQueue* queue, intptr_t word1, intptr_t word2, intptr_t word3) {
  if (!queue) return kQVErrParam;
  std::lock_guard<std::mutex> hold(queue->mutex);
  const size_t count = queue->count.load(std::memory_order_relaxed);
  if (count == kMPQueueCapacity) return kQVErrMemory;
  intptr_t* slot = queue->words[(queue->head + count) % kMPQueueCapacity];
  slot[0] = word1;
  slot[1] = word2;
  slot[2] = word3;
  queue->count.store(count + 1, std::memory_order_release);
  // Notified under the lock: a waiter that deletes the queue after its wait
  // cannot run before this call has finished with the condition variable.
  queue->arrived.notify_all();
  return kQVNoErr;
}

void MPSetQueueWatch(MPQueue* queue, uint32_t microseconds) {
  if (queue) queue->watchMicroseconds.store(microseconds, std::memory_order_relaxed);
}

namespace {

// Looks for a message until `until`, giving the processor to any other
// runnable thread between looks; returns early when the calling task is asked
// to terminate. The caller then takes the lock and the message as usual.
void watchQueue(const MPQueue* queue, const MPTask* self, std::chrono::steady_clock::time_point until) {
  while (queue->count.load(std::memory_order_acquire) == 0 && !(self && self->terminate.load())) {
    sched_yield();
    if (std::chrono::steady_clock::now() >= until) return;
  }
}

}  // namespace

QVStatus MPWaitOnQueue(MPQueue* queue, intptr_t* word1, intptr_t* word2, intptr_t* word3,
                       int32_t timeoutMs) {
  if (!queue) return kQVErrParam;
  MPTask* self = tCurrentTask;
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::milliseconds(timeoutMs);
  if (const uint32_t watch = queue->watchMicroseconds.load(std::memory_order_relaxed); watch && timeoutMs != 0) {
    const auto until = start + std::chrono::microseconds(watch);
    watchQueue(queue, self, timeoutMs == kMPWaitForever ? until : std::min(until, deadline));
  }
  std::unique_lock<std::mutex> hold(queue->mutex);
  if (self) self->waitingOn.store(queue);
  QVStatus status = kQVNoErr;
  for (;;) {
    if (self && self->terminate.load()) {
      status = kQVErrCancelled;
      break;
    }
    if (queue->count > 0) break;
    if (timeoutMs == kMPWaitForever) {
      queue->arrived.wait(hold);
    } else if (queue->arrived.wait_until(hold, deadline) == std::cv_status::timeout &&
               queue->count == 0) {
      status = kQVErrTimeout;
      break;
    }
  }
  if (self) self->waitingOn.store(nullptr);
  if (status != kQVNoErr) return status;
  const intptr_t* slot = queue->words[queue->head];
  if (word1) *word1 = slot[0];
  if (word2) *word2 = slot[1];
  if (word3) *word3 = slot[2];
  queue->head = (queue->head + 1) % kMPQueueCapacity;
  queue->count.fetch_sub(1, std::memory_order_relaxed);
  return kQVNoErr;
}

QVStatus MPCreateTask(MPTaskProc entry, void* parameter, size_t stackBytes, MPQueue* notifyQueue,
                      intptr_t terminationWord, MPTask** outTask) {
  if (!entry || !outTask) return kQVErrParam;
  *outTask = nullptr;
  MPTask* task = new (std::nothrow) MPTask;
  if (!task) return kQVErrMemory;
  task->entry = entry;
  task->parameter = parameter;
  task->notifyQueue = notifyQueue;
  task->terminationWord = terminationWord;

  // Small stacks are raised to a floor: sanitizer builds need far more stack
  // per frame than the pixel loops were sized for.
  constexpr size_t kStackFloor = 512 * 1024;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) {
    delete task;
    return kQVErrMemory;
  }
  pthread_attr_setstacksize(&attr, stackBytes < kStackFloor ? kStackFloor : stackBytes);
  int rc = pthread_create(&task->thread, &attr, taskMain, task);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete task;
    return kQVErrMemory;
  }
  *outTask = task;
  return kQVNoErr;
}

void MPTerminateTask(MPTask* task) {
  if (!task) return;
  task->terminate.store(true);
  // Wake the task if it is blocked in a queue wait. The waiter publishes its
  // queue before testing the flag, both under that queue's lock, so either it
  // sees the flag or this notification reaches it.
  if (MPQueue* queue = task->waitingOn.load()) {
    std::lock_guard<std::mutex> hold(queue->mutex);
    queue->arrived.notify_all();
  }
  pthread_join(task->thread, nullptr);
  delete task;
}

uint32_t MPProcessorsScheduled() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int n = CPU_COUNT(&set);
  return n < 1 ? 1u : uint32_t(n);
}
