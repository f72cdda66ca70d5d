// A machine root of its own for a benchmark, in a fresh folder under the
// temporary folder, so that runs side by side do not meet; the folder is
// removed when the object goes, on every way out of the program.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/base/machine.h"

namespace bench {

class BenchMachine {
 public:
  // `name`: a word for the folder ("vqx-bench-<name>-XXXXXX").
  explicit BenchMachine(const char* name) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("vqx-bench-" + std::string(name) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return;
    root_ = pattern;
    platform::SetMachineRoot(root_);
  }
  ~BenchMachine() {
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }
  BenchMachine(const BenchMachine&) = delete;
  BenchMachine& operator=(const BenchMachine&) = delete;

  // False when the folder could not be made.
  bool Ok() const { return !root_.empty(); }
  // The folder on this host.
  const std::string& Root() const { return root_; }

 private:
  std::string root_;
};

}  // namespace bench
