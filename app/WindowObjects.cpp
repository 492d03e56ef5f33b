#include "app/WindowObjects.h"

#include <memory>

namespace app {
namespace {

// The one owner of the window's state; the window host's handlers are plain functions, so they
// reach it here.
std::unique_ptr<WindowObjects>& Owner() {
  static std::unique_ptr<WindowObjects> objects;
  return objects;
}

}  // namespace

void CreateWindowObjects() {
  Owner() = std::make_unique<WindowObjects>();
}

void DestroyWindowObjects() {
  Owner().reset();
}

bool WindowObjectsAlive() {
  return Owner() != nullptr;
}

WindowObjects& Objects() {
  return *Owner();
}

}  // namespace app
