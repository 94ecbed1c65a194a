#ifndef QUIBO_SIGNONDCONFIG_H
#define QUIBO_SIGNONDCONFIG_H

#include <QString>

// signond's own configuration, read from where signond reads it: which
// extension it was told to use for a piece, and where it keeps its data.
namespace SignondConfig {

// $SSO_CONFIG_FILE_DIR/signond.conf, else /etc/signond.conf.
QString file();
// Does the configuration name `extension` for `key` of [SecureStorage]
// ("AccessControlManager", "SecretsStorage")? Not naming it is no.
bool names(const QString &key, const QString &extension);
// Where signond keeps its databases: what it told its secrets storage, else
// $SSO_STORAGE_PATH, else [General] StoragePath, else $XDG_CONFIG_HOME/signond.
QString storagePath();
// signond named the folder of its databases to its secrets storage.
void useStoragePath(const QString &path);

} // namespace SignondConfig

#endif
