// The C++ client: drives VandrelCalc.dll as a compiled host does, through the platform's
// COM runtime alone. Run with the name of one section; ends with "N passed, M failed" and
// exits with 1 when a check failed.
#include <cstdio>
#include <cstring>

#include "check.hpp"
#include "sections.hpp"

namespace {

struct Section {
  const char* name;
  void (*run)();
};

constexpr Section SECTIONS[] = {
    {"type_library", client::TypeLibrarySection},
    {"dispatch", client::DispatchSection},
    {"persistence", client::PersistenceSection},
    {"stream", client::StreamSection},
    {"host", client::HostSection},
    {"view", client::ViewSection},
    {"server", client::ServerSection},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: cpp_client SECTION\n");
    return 2;
  }
  const Section* chosen = nullptr;
  for (const Section& section : SECTIONS) {
    if (std::strcmp(section.name, argv[1]) == 0) chosen = &section;
  }
  if (chosen == nullptr) {
    std::printf("unknown section %s\n", argv[1]);
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    std::printf("CoInitializeEx failed\n");
    return 2;
  }
  chosen->run();
  CoUninitialize();
  const client::Tally& tally = client::CurrentTally();
  std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
  return tally.failed == 0 && tally.passed > 0 ? 0 : 1;
}
