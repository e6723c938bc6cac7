#pragma once
// Two path functions on text paths; backslashes count as separators.
#include <string>

class FileHelper {
 public:
  // Creates the folder part of path (everything before the last separator) with its parents.
  // Nothing happens for a bare name or when the only separator is the first character.
  static void CreateFolder(const std::string& path);
  // The text after the last separator, or the whole text when there is none.
  static std::string GetFileName2(const std::string& str);
};
