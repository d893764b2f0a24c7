// Support for tests that end a program from outside, run as a child
// process: the test program started again as that child (one of its
// disabled tests), an X server of its own that a test can kill, and the
// child's output read line by line.
#ifndef COMMON_TESTS_PROGRAMENDING_H
#define COMMON_TESTS_PROGRAMENDING_H

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Variables added to a child's environment.
using TVariables = QList<QPair<QString, QString>>;

// Starts program in folder, under the offscreen platform unless
// `variables` say otherwise; its errors go to ours.
inline void StartInFolder(QProcess& process, const QString& folder, const QString& program,
                          const QStringList& arguments, const TVariables& variables) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  for (const auto& [name, value] : variables) environment.insert(name, value);
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(folder);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(program, arguments);
}

// A child that its test kills cannot remove its temporary files: it makes
// them in a folder of its own, which the parent removes.
class TChildTemporaryFolder {
 public:
  void AddTo(QProcessEnvironment& environment) const {
    environment.insert(QStringLiteral("TMPDIR"), folder_.path());
  }

 private:
  QTemporaryDir folder_;
};

// This test program, and its arguments that run only the disabled test
// `test` (a child's part of a test).
inline QString ThisTestProgram() {
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}
inline QStringList ChildTestArguments(const char* test) {
  return {QStringLiteral("--gtest_filter=") + QString::fromLatin1(test),
          QStringLiteral("--gtest_also_run_disabled_tests")};
}

// A virtual X server on a free display number, which it tells on its
// output; false when it does not start.
inline bool StartXServer(QProcess& server) {
  server.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("800x600x24")});
  const QDeadlineTimer deadline(30000);
  while (!server.canReadLine() && !deadline.hasExpired()) {
    if (!server.waitForReadyRead(100) && server.state() == QProcess::NotRunning) return false;
  }
  return server.canReadLine();
}

// Reads the child's output until the line `line` comes.
inline bool WaitForLine(QProcess& child, const QByteArray& line) {
  const QDeadlineTimer deadline(60000);
  while (!deadline.hasExpired()) {
    while (child.canReadLine()) {
      if (child.readLine().trimmed() == line) return true;
    }
    if (!child.waitForReadyRead(100) && child.state() == QProcess::NotRunning) return false;
  }
  return false;
}

#endif
