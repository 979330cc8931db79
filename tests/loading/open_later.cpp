// A program that does not link the library opens it while it runs, as a language binding does:
// nothing in the library may ask for room that only a library loaded at the start can have.

#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s library\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  return dlclose(library) == 0 ? 0 : 1;
}
