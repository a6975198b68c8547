// The unwinder that -static-libgcc links in (GCC 12 built on glibc 2.36)
// finds the exception tables of a code address through _dl_find_object,
// which glibc has only from 2.35 on. The portable binary is linked with
// --wrap=_dl_find_object so that the unwinder calls this version instead,
// built on dl_iterate_phdr (glibc 2.2.4): the binary then runs on older
// C libraries too.
#include <dlfcn.h>
#include <link.h>

#include <cstdint>

namespace {

struct Search {
  std::uintptr_t pc;
  dl_find_object* result;
  bool found;
};

int visitObject(dl_phdr_info* info, std::size_t, void* data) {
  auto* search = static_cast<Search*>(data);
  std::uintptr_t start = UINTPTR_MAX;
  std::uintptr_t end = 0;
  bool contains = false;
  void* eh_frame = nullptr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD) {
      if (begin < start) start = begin;
      if (begin + segment.p_memsz > end) end = begin + segment.p_memsz;
      if (search->pc >= begin && search->pc < begin + segment.p_memsz) contains = true;
    } else if (segment.p_type == PT_GNU_EH_FRAME) {
      eh_frame = reinterpret_cast<void*>(begin);
    }
  }
  if (!contains) return 0;
  *search->result = dl_find_object{};
  search->result->dlfo_map_start = reinterpret_cast<void*>(start);
  search->result->dlfo_map_end = reinterpret_cast<void*>(end);
  search->result->dlfo_eh_frame = eh_frame;
  search->found = true;
  return 1;  // stops the iteration
}

}  // namespace

// Same contract as glibc's: 0 and *result filled when `address` lies in a
// loaded object, -1 otherwise. dlfo_link_map stays null; the unwinder reads
// only the exception tables.
extern "C" int __wrap__dl_find_object(void* address, dl_find_object* result) {
  Search search{reinterpret_cast<std::uintptr_t>(address), result, false};
  dl_iterate_phdr(visitObject, &search);
  return search.found ? 0 : -1;
}
