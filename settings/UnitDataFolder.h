#pragma once

#include <QString>

// Where the client keeps what is the learner's own, and where both programs keep their settings.
// Each may be put elsewhere for one run through the environment, the same way on every system: a
// portable or classroom setup, and the tests, each of which gets folders of its own.
//   TAVELKO_DATA_DIR   the learner's data folder (store, recovery copy, index, solutions)
//   TAVELKO_SETTINGS   an INI file in place of the user's settings (the registry on Windows)

// TAVELKO_DATA_DIR, else the system's folder for the program's data.
QString LearnerDataFolder();
// TAVELKO_SETTINGS, else empty: the user's own store.
QString SettingsFileOverride();

// Makes folder and the folders above it that are missing, each that it makes readable by the
// user alone (0700 where the system has such modes): what the learner keeps is nobody else's.
// A folder there already is left as it is. False when the folder is not there afterwards.
bool MakeLearnerFolder(const QString &folder);
