#pragma once

#include <QLocalServer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Listens on the running window's socket, in the program's event loop, for the paths of later
// `dropshrink PATH...` runs. Each connection sends one request within a deadline and gets one
// answer; a request that breaks a bound or never completes is refused and closed.
class OpenWithServer {
 public:
  // The paths handed over, on the user-interface thread: nullopt when taken, else why not.
  using Take = std::function<std::optional<std::string>(const std::vector<std::string>& paths)>;

  // Call once the lock is held: any socket file left at the path is a dead window's.
  OpenWithServer(const std::string& socketPath, Take take);
  ~OpenWithServer();
  OpenWithServer(const OpenWithServer&) = delete;
  OpenWithServer& operator=(const OpenWithServer&) = delete;

  bool Listening() const;
  // Why it does not listen, for the user.
  std::string Fault() const;

 private:
  void Accept();

  Take take_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace platform
