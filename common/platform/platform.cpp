#include "platform.h"

#define INCL_REXXSAA
#include <rexxsaa.h>

#include <malloc.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {
pthread_once_t slot_once = PTHREAD_ONCE_INIT;
pthread_key_t slot_key;
int slot_status = -1;

void CreateSlot() noexcept { slot_status = pthread_key_create(&slot_key, nullptr); }
}  // namespace

bool ThreadSlotReady(int *code) noexcept {
  pthread_once(&slot_once, CreateSlot);
  if (code) *code = slot_status;
  return slot_status == 0;
}

void *ThreadSlotGet() noexcept { return ThreadSlotReady(nullptr) ? pthread_getspecific(slot_key) : nullptr; }

void ThreadSlotSet(void *value) noexcept {
  if (ThreadSlotReady(nullptr)) pthread_setspecific(slot_key, value);
}

long ThreadId() noexcept { return static_cast<long>(syscall(SYS_gettid)); }

const char *ScanEnv(const char *name) noexcept { return std::getenv(name); }

void *AllocInterpreterBlock(size_t size) noexcept { return RexxAllocateMemory(size); }

void FreeInterpreterBlock(void *block) noexcept {
  if (block) RexxFreeMemory(block);
}

void HoldLargeBlocksMapped() noexcept {
  // glibc's default; setting it at all turns the raising off.
  constexpr int kMapThreshold = 128 * 1024;
  mallopt(M_MMAP_THRESHOLD, kMapThreshold);
}

}  // namespace platform
