// The saves folder of one benchmark process: made fresh under the temporary folder (mkdtemp)
// and removed when the process ends, so neither a parallel run nor a second user of the
// machine meets what another left.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace handhold::bench {

inline const std::filesystem::path& benchFolder() {
  struct Folder {
    std::filesystem::path path;
    ~Folder() {
      std::error_code ignored;  // a folder already gone is no failure of the run
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "handhold-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      throw std::runtime_error("cannot make a benchmark folder from " + pattern);
    return Folder{pattern};
  }();
  return folder.path;
}

}  // namespace handhold::bench
