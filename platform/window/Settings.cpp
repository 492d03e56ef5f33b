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

SettingGroup ReadSettingGroup(std::string_view group) {
  QSettings store = Store();
  store.beginGroup(Key(group));
  SettingGroup values;
  for (const QString& key : store.childKeys()) {
    values.emplace_back(key.toStdString(),
                        store.value(key).toStringList().join(QLatin1Char(',')).toStdString());
  }
  return values;
}

bool WriteSettingGroup(std::string_view group, const SettingGroup& values) {
  QSettings store = Store();
  store.remove(Key(group));
  store.beginGroup(Key(group));
  for (const auto& [key, value] : values) store.setValue(Key(key), Key(value));
  store.endGroup();
  store.sync();
  return store.status() == QSettings::NoError;
}

bool WriteSetting(std::string_view key, std::string_view value) {
  QSettings store = Store();
  store.setValue(Key(key), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
  store.sync();
  return store.status() == QSettings::NoError;
}

}  // namespace platform
