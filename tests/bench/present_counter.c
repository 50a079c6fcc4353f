// Counts the frames the game hands to the window: loaded beside SDL by
// idle_window.sh, it keeps the count in a shared file the script reads.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static volatile uint64_t* counter;
static void (*realPresent)(void*);

__attribute__((constructor)) static void OpenCounter(void) {
  const char* path = getenv("QUORL_PRESENT_COUNT");
  if (path == NULL) return;
  int fd = open(path, O_RDWR | O_CREAT, 0600);
  if (fd < 0) return;
  if (ftruncate(fd, sizeof(uint64_t)) == 0) {
    void* shared = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (shared != MAP_FAILED) counter = shared;
  }
  close(fd);
}

void SDL_RenderPresent(void* renderer) {
  if (realPresent == NULL) realPresent = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  if (counter != NULL) __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
  if (realPresent != NULL) realPresent(renderer);
}
