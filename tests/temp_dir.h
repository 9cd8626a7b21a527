// Temporary folders for tests that read or write files.
#pragma once
#include <string>

// A fresh, empty folder under the system's temporary folder; it and its
// contents are removed when the test program exits.
std::string make_temp_dir();

// Makes a fresh folder the working directory for the object's life, then
// returns to the previous one and removes the folder.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  const std::string& path() const { return path_; }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

 private:
  std::string path_, previous_;
};

// A file's whole content as bytes (empty when it cannot be read), and a file
// written with exactly these bytes.
std::string file_text(const std::string& path);
void write_text_file(const std::string& path, const std::string& bytes);
