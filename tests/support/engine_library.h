#pragma once

#include <string>

namespace korvale::test {

// An engine library of the run directory, loaded by its file name ("Pellix.dll")
// for the life of the object, its exports bound by name.
class EngineLibrary {
 public:
  explicit EngineLibrary(const std::string& fileName);
  ~EngineLibrary();
  EngineLibrary(const EngineLibrary&) = delete;
  EngineLibrary& operator=(const EngineLibrary&) = delete;

  template <typename Function>
  Function* bind(const char* exportName) const {
    return reinterpret_cast<Function*>(symbol(exportName));
  }

 private:
  void* symbol(const char* exportName) const;
  void* handle_;
};

}  // namespace korvale::test
