// Archive operations kept for the interface under its name (not gzip's: that is GZipUtil);
// nothing in the game needs them, so they do nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace handhold {

class ZipUtil {
 public:
  static void Unzip(const std::string& zipFilePath, const std::string& location);
  static void Zip(const std::string& zipFileName, const std::vector<std::string>& files);
  static std::optional<std::vector<std::string>> ZipDirectoryContents(
      const std::string& zipFileName, const std::string& directoryPath);
};

}  // namespace handhold
