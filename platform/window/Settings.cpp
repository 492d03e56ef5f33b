#include "platform/window/Settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace platform {
namespace {

// Made anew at each call: the configuration folder is looked up again, so a changed HOME counts.
QSettings Store() {
  return QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                       QStringLiteral("/dropshrink/dropshrink.conf"),
                   QSettings::IniFormat);
}

QString Key(std::string_view key) {
  return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace

std::string ReadSetting(std::string_view key) {
  return Store().value(Key(key)).toString().toStdString();
}

bool WriteSetting(std::string_view key, std::string_view value) {
  QSettings store = Store();
  store.setValue(Key(key), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
  store.sync();
  return store.status() == QSettings::NoError;
}

}  // namespace platform
