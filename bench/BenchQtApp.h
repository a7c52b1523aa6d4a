// The application object of a benchmark's child process that shows widgets:
// the offscreen platform unless another is set, Qt's platform chatter dropped.
#pragma once
#include <QApplication>
#include <QByteArray>

#include <string>

#include "QtMessages.h"

namespace bench {

// Makes the QApplication of the process, named Name; once a process.
inline void QtApp(const char* Name) {
    static std::string name = Name;
    static int argc = 1;
    static char* argv[] = {name.data(), nullptr};
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    qtmessages::DropPlatformNoise();
    new QApplication(argc, argv);  // lives as long as the child process
}

}  // namespace bench
