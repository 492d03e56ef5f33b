#include "platform/files/OverlayViews.h"

#include <stdlib.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace platform {
namespace {

constexpr char kMountTable[] = "/proc/self/mountinfo";

bool IsOctal(char digit, char highest = '7') {
  return digit >= '0' && digit <= highest;
}

// The mount table escapes space, tab, newline, backslash and, in options, the comma as \ooo.
std::string Unescaped(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && text.size() - i > 3 && IsOctal(text[i + 1], '3') &&
        IsOctal(text[i + 2]) && IsOctal(text[i + 3])) {
      plain += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                 (text[i + 3] - '0'));
      i += 3;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

// The folders one layer option names: lowerdir lists several, split at colons that no backslash
// escapes.
void AddLayers(const std::string& value, bool list, std::vector<std::string>& layers) {
  std::string layer;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      layer += value[++i];
    } else if (list && value[i] == ':') {
      layers.push_back(std::move(layer));
      layer.clear();
    } else {
      layer += value[i];
    }
  }
  layers.push_back(std::move(layer));
}

std::string Canonical(const std::string& path) {
  const std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
  return resolved ? std::string(resolved.get()) : std::string();
}

struct Overlay {
  std::string mountPoint;
  std::vector<std::string> layers;
};

// The overlay a line of the mount table describes; no mount point for any other mount.
Overlay OverlayOf(const std::string& line) {
  // id parent major:minor root mount-point options [optional fields] - type source super-options
  std::istringstream fields(line);
  std::string skip;
  std::string mountPoint;
  fields >> skip >> skip >> skip >> skip >> mountPoint;
  while (fields >> skip && skip != "-") {
  }
  std::string type;
  std::string source;
  std::string options;
  if (!(fields >> type >> source >> options) || type != "overlay") return {};
  Overlay overlay{Unescaped(mountPoint), {}};
  std::istringstream list(options);
  for (std::string option; std::getline(list, option, ',');) {
    const std::size_t equals = option.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = option.substr(0, equals);
    const std::string value = Unescaped(option.substr(equals + 1));
    if (name == "lowerdir" || name == "upperdir") {
      AddLayers(value, name == "lowerdir", overlay.layers);
    } else if (name == "lowerdir+" || name == "datadir+") {
      AddLayers(value, false, overlay.layers);
    }
  }
  return overlay;
}

}  // namespace

std::vector<std::string> OverlayViewsOf(const char* path) {
  std::vector<std::string> views;
  std::ifstream table(kMountTable);
  if (!table) return views;
  const std::string file = Canonical(path);
  if (file.empty()) return views;
  for (std::string line; std::getline(table, line);) {
    const Overlay overlay = OverlayOf(line);
    if (overlay.mountPoint.empty()) continue;
    for (const std::string& named : overlay.layers) {
      // A layer named relative to where it was mounted from cannot be found again.
      if (named.empty() || named.front() != '/') continue;
      const std::string layer = Canonical(named);
      if (layer.empty() || file.size() <= layer.size() || !file.starts_with(layer) ||
          (layer != "/" && file[layer.size()] != '/')) {
        continue;
      }
      const std::string inside = file.substr(layer == "/" ? 0 : layer.size());
      views.push_back((overlay.mountPoint == "/" ? std::string() : overlay.mountPoint) + inside);
    }
  }
  return views;
}

}  // namespace platform
